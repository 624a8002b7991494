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

FieldKind KindOf(uint8_t type)
{
    switch (type) {
    case fieldtype::kAlpha:
        return FieldKind::String;
    case fieldtype::kDate:
        return FieldKind::Date;
    case fieldtype::kShort:
        return FieldKind::SmallInt;
    case fieldtype::kLong:
    case fieldtype::kAutoIncrement:
        return FieldKind::Integer;
    case fieldtype::kCurrency:
        return FieldKind::Currency;
    case fieldtype::kNumber:
        return FieldKind::Float;
    case fieldtype::kLogical:
        return FieldKind::Boolean;
    case fieldtype::kMemo:
        return FieldKind::Memo;
    case fieldtype::kGraphic:
        return FieldKind::Graphic;
    case fieldtype::kBlob:
    case fieldtype::kFormattedMemo:
    case fieldtype::kOle:
        return FieldKind::Blob;
    case fieldtype::kTime:
        return FieldKind::Time;
    case fieldtype::kTimestamp:
        return FieldKind::DateTime;
    case fieldtype::kBcd:
        return FieldKind::BCD;
    case fieldtype::kBytes:
        return FieldKind::Bytes;
    default:
        return FieldKind::Unknown;
    }
}

char TypeLetter(uint8_t type)
{
    switch (type) {
    case fieldtype::kAlpha:
        return 'A';
    case fieldtype::kDate:
        return 'D';
    case fieldtype::kShort:
        return 'S';
    case fieldtype::kLong:
        return 'I';
    case fieldtype::kCurrency:
        return '$';
    case fieldtype::kNumber:
        return 'N';
    case fieldtype::kLogical:
        return 'L';
    case fieldtype::kMemo:
        return 'M';
    case fieldtype::kBlob:
        return 'B';
    case fieldtype::kFormattedMemo:
        return 'F';
    case fieldtype::kOle:
        return 'O';
    case fieldtype::kGraphic:
        return 'G';
    case fieldtype::kTime:
        return 'T';
    case fieldtype::kTimestamp:
        return '@';
    case fieldtype::kAutoIncrement:
        return '+';
    case fieldtype::kBcd:
        return '#';
    case fieldtype::kBytes:
        return 'Y';
    default:
        return '?';
    }
}

void EncodeTimestamp(uint8_t *p, const platform::DateTime &value)
{
    EncodeDouble(p, static_cast<double>(value.day) * kMsPerDay + value.ms);
}

bool IsBcdNull(const uint8_t *p)
{
    // Also empty: only the decimal count with sign and marker bits clear and no digit set.
    return p[0] == 0 || ((p[0] & 0xC0) == 0 && AllZero(p + 1, 16));
}

double DecodeBcd(const uint8_t *p)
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

void EncodeBcd(uint8_t *p, double value, unsigned decimals, const std::string &field)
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

char *PutRawBytes(const uint8_t *p, size_t n, char *out)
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
