#include "models/DisplayName.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(DisplayName, BidiControlsShowAsReplacementCharacters)
{
    const struct {
        const char16_t* name;
        const char16_t* shown;
    } cases[] = {
        // A name that would read "exe.png-ltr-x" from right to left.
        {u"\u202Ertl-gnp.exe\u202C-x", u"\uFFFDrtl-gnp.exe\uFFFD-x"},
        {u"a\u202Ab\u202Bc\u202Dd", u"a\uFFFDb\uFFFDc\uFFFDd"},
        {u"\u2066\u2067\u2068\u2069", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {u"\u200E\u200F\u061C", u"\uFFFD\uFFFD\uFFFD"},
        // Neighbours of the controls, right-to-left letters and emoji stay.
        {u"\u202F\u2028\u0640", u"\u202F\uFFFD\u0640"},
        {u"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627",
            u"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"},
        {u"火狐 \U0001F98A", u"火狐 \U0001F98A"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(DisplayName::from(name), QString::fromUtf16(c.shown)) << name.toStdString();
    }
}

// Whatever is invisible or breaks the line shows, so that no name passes for another.
TEST(DisplayName, InvisibleAndLineBreakingCharactersShowAsReplacementCharacters)
{
    const struct {
        std::u16string_view name; // with its length: some hold a zero
        std::u16string_view shown;
    } cases[] = {
        // Cut at a line or paragraph separator.
        {u"sshd\u2028miner"sv, u"sshd\uFFFDminer"sv},
        {u"sshd\u2029miner"sv, u"sshd\uFFFDminer"sv},
        // Nothing at all on screen, or the protected "Xorg".
        {u"\u200B\u200B\u200B"sv, u"\uFFFD\uFFFD\uFFFD"sv},
        {u"Xorg\u200B"sv, u"Xorg\uFFFD"sv},
        {u"ss\u00ADhd\u2060"sv, u"ss\uFFFDhd\uFFFD"sv},
        {u"\uFEFFbash"sv, u"\uFFFDbash"sv},
        {u"a\u200Cb\u034Fc\u180Ed\u3164e\uFE00f"sv, u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf"sv},
        // Unassigned code points among the default-ignorable ones, and tags beyond the BMP.
        {u"x\u2065y\U000E0041z"sv, u"x\uFFFDy\uFFFDz"sv},
        // C0 and C1 controls, tab, newline and delete among them.
        {u"a\tb\nc\rd\u0000e\u001Ff\u007Fg"sv, u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg"sv},
        {u"a\u0080b\u0085c\u009Fd"sv, u"a\uFFFDb\uFFFDc\uFFFDd"sv},
        // An emoji sequence keeps its joiners and presentation selectors...
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467"sv, u"\U0001F468\u200D\U0001F469\u200D\U0001F467"sv},
        {u"\U0001F3F3\uFE0F\u200D\U0001F308"sv, u"\U0001F3F3\uFE0F\u200D\U0001F308"sv},
        {u"\U0001F469\U0001F3FD\u200D\U0001F4BB"sv, u"\U0001F469\U0001F3FD\u200D\U0001F4BB"sv},
        // ...but a joiner or selector that joins no two emoji is replaced.
        {u"ssh\u200Dd"sv, u"ssh\uFFFDd"sv},
        {u"\U0001F98A\u200Dx"sv, u"\U0001F98A\uFFFDx"sv},
        {u"x\u200D\U0001F98A"sv, u"x\uFFFD\U0001F98A"sv},
        {u"\u200D\U0001F98A"sv, u"\uFFFD\U0001F98A"sv},
        {u"\U0001F98A\u200D"sv, u"\U0001F98A\uFFFD"sv},
        {u"sshd\uFE0F"sv, u"sshd\uFFFD"sv},
    };
    for (const auto& c : cases) {
        const QString name = QStringView(c.name).toString();
        EXPECT_EQ(DisplayName::from(name), QStringView(c.shown).toString()) << name.toStdString();
    }
}

TEST(DisplayName, UnpairedSurrogatesShowAsReplacementCharacters)
{
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    EXPECT_EQ(DisplayName::from(QStringLiteral("a") + high + u'b'), QStringLiteral("a\uFFFDb"));
    EXPECT_EQ(DisplayName::from(QString(low) + u'b'), QStringLiteral("\uFFFDb"));
    EXPECT_EQ(DisplayName::from(QStringLiteral("a") + high), QStringLiteral("a\uFFFD"));
}

TEST(DisplayName, NameWithoutControlsIsKeptWithoutACopy)
{
    const QString name = QString::fromUtf8("firefox-esr");
    EXPECT_EQ(DisplayName::from(name).constData(), name.constData());
}

} // namespace
