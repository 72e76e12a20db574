#include "app/CommandLine.h"

#include <array>

namespace {

constexpr std::string_view usage = "usage: mireval [--help] [--version]";

// The options every Qt program takes (one dash or two) as Qt documents them for QGuiApplication and
// QApplication, its X11 options among them, and whether each takes a value as the next argument.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr std::array qtOptions {
    // QGuiApplication
    QtOption {"platform", true},
    QtOption {"platformpluginpath", true},
    QtOption {"platformtheme", true},
    QtOption {"plugin", true},
    QtOption {"qwindowgeometry", true},
    QtOption {"qwindowicon", true},
    QtOption {"qwindowtitle", true},
    QtOption {"reverse", false},
    QtOption {"session", true},
    QtOption {"testability", false},
    // QApplication
    QtOption {"style", true},
    QtOption {"stylesheet", true},
    QtOption {"widgetcount", false},
    QtOption {"qdevel", false},
    QtOption {"qdebug", false},
    // X11
    QtOption {"display", true},
    QtOption {"geometry", true},
    QtOption {"title", true},
    QtOption {"icon", true},
    QtOption {"name", true},
    QtOption {"visual", true},
    QtOption {"fn", true},
    QtOption {"font", true},
    QtOption {"bg", true},
    QtOption {"background", true},
    QtOption {"fg", true},
    QtOption {"foreground", true},
    QtOption {"btn", true},
    QtOption {"button", true},
    QtOption {"ncols", true},
    QtOption {"cmap", false},
    QtOption {"im", true},
    QtOption {"inputstyle", true},
    QtOption {"nograb", false},
    QtOption {"dograb", false},
    QtOption {"sync", false},
};
// Options that carry their value after '=' in the same argument ("-style=fusion").
constexpr std::array qtJoinedOptions {
    std::string_view("style"), std::string_view("stylesheet"), std::string_view("qmljsdebugger")};

// The option's name without its one or two dashes; empty for an argument that is no option.
std::string_view optionName(std::string_view argument)
{
    if (argument.starts_with("--"))
        argument.remove_prefix(1);
    if (!argument.starts_with('-'))
        return {};
    argument.remove_prefix(1);
    return argument;
}

const QtOption* qtOption(std::string_view name)
{
    for (const QtOption& option : qtOptions) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

bool isJoinedQtOption(std::string_view name)
{
    const size_t equals = name.find('=');
    if (equals == std::string_view::npos)
        return false;
    for (const std::string_view option : qtJoinedOptions) {
        if (name.substr(0, equals) == option)
            return true;
    }
    return false;
}

} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    CommandLine line;
    const auto misuse = [&line](std::string_view what, std::string_view argument, std::string_view problem) {
        line.m_request = Request::misuse;
        line.m_misuse = std::string(what) + " '" + std::string(argument) + "'" + std::string(problem);
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument == "--help" || argument == "-h") {
            line.m_request = Request::help;
            return line;
        }
        if (argument == "--version" || argument == "-v") {
            line.m_request = Request::version;
            return line;
        }
        const std::string_view name = optionName(argument);
        if (isJoinedQtOption(name))
            continue;
        if (const QtOption* option = qtOption(name)) {
            if (!option->takesValue)
                continue;
            if (i + 1 >= argc)
                return misuse("option", argument, " needs a value");
            const std::string_view value = argv[++i] != nullptr ? argv[i] : "";
            if (option->name == "platform")
                line.m_platform = value;
            else if (option->name == "display")
                line.m_display = value;
            continue;
        }
        if (argument.starts_with('-'))
            return misuse("unknown option", argument, "");
        return misuse("unexpected argument", argument, "");
    }
    return line;
}

std::string CommandLine::platformName() const
{
    if (!m_platform)
        return {};
    // "xcb:option=value" names the plugin before its options.
    return m_platform->substr(0, m_platform->find(':'));
}

std::string CommandLine::answer() const
{
    switch (m_request) {
    case Request::run:
        return {};
    case Request::help:
        return std::string(usage)
            + "\n"
              "A system monitor that lives in the desktop's status area (the tray).\n"
              "\n"
              "  -h, --help     show this help and end\n"
              "  -v, --version  show the version and end\n"
              "\n"
              "Qt's own options (-platform, -display, -style, ...) are passed on to Qt.\n"
              "It needs an X display (under Wayland, XWayland). One copy runs per user; starting it\n"
              "again opens the running copy's dashboard. SIGTERM, SIGINT and SIGHUP end it in order.\n";
    case Request::version:
        return "mireval " MIREVAL_VERSION "\n";
    case Request::misuse:
        return "mireval: " + m_misuse + " (" + std::string(usage) + ")\n";
    }
    return {};
}

int CommandLine::exitStatus() const
{
    return m_request == Request::misuse ? 2 : 0;
}
