#pragma once

#include <QString>

// Names that come from outside the program (processes, sensors, volumes, interfaces, the
// processor) as they are shown. A character that is invisible, reorders what follows it or breaks
// the line lets one name pass for another ("Xorg" with a zero-width space, "sshd" cut at a line
// separator); each becomes U+FFFD instead. Applied once, where a name enters a record.
class DisplayName {
public:
    DisplayName() = delete;

    // Replaced: the controls and format characters (categories Cc and Cf, the bidirectional
    // controls among them), the line and paragraph separators (Zl, Zp), the default-ignorable code
    // points and unpaired surrogates. Kept where an emoji sequence needs them: a zero-width joiner
    // between two emoji and the emoji presentation selector U+FE0F after one.
    static QString from(QString name);
};
