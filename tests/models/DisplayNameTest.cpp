#include "models/DisplayName.h"

#include <gtest/gtest.h>

namespace {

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
        // Neighbours of the controls, right-to-left letters, joiners and emoji stay.
        {u"\u2065\u206A\u2029\u202F\u200D\u200B", u"\u2065\u206A\u2029\u202F\u200D\u200B"},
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

TEST(DisplayName, NameWithoutControlsIsKeptWithoutACopy)
{
    const QString name = QString::fromUtf8("firefox-esr");
    EXPECT_EQ(DisplayName::from(name).constData(), name.constData());
}

} // namespace
