#pragma once

#include "data/IndexDef.h"
#include "data/TableSource.h"
#include "data/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabwell::platform {
class CodePage;
}

namespace tabwell::data {

// One field of a key, prepared for comparison: numbers and calendar values as exact integers where they are
// whole, strings in the form the table's sort order compares (code page bytes or UTF-8).
struct KeyPart
{
    enum class Class : uint8_t
    {
        Blank,   // null, and the empty text: the lowest of all
        Whole,   // integers, Booleans, dates, times and date-times (milliseconds), exact in `integer`
        Real,    // floats, in `real`
        Text,    // strings, in `text`
        Bytes,   // raw bytes, in `text`
        Lowest,  // an open bound before every key (a key buffer field left unassigned, or an open bound)
        Highest, // an open bound after every key
    };
    Class kind = Class::Blank;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
};

// The one comparison of an index's keys: the order is built with it and every range and key search uses it,
// so a search always agrees with the order it searches. Nulls come first, numbers compare numerically,
// strings by the table's sort order (binary on the code page's bytes, or the international order), without
// regard to case for a case-insensitive index; a descending index reverses the whole comparison.
class KeyComparator
{
public:
    KeyComparator() = default;
    KeyComparator(const TableInfo& info, const IndexDef& def);

    // Turns a decoded field value into its comparable form; `out` keeps its storage between calls.
    void Prepare(const Value& value, KeyPart& out) const;

    // Compares two prepared parts in ascending value order (open bounds included).
    int ComparePart(const KeyPart& a, const KeyPart& b) const;
    // Compares two keys of `parts` fields in the index's order: descending reverses every field except the
    // open bounds, which mark the start and end of the order itself.
    int CompareKeys(const KeyPart* a, const KeyPart* b, size_t parts) const;

    bool Descending() const { return m_descending; }
    bool International() const { return m_international; }

private:
    const platform::CodePage* m_codePage = nullptr;
    bool m_international = false;
    bool m_caseInsensitive = false;
    bool m_descending = false;
};

} // namespace tabwell::data
