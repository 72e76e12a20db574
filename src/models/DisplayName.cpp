#include "models/DisplayName.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace {

constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t emojiPresentation = 0xFE0F;

// Unicode's Default_Ignorable_Code_Point ranges (its unassigned code points included, which a
// later version may fill with more of the same kind).
constexpr std::array<std::pair<char32_t, char32_t>, 17> defaultIgnorable {{
    {0x00AD, 0x00AD},
    {0x034F, 0x034F},
    {0x061C, 0x061C},
    {0x115F, 0x1160},
    {0x17B4, 0x17B5},
    {0x180B, 0x180F},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x206F},
    {0x3164, 0x3164},
    {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFF8},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
}};

bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return true;
    default:
        return std::any_of(defaultIgnorable.begin(), defaultIgnorable.end(),
            [c](const auto& range) { return range.first <= c && c <= range.second; });
    }
}

// A pictograph of an emoji sequence. Taken broadly (any other symbol): a joiner or selector kept
// between two visible symbols hides nothing.
bool isEmoji(char32_t c)
{
    return QChar::category(c) == QChar::Symbol_Other;
}

// Skin tones: the modifiers that may stand between an emoji and the joiner after it.
bool isEmojiModifier(char32_t c)
{
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

} // namespace

QString DisplayName::from(QString name)
{
    // Most names are printable ASCII, which holds nothing to replace: handed back without a copy.
    if (std::all_of(
            name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }))
        return name;
    // By code point; an unpaired surrogate stands for itself (and is replaced). Read through a
    // view: indexing the string itself would copy it.
    const QStringView text(name);
    std::u32string codePoints;
    codePoints.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            codePoints.push_back(QChar::surrogateToUcs4(c, text[++i]));
        else
            codePoints.push_back(c.unicode());
    }
    const auto kept = [&](std::size_t i) {
        const char32_t c = codePoints[i];
        if (c == emojiPresentation)
            return i > 0 && isEmoji(codePoints[i - 1]);
        if (c != zeroWidthJoiner || i == 0 || i + 1 == codePoints.size() || !isEmoji(codePoints[i + 1]))
            return false;
        std::size_t before = i - 1;
        while (before > 0 && (codePoints[before] == emojiPresentation || isEmojiModifier(codePoints[before])))
            --before;
        return isEmoji(codePoints[before]);
    };
    bool changed = false;
    std::u32string shown;
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        if (isHidden(codePoints[i]) && !kept(i)) {
            if (!changed)
                shown.assign(codePoints.begin(), codePoints.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            shown.push_back(QChar::ReplacementCharacter);
        } else if (changed) {
            shown.push_back(codePoints[i]);
        }
    }
    if (!changed)
        return name;
    return QString::fromUcs4(shown.data(), static_cast<qsizetype>(shown.size()));
}
