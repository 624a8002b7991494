#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tabwell::data {

class Field;
class Table;

// Width zeros followed by text, of which the last width characters remain: 5 → "05", 1997 → "97".
std::string ZeroPad(const std::string& text, int width);

// The text of a generated "_KENN" key: YYMMDD of the day, the running counter (4 digits), a random number
// (3 digits), a comma and a second random number (2 digits): "9712310042007,05". The text is read with the
// comma as decimal separator.
std::string KennValueText(int32_t dayNumber, int counter, int random3, int random2);

// Gives every empty field of the table its starting value: float, integer and small integer fields their
// MinValue, time fields midnight, Boolean fields False; the others stay empty. The table must be editing.
// The values are no change of the record (Modified stays as it was); they are stored when the record is.
void FillEmptyFields(Table& table);

// Where generated keys take today's date and their random numbers from; tests put fixed ones in.
struct KennSeam
{
    std::function<int32_t()> today;       // the day number of today's local date
    std::function<int(int range)> random; // an integer from 0 to range - 1
    std::function<void()> randomize;      // seeds the random numbers from the clock
};

// The seam of the running program: the system clock and a seeded generator.
KennSeam SystemKennSeam();

} // namespace tabwell::data
