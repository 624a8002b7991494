#include "export/ProgressSink.h"

#include <cmath>

namespace tabwell::exporting {

int ProgressSink::GaugePosition(int32_t count, int32_t total)
{
    if (total <= 0)
        return 0; // the table reports no records: the gauge stays where it started
    // nearbyint rounds halves to even in the default rounding mode.
    const double position = std::nearbyint(100.0 * count / total);
    if (position > 1e9)
        return 1000000000;
    if (position < -1e9)
        return -1000000000;
    return static_cast<int>(position);
}

} // namespace tabwell::exporting
