#pragma once

#include "data/FieldDef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabwell::exporting {

// What a field is in the migration formats (CSV, JSON Lines, SQL): the kind decides the value form, the
// JSON form (number, string, boolean) and the SQL column type. It is finer than the field classes of the
// table interface, which put a dBASE N beside a double and an autoincrement beside an integer.
enum class MigrationKind
{
    Text,     // Paradox alpha, dBASE character and varchar
    Memo,     // text memos
    SmallInt, // Paradox S
    Integer,  // Paradox I, dBASE 7 and Visual FoxPro I, Word
    AutoIncrement,
    Double,       // Paradox N and $, dBASE 7 O, FoxPro B: a binary double
    StoredNumber, // dBASE N and F: the digits as the file stores them
    Bcd,          // Paradox #
    Currency,     // FoxPro Y: a 64-bit count of ten-thousandths
    Boolean,
    Date,
    Time,
    Timestamp,
    Binary, // bytes, blobs, graphics, OLE, formatted memos, and fields of a type nobody knows
};

// The migration kind of a field of a Paradox table (dbase false) or of a dBASE/FoxPro table.
MigrationKind MigrationKindOf(const data::FieldDef& field, bool dbase);

// True for the kinds whose value is written as a JSON number (and unquoted in SQL).
bool IsNumericKind(MigrationKind kind);

// The value forms. Each appends to a buffer the caller owns.

// YYYY-MM-DD with a four-digit year (0001-01-01); false when the day number is not a date of years 1 to 9999.
bool AppendIsoDate(int32_t dayNumber, std::string& out);
// HH:MM:SS, and .mmm only when the milliseconds are not zero; false outside 0 to 86,399,999.
bool AppendIsoTime(int32_t ms, std::string& out);
// Date, one blank, time.
bool AppendIsoTimestamp(int32_t dayNumber, int32_t ms, std::string& out);
// The shortest text that reads back as the same double: "." as decimal point, no ".0" on whole numbers,
// -0 as 0, exponent form (1e-7, 1.5e+21) only below 1e-6 and from 1e21 on. False for NaN and infinities.
bool AppendShortestDouble(double value, std::string& out);
// The same text laid out from the shortest digits, which AppendShortestDouble does where the library's own
// text is not it.
bool AppendShortestDoubleFromDigits(double value, std::string& out);
// A dBASE N or F as stored: blanks trimmed, the digits kept exactly; a leading "+" dropped, a leading "."
// given a "0", leading zeros dropped. False for text that is not a decimal number then (an overflow "***",
// letters, a decimal comma); a blank field is not handled here.
bool AppendStoredNumber(std::string_view stored, std::string& out);
// The 17 bytes of a Paradox BCD: its 32 digits with `scale` decimals (the record's own count), leading
// zeros of the whole part dropped. Digits of a value written from a double may hold nibbles above 9; such a
// value is written as the shortest form of its double with `scale` decimals.
void AppendBcd(const uint8_t* bytes, std::string& out);
// A FoxPro currency: the count of ten-thousandths with its four decimals (1.0000, -0.0001).
void AppendCurrency(int64_t tenThousandths, std::string& out);
// A dBASE logical byte: T t Y y J j true, F f N n false, "?" and blank no value. An empty optional with
// `invalid` set for any other byte.
std::optional<bool> StoredLogical(uint8_t byte, bool& invalid);

// Base64 (RFC 4648, with padding, no line breaks).
void AppendBase64(std::string_view bytes, std::string& out);

} // namespace tabwell::exporting
