/*
 * Supplies starting values for empty fields and the parts of a generated key. FillEmptyFields
 * gives null fields a default chosen by kind. KennValueText joins a day, a counter and two random
 * numbers into text through ZeroPad, and SystemKennSeam offers a clock and a generator from which
 * such numbers can be drawn.
 */
#include "data/TableDefaults.h"

#include "data/Field.h"
#include "data/Table.h"
#include "platform/Convert.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <random>

namespace tabwell::data {

std::string ZeroPad(const std::string& text, int width)
{
    if (width <= 0)
        return {};
    // With width zeros in front, the string is at least width long, so the substr start cannot
    // underflow; 12345 at width 4 becomes 000012345 and yields 2345.
    const std::string padded = std::string(static_cast<size_t>(width), '0') + text;
    return padded.substr(padded.size() - static_cast<size_t>(width));
}

std::string KennValueText(int32_t dayNumber, int counter, int random3, int random2)
{
    int year = 0, month = 0, day = 0;
    platform::DecodeDay(dayNumber, year, month, day);
    return ZeroPad(std::to_string(year), 2) + ZeroPad(std::to_string(month), 2) +
           ZeroPad(std::to_string(day), 2) + ZeroPad(std::to_string(counter), 4) +
           ZeroPad(std::to_string(random3), 3) + "," + ZeroPad(std::to_string(random2), 2);
}

void FillEmptyFields(Table& table)
{
    for (int i = 0; i < table.FieldCount(); ++i) {
        Field& field = table.Fields(i);
        if (!field.IsNull())
            continue;
        // Written as starting values, not as the user's changes: a record the user leaves alone stays
        // unmodified, so it is neither stored nor asked about when the edit ends.
        Value start;
        switch (field.Kind()) {
        case FieldKind::Float:
            start.type = ValueType::Float;
            start.real = field.MinValue();
            break;
        case FieldKind::Integer:
        case FieldKind::SmallInt:
            start.type = ValueType::Integer;
            start.integer = static_cast<int64_t>(field.MinValue());
            break;
        case FieldKind::Time:
            start.type = ValueType::Time;
            break;
        case FieldKind::Boolean:
            start.type = ValueType::Boolean;
            break;
        default:
            // Continues the for loop, not just the switch, so SetDefault is skipped and the field
            // stays null.
            continue;
        }
        field.SetDefault(start);
    }
}

KennSeam SystemKennSeam()
{
    // Shared because both lambdas use the same engine after this function returns; reseeding
    // through randomize therefore changes what random draws next.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    KennSeam seam;
    seam.today = [] {
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        localtime_r(&now, &local);
        return platform::DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    };
    seam.random = [engine](int range) {
        // The distribution needs a lower bound not above its upper one; range 0 would ask for 0 to
        // -1.
        if (range <= 1)
            return 0;
        return std::uniform_int_distribution<int>(0, range - 1)(*engine);
    };
    seam.randomize = [engine] {
        engine->seed(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    };
    return seam;
}

} // namespace tabwell::data
