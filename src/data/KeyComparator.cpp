#include "data/KeyComparator.h"

#include "data/Bytes.h"
#include "platform/CodePage.h"
#include "platform/Collation.h"
#include "platform/Strings.h"

#include <cmath>

namespace tabwell::data {

namespace {

int Sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename T>
int Compare3(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Blanks first, then numbers, then texts, then raw bytes: only matters when a key mixes kinds, which a
// field of one type never does.
int Rank(KeyPart::Class c)
{
    switch (c) {
    case KeyPart::Class::Lowest:
        return 0;
    case KeyPart::Class::Blank:
        return 1;
    case KeyPart::Class::Whole:
    case KeyPart::Class::Real:
        return 2;
    case KeyPart::Class::Text:
        return 3;
    case KeyPart::Class::Bytes:
        return 4;
    case KeyPart::Class::Highest:
        return 5;
    }
    return 0;
}

bool IsBound(KeyPart::Class c)
{
    return c == KeyPart::Class::Lowest || c == KeyPart::Class::Highest;
}

} // namespace

KeyComparator::KeyComparator(const TableInfo& info, const IndexDef& def)
    : m_international(info.sortOrder == SortOrder::International), m_caseInsensitive(def.caseInsensitive),
      m_descending(def.descending)
{
    if (!m_international)
        m_codePage = platform::CodePage::Find(info.codePage);
}

void KeyComparator::Prepare(const Value& value, KeyPart& out) const
{
    out.integer = 0;
    out.real = 0.0;
    out.text.clear();
    switch (value.type) {
    case ValueType::Null:
        out.kind = KeyPart::Class::Blank;
        return;
    case ValueType::Integer:
    case ValueType::Boolean:
        out.kind = KeyPart::Class::Whole;
        out.integer = value.integer;
        out.real = static_cast<double>(value.integer);
        return;
    case ValueType::Float:
        // A NaN compares with nothing; as a blank it keeps the order a strict one.
        out.kind = std::isnan(value.real) ? KeyPart::Class::Blank : KeyPart::Class::Real;
        out.real = value.real;
        return;
    case ValueType::Date:
        out.kind = KeyPart::Class::Whole;
        out.integer = static_cast<int64_t>(value.dateTime.day) * kMsPerDay;
        out.real = static_cast<double>(out.integer);
        return;
    case ValueType::Time:
        out.kind = KeyPart::Class::Whole;
        out.integer = value.dateTime.ms;
        out.real = static_cast<double>(out.integer);
        return;
    case ValueType::DateTime:
        out.kind = KeyPart::Class::Whole;
        out.integer = static_cast<int64_t>(value.dateTime.day) * kMsPerDay + value.dateTime.ms;
        out.real = static_cast<double>(out.integer);
        return;
    case ValueType::String:
        // An empty text is a blank field, whichever way the reader hands it over.
        if (value.text.empty()) {
            out.kind = KeyPart::Class::Blank;
            return;
        }
        out.kind = KeyPart::Class::Text;
        if (m_international) {
            out.text = value.text;
        } else {
            // The binary order is the order of the table's own code page bytes.
            out.text = m_codePage ? m_codePage->FromUtf8(value.text) : value.text;
            if (m_caseInsensitive)
                out.text = platform::UpperAscii(out.text);
        }
        return;
    case ValueType::Bytes:
        out.kind = value.text.empty() ? KeyPart::Class::Blank : KeyPart::Class::Bytes;
        out.text = value.text;
        return;
    }
}

int KeyComparator::ComparePart(const KeyPart& a, const KeyPart& b) const
{
    const int ra = Rank(a.kind);
    const int rb = Rank(b.kind);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (a.kind) {
    case KeyPart::Class::Lowest:
    case KeyPart::Class::Highest:
    case KeyPart::Class::Blank:
        return 0;
    case KeyPart::Class::Whole:
    case KeyPart::Class::Real:
        if (a.kind == KeyPart::Class::Whole && b.kind == KeyPart::Class::Whole)
            return Compare3(a.integer, b.integer);
        return Compare3(a.real, b.real);
    case KeyPart::Class::Text:
        // Equal texts are equal keys in either order; many keys repeat, and this spares them the collation.
        if (a.text == b.text)
            return 0;
        if (m_international)
            return Sign(platform::CompareInternational(a.text, b.text, m_caseInsensitive));
        return Sign(platform::CompareBinary(a.text, b.text));
    case KeyPart::Class::Bytes:
        return Sign(platform::CompareBinary(a.text, b.text));
    }
    return 0;
}

int KeyComparator::CompareKeys(const KeyPart* a, const KeyPart* b, size_t parts) const
{
    for (size_t p = 0; p < parts; ++p) {
        // An open bound stands before or after everything in the order, descending or not.
        if (IsBound(a[p].kind) || IsBound(b[p].kind)) {
            if (a[p].kind == b[p].kind)
                continue;
            if (a[p].kind == KeyPart::Class::Lowest || b[p].kind == KeyPart::Class::Highest)
                return -1;
            return 1;
        }
        int c = ComparePart(a[p], b[p]);
        if (c != 0)
            return m_descending ? -c : c;
    }
    return 0;
}

} // namespace tabwell::data
