#include "platform/linux/LinuxWorkspace.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using Application = Workspace::RunningApplication;

LinuxWorkspace fixtureWorkspace(const QString& locale)
{
    LinuxRoots roots;
    roots.sys = testsupport::fixturePath(QStringLiteral("workspace/sys")).toStdString();
    return LinuxWorkspace(roots, 1000,
        {testsupport::fixturePath(QStringLiteral("workspace/data/applications")),
            testsupport::fixturePath(QStringLiteral("workspace/data2/applications"))},
        locale);
}

std::vector<Application> byPid(std::vector<Application> applications)
{
    std::sort(applications.begin(), applications.end(),
        [](const Application& a, const Application& b) { return a.pid < b.pid; });
    return applications;
}

QString entry(const char* dir, const char* id)
{
    return testsupport::fixturePath(QStringLiteral("workspace/") + QString::fromUtf8(dir)
        + QStringLiteral("/applications/") + QString::fromUtf8(id) + QStringLiteral(".desktop"));
}

TEST(LinuxWorkspace, LaunchedApplicationsFromTheirUnitsAndDesktopEntries)
{
    auto workspace = fixtureWorkspace(QStringLiteral("de_DE.UTF-8"));

    const auto applications = byPid(workspace.runningApplications());

    const std::vector<Application> expected {
        {4321, QStringLiteral("Terminal für Deutschland"), entry("data", "org.gnome.Terminal"),
            QStringLiteral("org.gnome.Terminal")},
        {5000, std::nullopt, entry("data", "org.kde.konsole"), QStringLiteral("org.kde.konsole")},
        {6000, QStringLiteral("Firefox ESR"), entry("data", "firefox-esr"), QStringLiteral("firefox-esr")},
        {8000, QStringLiteral("Nested App"), entry("data2", "org.example.Nested"),
            QStringLiteral("org.example.Nested")},
    };
    EXPECT_EQ(applications, expected);
}

TEST(LinuxWorkspace, NameFollowsTheMessagesLocale)
{
    struct Case {
        const char* locale;
        const char* name;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "Terminal für Deutschland"},
        {"de_AT.UTF-8@euro", "Terminal (de)"},
        {"de", "Terminal (de)"},
        {"fr_FR.UTF-8", "Terminal"},
        {"C", "Terminal"},
        {"", "Terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        auto workspace = fixtureWorkspace(QString::fromUtf8(c.locale));
        const auto applications = byPid(workspace.runningApplications());
        ASSERT_FALSE(applications.empty());
        EXPECT_EQ(applications.front().localizedName, QString::fromUtf8(c.name));
    }
}

TEST(LinuxWorkspace, NoSessionGivesNoApplications)
{
    LinuxRoots roots;
    roots.sys = "/nonexistent";
    LinuxWorkspace workspace(roots, 1000, {}, QStringLiteral("C"));

    EXPECT_TRUE(workspace.runningApplications().empty());
}

TEST(LinuxWorkspace, ThereIsNoPoliteQuit)
{
    auto workspace = fixtureWorkspace(QStringLiteral("C"));
    EXPECT_FALSE(workspace.terminateApplication(4321));
}

TEST(LinuxWorkspace, DesktopIdFromUnitName)
{
    struct Case {
        const char* unit;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"app-gnome-org.gnome.Terminal-4321.scope", QStringLiteral("org.gnome.Terminal")},
        {"app-org.gnome.Terminal-4321.scope", QStringLiteral("org.gnome.Terminal")},
        {"app-flatpak-org.mozilla.firefox-99.scope", QStringLiteral("org.mozilla.firefox")},
        {"app-gnome-firefox\\x2desr-6000.scope", QStringLiteral("firefox-esr")},
        {"app-org.kde.konsole@a1b2.service", QStringLiteral("org.kde.konsole")},
        {"app-kde-org.kde.dolphin@x.service", QStringLiteral("org.kde.dolphin")},
        {"app-org.kde.kate.service", QStringLiteral("org.kde.kate")},
        {"app-gnome-caf\\xc3\\xa9-1.scope", QStringLiteral("café")},
        {"app-a-b-c-1.scope", std::nullopt}, // a dash that is not escaped: not the desktops' form
        {"app-gnome-x\\x2fy-1.scope", std::nullopt}, // no path in an id
        {"app-gnome-bad\\x2-1.scope", std::nullopt},
        {"app-gnome-bad\\xzz-1.scope", std::nullopt},
        {"app-1.scope", std::nullopt},
        {"app-.service", std::nullopt},
        {"app-graphical.slice", std::nullopt},
        {"dbus-:1.2-org.gnome.Calculator@0.service", std::nullopt},
        {"session-2.scope", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxWorkspace::desktopIdFromUnit(QString::fromUtf8(c.unit)), c.id) << c.unit;
}

} // namespace
