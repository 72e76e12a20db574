/*
 * Checks XSettingsBlob on recorded blobs, on one written out in big-endian order and on damaged
 * copies. parse() gives either a settings object or nothing, and the tests assert that it gave one
 * before they ask for the theme preference, an integer or a text.
 */
#include "platform/linux/XSettingsBlob.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Preference = DesktopColorScheme::Preference;

// Blobs an XSETTINGS manager (xsettingsd) published, recorded from its _XSETTINGS_SETTINGS.
QByteArray recorded(const char* name)
{
    // The directory macro is a string literal that the compiler joins to the path. If the file
    // does not open, the expectation fails and the result is an empty array.
    QFile file(QStringLiteral(MIREVAL_FIXTURES_DIR "/xsettings/") + QLatin1StringView(name)
        + QStringLiteral(".bin"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A big-endian blob (a manager on another kind of machine): serial 5, Net/ThemeName "Adwaita-dark".
const QByteArray bigEndianDark = QByteArray::fromHex("0100000000000005000000010100000d4e65742f5468656d654e616"
                                                     "d65000000000000000000000c416477616974612d6461726b");

TEST(XSettingsBlob, ThemePreferenceOfRecordedBlobs)
{
    const struct {
        const char* name;
        QByteArray blob;
        Preference expected;
    } cases[] = {
        {"MATE, Yaru-MATE-dark", recorded("mate-dark"), Preference::dark},
        {"MATE, Menta", recorded("mate-light"), Preference::light},
        {"Xfce, Mint-Y-Dark", recorded("xfce-dark"), Preference::dark},
        {"Adwaita with the dark variant preferred", recorded("prefer-dark"), Preference::dark},
        {"no theme named (numbers, texts and a colour)", recorded("no-theme"), Preference::none},
        {"big-endian", bigEndianDark, Preference::dark},
    };
    for (const auto& c : cases) {
        // A blob that names no theme still parses; its preference is none, which is not the same
        // as a refused blob.
        const std::optional<XSettingsBlob> settings = XSettingsBlob::parse(c.blob);
        ASSERT_TRUE(settings) << c.name;
        EXPECT_EQ(settings->themePreference(), c.expected) << c.name;
    }
}

// Every setting is read in its place, past padded names, texts and colours.
TEST(XSettingsBlob, ValuesOfEveryType)
{
    const std::optional<XSettingsBlob> settings = XSettingsBlob::parse(recorded("no-theme"));
    ASSERT_TRUE(settings);
    // Xft/DPI counts in 1024ths of a dot per inch: 196608 / 1024 = 192, and the 98304 further down
    // is 96.
    EXPECT_EQ(settings->integer("Xft/DPI"), 196608);
    EXPECT_EQ(settings->integer("Xft/Antialias"), 1);
    EXPECT_EQ(settings->string("Xft/HintStyle"), QByteArray("hintslight"));
    // The name is there but holds a text, so asking for an integer gives nothing; the theme name
    // on the next line is absent altogether.
    EXPECT_FALSE(settings->integer("Xft/HintStyle"));
    EXPECT_FALSE(settings->string("Net/ThemeName"));

    const std::optional<XSettingsBlob> mate = XSettingsBlob::parse(recorded("mate-dark"));
    ASSERT_TRUE(mate);
    EXPECT_EQ(mate->string("Net/ThemeName"), QByteArray("Yaru-MATE-dark"));
    EXPECT_EQ(mate->string("Gtk/FontName"), QByteArray("Ubuntu 11"));
    EXPECT_EQ(mate->integer("Xft/DPI"), 98304);
}

// A blob cut anywhere, or whose counts and lengths run past its end, is refused whole.
TEST(XSettingsBlob, CorruptBlobsAreRefused)
{
    for (const char* name : {"mate-dark", "mate-light", "xfce-dark", "prefer-dark", "no-theme"}) {
        const QByteArray blob = recorded(name);
        // The count says how many settings follow, so every shorter piece lacks some.
        for (qsizetype length = 0; length < blob.size(); ++length)
            EXPECT_FALSE(XSettingsBlob::parse(QByteArrayView(blob).first(length)))
                << name << " cut at " << length;
    }
    const QByteArray good = recorded("prefer-dark");
    const auto changed = [&](qsizetype at, QByteArray bytes) {
        // The bytes are replaced one for one in a copy, so `good` stays whole for the next case
        // and the offsets keep their meaning.
        QByteArray blob = good;
        return blob.replace(at, bytes.size(), bytes);
    };
    // Offset 0 holds the byte order, 8 the number of settings; the first setting starts at 12,
    // with its name length at 14. QByteArray is given explicit sizes because it would otherwise
    // stop at a zero byte. Read little-endian, the last length is 0x7ffffffd: rounded up to a
    // multiple of 4 it is 0x80000000, past a signed 32-bit size.
    const struct {
        const char* name;
        QByteArray blob;
    } cases[] = {
        {"unknown byte order", changed(0, QByteArray("\x02", 1))},
        {"more settings than the blob holds", changed(8, QByteArray("\x04\x00\x00\x00", 4))},
        {"a count that wraps", changed(8, QByteArray("\xff\xff\xff\xff", 4))},
        {"unknown type", changed(88, QByteArray("\x03", 1))},
        {"a name longer than the blob", changed(14, QByteArray("\xff\xff", 2))},
        {"a text longer than the blob", changed(112, QByteArray("\xff\xff\xff\xff", 4))},
        {"a text length that wraps a signed size", changed(112, QByteArray("\xfd\xff\xff\x7f", 4))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(XSettingsBlob::parse(c.blob)) << c.name;
}

TEST(XSettingsBlob, TrailingBytesAfterTheLastSettingAreLeftAlone)
{
    // The count decides where the settings end, so eight zero bytes more do not make the blob
    // corrupt.
    EXPECT_TRUE(XSettingsBlob::parse(recorded("prefer-dark") + QByteArray(8, '\0')));
}

} // namespace
