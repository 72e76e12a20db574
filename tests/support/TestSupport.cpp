/*
 * Joins a relative fixture path to the fixtures directory fixed at build time.
 */
#include "TestSupport.h"

namespace testsupport {

QString fixturePath(const QString& relative)
{
    return QStringLiteral(MIREVAL_FIXTURES_DIR "/") + relative;
}

} // namespace testsupport
