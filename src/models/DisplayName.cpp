#include "models/DisplayName.h"

#include <algorithm>

namespace {

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\u061C' || u == u'\u200E' || u == u'\u200F' || (u >= u'\u202A' && u <= u'\u202E')
        || (u >= u'\u2066' && u <= u'\u2069');
}

} // namespace

QString DisplayName::from(QString name)
{
    // Most names hold none and are handed back without a copy.
    if (std::none_of(name.cbegin(), name.cend(), isBidiControl))
        return name;
    std::replace_if(name.begin(), name.end(), isBidiControl, QChar(QChar::ReplacementCharacter));
    return name;
}
