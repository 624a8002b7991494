#pragma once

#include "data/Table.h"

#include <string>

namespace tabwell::data {
class Field;
}

namespace tabwell::filter {

// The kind of value a key field takes, decided by the field's class.
enum class KeyKind
{
    String,
    Integer,
    SmallInt,
    Word,
    Float,
    Boolean,
    Date,
    Time,
    DateTime,
    None,
};

// The texts that stand for the open ends and for an empty entry. The calendar texts are in the fixed German
// form and are read as such whatever the regional formats say.
inline constexpr const char* kHighestString = "\u00B1\u00B1\u00B1"; // "±±±"
inline constexpr const char* kEmptyNumberText = "0";
inline constexpr const char* kEmptyBooleanText = "FALSE";
inline constexpr const char* kLowestDateText = "01.01.0001";
inline constexpr const char* kHighestDateText = "31.12.2999";
inline constexpr const char* kLowestTimeText = "00:00:00";
inline constexpr const char* kHighestTimeText = "23:59:59";

// None for a missing field and for memo, blob, graphic and byte fields.
KeyKind KeyCategory(const data::Field* field);

// The text an empty entry stands for ("" for string and none).
std::string EmptyKeyText(KeyKind kind);

// Assigns the value that text stands for to the field (in key entry: to the open key buffer). A text the
// field's kind cannot take raises ConversionError with the platform's message; kind none assigns nothing.
void SetKeyFieldText(const std::string& text, data::Field& field);
// The lowest and highest value of the field's kind, as open bounds of the key buffer: the field shows the
// value, and the range or search reaches the true start or end of the index order, null keys included.
void SetKeyFieldLowest(data::Field& field);
void SetKeyFieldHighest(data::Field& field);
// The values those assign (a null value for kind none).
data::Value LowestKeyValue(KeyKind kind);
data::Value HighestKeyValue(KeyKind kind);
// Whether text, read by the field's own conversion, is the lowest (highest) value of its kind: the text an
// open bound shows when it is read back from the key buffer. A text the field cannot take is none.
bool IsKeyBoundText(const std::string& text, const data::Field& field, data::KeyBound bound);

// Rebuilds a key buffer from the edit texts of the current index's fields (those of the buffer being edited
// in key entry, else of the current record): the buffer is started afresh, each text assigned through
// SetKeyFieldText, then the buffer is reopened for editing. Does nothing without a table.
void RefillKeyBuffer(data::Table* table, data::KeyBufferKind kind);
void RefillSearchKey(data::Table* table);
void RefillRangeStart(data::Table* table);
void RefillRangeEnd(data::Table* table);

// The n-th (from 1) ";"-separated piece of text: 0 and the piece, or -1 and the empty text.
int GetPiece(const std::string& text, int n, std::string& piece);

// 0 when an index of that exact name (with case) has a field that exists and is visible, else -1.
int IndexHasVisibleField(data::Table* table, const std::string& indexName);

} // namespace tabwell::filter
