#pragma once

#include <QString>

namespace testsupport {

// Absolute path of a recorded tree under tests/fixtures.
QString fixturePath(const QString& relative);

} // namespace testsupport
