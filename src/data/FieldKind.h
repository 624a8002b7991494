#pragma once

#include <string_view>

namespace tabwell::data {

// The kinds of field object the table interface creates; the 16-bit class list, so a Paradox autoincrement
// field is an Integer field and formatted memos, OLE and binary blobs are plain Blob fields.
enum class FieldKind
{
    Unknown,
    String,
    SmallInt,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    Blob,
    Memo,
    Graphic,
};

// The one-letter type code of the field grid; empty for kinds without a code.
std::string_view TypeCode(FieldKind kind);
std::string_view FieldKindName(FieldKind kind);

inline bool IsIntegerKind(FieldKind k)
{
    return k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::Word;
}
inline bool IsFloatKind(FieldKind k)
{
    return k == FieldKind::Float || k == FieldKind::Currency || k == FieldKind::BCD;
}
inline bool IsBlobKind(FieldKind k)
{
    return k == FieldKind::Blob || k == FieldKind::Memo || k == FieldKind::Graphic;
}

} // namespace tabwell::data
