#pragma once

#include "platform/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tabwell::platform {

// Calendar values as the engine carries them.
// A date is a day number: 1 is 0001-01-01 of the proleptic Gregorian calendar (the Paradox count).
// A time is milliseconds since midnight, 0 to 86,399,999.
struct DateTime
{
    int32_t day = 0;
    int32_t ms = 0;
};

int32_t DayNumber(int year, int month, int day); // 0 when the date does not exist
bool DecodeDay(int32_t dayNumber, int& year, int& month, int& day);
bool IsValidDate(int year, int month, int day);

// Text forms: each appends to a buffer the caller owns, so a scan allocates nothing once the buffer is grown.
void AppendInteger(int64_t value, std::string& out);
// The classic general format: at most 15 significant digits, no trailing zeros, the regional decimal
// separator, exponent form (1,5E20, 1,5E-7) only when the exponent is at least 15 or below -5.
void AppendFloat(double value, const FormatSettings& fs, std::string& out);
void AppendDate(int32_t dayNumber, const FormatSettings& fs, std::string& out);
void AppendTime(int32_t ms, const FormatSettings& fs, std::string& out);
// Date, blank, time; the time is left out when it is exactly midnight.
void AppendDateTime(DateTime value, const FormatSettings& fs, std::string& out);
void AppendBoolean(bool value, std::string& out); // "True" / "False"

// The same text forms written at p, for callers that hold a buffer of their own; each writes at most
// kPutRoom bytes and returns the end.
constexpr size_t kPutRoom = 160;
char* PutInteger(char* p, int64_t value);
char* PutFloat(char* p, double value, const FormatSettings& fs);
char* PutDate(char* p, int32_t dayNumber, const FormatSettings& fs);
// The date of a valid year, month and day (IsValidDate), without going through its day number.
char* PutCalendarDate(char* p, int year, int month, int day, const FormatSettings& fs);
char* PutTime(char* p, int32_t ms, const FormatSettings& fs);
char* PutDateTime(char* p, DateTime value, const FormatSettings& fs);
char* PutBoolean(char* p, bool value);

std::string IntegerToText(int64_t value);
std::string FloatToText(double value, const FormatSettings& fs);
std::string DateToText(int32_t dayNumber, const FormatSettings& fs);
std::string TimeToText(int32_t ms, const FormatSettings& fs);
std::string DateTimeToText(DateTime value, const FormatSettings& fs);

// Readings of texts; each raises ConversionError with the platform's message for a text it cannot take.
int64_t TextToInteger(std::string_view text); // "'%s' ist kein gültiger Integerwert"
double TextToFloat(std::string_view text,
                   const FormatSettings& fs); // "'%s' ist kein gültiger Gleitkommawert"
int32_t TextToDate(std::string_view text, const FormatSettings& fs); // "'%s' ist kein gültiges Datum"
int32_t TextToTime(std::string_view text, const FormatSettings& fs); // "'%s' ist keine gültige Zeit"
DateTime TextToDateTime(std::string_view text,
                        const FormatSettings& fs); // "'%s' ist kein gültiges Datum und Zeit"
// Accepts any case of true/false, T/F, Y/N, J/N, 1/0; anything else raises ConversionError.
bool TextToBoolean(std::string_view text);

// The non-throwing forms, for callers to whom a bad text is an expected outcome.
bool TryTextToInteger(std::string_view text, int64_t& out);
bool TryTextToFloat(std::string_view text, const FormatSettings& fs, double& out);
// One to sixteen hexadecimal digits (either case, nothing else) as the bits of a 64-bit number.
bool TryHexToUnsigned(std::string_view digits, uint64_t& out);

} // namespace tabwell::platform
