#include "data/paradox/ParadoxValues.h"

#include "data/WriteMessages.h"
#include "platform/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tabwell::data::paradox {

namespace {
constexpr size_t kMaxTextCharacters = 255;
constexpr size_t kBcdDigits = 32;
} // namespace

namespace {

constexpr uint16_t kAnyWidth = UINT16_MAX;

// The widths are those a descriptor may give: the fixed widths of numbers and dates, at least the 10-byte
// pointer for blobs. (A BCD descriptor gives the decimals, and its value always takes 17 bytes.)
constexpr FieldTypeInfo kFieldTypes[] = {
    {fieldtype::kAlpha, FieldKind::String, 'A', 1, kAnyWidth},
    {fieldtype::kDate, FieldKind::Date, 'D', 4, 4},
    {fieldtype::kShort, FieldKind::SmallInt, 'S', 2, 2},
    {fieldtype::kLong, FieldKind::Integer, 'I', 4, 4},
    {fieldtype::kCurrency, FieldKind::Currency, '$', 8, 8},
    {fieldtype::kNumber, FieldKind::Float, 'N', 8, 8},
    {fieldtype::kLogical, FieldKind::Boolean, 'L', 1, 1},
    {fieldtype::kMemo, FieldKind::Memo, 'M', kBlobPointerSize, kAnyWidth},
    {fieldtype::kBlob, FieldKind::Blob, 'B', kBlobPointerSize, kAnyWidth},
    {fieldtype::kFormattedMemo, FieldKind::Blob, 'F', kBlobPointerSize, kAnyWidth},
    {fieldtype::kOle, FieldKind::Blob, 'O', kBlobPointerSize, kAnyWidth},
    {fieldtype::kGraphic, FieldKind::Graphic, 'G', kBlobPointerSize, kAnyWidth},
    {fieldtype::kTime, FieldKind::Time, 'T', 4, 4},
    {fieldtype::kTimestamp, FieldKind::DateTime, '@', 8, 8},
    {fieldtype::kAutoIncrement, FieldKind::Integer, '+', 4, 4},
    {fieldtype::kBcd, FieldKind::BCD, '#', 1, kAnyWidth},
    {fieldtype::kBytes, FieldKind::Bytes, 'Y', 1, kAnyWidth},
};

} // namespace

const FieldTypeInfo* FindFieldType(uint8_t type)
{
    for (const FieldTypeInfo& info : kFieldTypes) {
        if (info.type == type)
            return &info;
    }
    return nullptr;
}

FieldKind KindOf(uint8_t type)
{
    const FieldTypeInfo* info = FindFieldType(type);
    return info ? info->kind : FieldKind::Unknown;
}

char TypeLetter(uint8_t type)
{
    const FieldTypeInfo* info = FindFieldType(type);
    return info ? info->letter : '?';
}

void EncodeTimestamp(uint8_t* p, const platform::DateTime& value)
{
    EncodeDouble(p, static_cast<double>(value.day) * kMsPerDay + value.ms);
}

bool IsBcdNull(const uint8_t* p)
{
    // Also empty: only the decimal count with sign and marker bits clear and no digit set.
    return p[0] == 0 || ((p[0] & 0xC0) == 0 && AllZero(p + 1, 16));
}

double DecodeBcd(const uint8_t* p)
{
    // Writers going through a double leave junk in the last digits, nibbles above 9 included, so nothing is
    // rejected and the value goes through a double.
    const bool negative = (p[0] & 0x80) == 0;
    const unsigned scale = std::min(p[0] & 0x3Fu, 32u);
    // Two halves of 16 digits each fit a 64-bit integer exactly; long double keeps 19 digits for the sum.
    uint64_t halves[2] = {0, 0};
    for (size_t i = 0; i < kBcdDigits; ++i) {
        unsigned nibble = (i % 2 == 0) ? (p[1 + i / 2] >> 4) : (p[1 + i / 2] & 0x0F);
        if (negative)
            nibble ^= 0x0F;
        halves[i / 16] = halves[i / 16] * 10 + nibble;
    }
    long double digits = static_cast<long double>(halves[0]) * 1e16L + static_cast<long double>(halves[1]);
    if (scale > 0)
        digits /= std::pow(10.0L, static_cast<long double>(scale));
    const auto value = static_cast<double>(digits);
    return negative ? -value : value;
}

void EncodeBcd(uint8_t* p, double value, unsigned decimals, const std::string& field)
{
    decimals = std::min(decimals, 32u);
    const bool negative = value < 0;
    char text[96];
    const int n = std::snprintf(text, sizeof text, "%.*Lf", static_cast<int>(decimals),
                                static_cast<long double>(std::fabs(value)));
    std::string digits;
    for (int i = 0; i < n; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits.push_back(text[i]);
    }
    while (digits.size() > 1 && digits.front() == '0')
        digits.erase(digits.begin());
    if (n <= 0 || digits.size() > kBcdDigits || !std::isfinite(value))
        throw ConversionError(writemessages::ValueTooLarge(text, field));
    digits.insert(digits.begin(), kBcdDigits - digits.size(), '0');
    std::memset(p, 0, 17);
    p[0] = static_cast<uint8_t>((negative ? 0x40 : 0x80) | decimals);
    for (size_t i = 0; i < kBcdDigits; ++i) {
        unsigned nibble = static_cast<unsigned>(digits[i] - '0');
        if (negative)
            nibble ^= 0x0F;
        p[1 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nibble << 4 : nibble);
    }
}

char* PutRawBytes(const uint8_t* p, size_t n, char* out)
{
    for (size_t i = 0; i < n && i < kMaxTextCharacters; ++i) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace tabwell::data::paradox
