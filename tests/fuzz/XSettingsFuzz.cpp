#include <cstddef>
#include <cstdint>

#include "platform/linux/XSettingsBlob.h"

// The input is an _XSETTINGS_SETTINGS blob as any program on the display may publish it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView blob(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<XSettingsBlob> settings = XSettingsBlob::parse(blob);
    if (!settings)
        return 0;
    const std::optional<QByteArray> theme = settings->string(QByteArrayLiteral("Net/ThemeName"));
    if (theme && theme->size() > blob.size())
        __builtin_trap();
    (void)settings->themePreference();
    return 0;
}
