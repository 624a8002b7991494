/*
 * Provides one shared instance, built on first use from the struct's default values.
 */
#include "platform/FormatSettings.h"

namespace tabwell::platform {

const FormatSettings& FormatSettings::German()
{
    static const FormatSettings kGerman{};
    return kGerman;
}

} // namespace tabwell::platform
