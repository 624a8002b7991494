// The readings of texts as numbers, dates and times with the German settings. Each either takes the text or
// raises ConversionError; what it takes, written back in the same settings, must read as the same value.
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/FormatSettings.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tabwell::platform;

template <typename Reading>
bool Takes(Reading reading)
{
    try {
        reading();
        return true;
    } catch (const tabwell::ConversionError&) {
        return false;
    }
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FormatSettings& fs = FormatSettings::German();

    int64_t integer = 0;
    const bool isInteger = Takes([&] { integer = TextToInteger(text); });
    int64_t tried = 0;
    Check(TryTextToInteger(text, tried) == isInteger && (!isInteger || tried == integer));
    if (isInteger)
        Check(TextToInteger(IntegerToText(integer)) == integer);

    double number = 0;
    const bool isFloat = Takes([&] { number = TextToFloat(text, fs); });
    double triedFloat = 0;
    Check(TryTextToFloat(text, fs, triedFloat) == isFloat);
    if (isFloat && std::isfinite(number)) {
        Check(triedFloat == number);
        const double again = TextToFloat(FloatToText(number, fs), fs);
        // The general format keeps 15 significant digits.
        Check(std::fabs(again - number) <= std::fabs(number) * 1e-14);
    }

    int32_t day = 0;
    if (Takes([&] { day = TextToDate(text, fs); }))
        Check(TextToDate(DateToText(day, fs), fs) == day);

    int32_t ms = 0;
    if (Takes([&] { ms = TextToTime(text, fs); })) {
        Check(ms >= 0 && ms < 86'400'000);
        // The long time format shows whole seconds.
        Check(TextToTime(TimeToText(ms, fs), fs) / 1000 == ms / 1000);
    }

    DateTime stamp;
    if (Takes([&] { stamp = TextToDateTime(text, fs); })) {
        const DateTime again = TextToDateTime(DateTimeToText(stamp, fs), fs);
        Check(again.day == stamp.day && again.ms / 1000 == stamp.ms / 1000);
    }

    Takes([&] { TextToBoolean(text); });
    return 0;
}
