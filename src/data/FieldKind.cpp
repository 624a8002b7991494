/*
 * Turns a field kind into fixed text through two independent switches, one giving a short code and
 * one a readable name. Both return views of string literals, so a result stays valid for the whole
 * run and needs no freeing.
 */
#include "data/FieldKind.h"

namespace tabwell::data {

// A code can't be turned back into a kind: Float and Currency both give "N", and Unknown, VarBytes
// and Blob all give an empty view.
std::string_view TypeCode(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String:
        return "A";
    case FieldKind::SmallInt:
        return "S";
    case FieldKind::Integer:
        return "I";
    case FieldKind::Word:
        return "W";
    case FieldKind::Boolean:
        return "L";
    case FieldKind::Float:
    case FieldKind::Currency:
        return "N";
    case FieldKind::BCD:
        return "#";
    case FieldKind::Date:
        return "D";
    case FieldKind::Time:
        return "T";
    case FieldKind::DateTime:
        return "@";
    case FieldKind::Bytes:
        return "Y";
    case FieldKind::Memo:
        return "M";
    case FieldKind::Graphic:
        return "G";
    case FieldKind::Unknown:
    case FieldKind::VarBytes:
    case FieldKind::Blob:
        return "";
    }
    // Reached for a value outside the enumerators, such as one cast from an integer. Without a
    // default case, compilers can warn when a new kind is left out of the switch.
    return "";
}

std::string_view FieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Unknown:
        return "Unknown";
    case FieldKind::String:
        return "String";
    case FieldKind::SmallInt:
        return "Smallint";
    case FieldKind::Integer:
        return "Integer";
    case FieldKind::Word:
        return "Word";
    case FieldKind::Boolean:
        return "Boolean";
    case FieldKind::Float:
        return "Float";
    case FieldKind::Currency:
        return "Currency";
    case FieldKind::BCD:
        return "BCD";
    case FieldKind::Date:
        return "Date";
    case FieldKind::Time:
        return "Time";
    case FieldKind::DateTime:
        return "DateTime";
    case FieldKind::Bytes:
        return "Bytes";
    case FieldKind::VarBytes:
        return "VarBytes";
    case FieldKind::Blob:
        return "Blob";
    case FieldKind::Memo:
        return "Memo";
    case FieldKind::Graphic:
        return "Graphic";
    }
    return "Unknown";
}

} // namespace tabwell::data
