#pragma once

#include "data/FieldDef.h"
#include "data/Value.h"
#include "platform/Convert.h"

#include <cstdint>
#include <string>

namespace tabwell::data {

class Table;

// A decoded value as a field gives it: AsFloat and AsDateTime of a field holding it. Texts are read under
// the settings and raise the platform's conversion messages.
double ValueAsFloat(const Value& v, const platform::FormatSettings& format);
platform::DateTime ValueAsDateTime(const Value& v, const platform::FormatSettings& format);

// An open end of a key range: the lowest or the highest value of a key field's kind.
enum class KeyBound
{
    Lowest,
    Highest,
};

enum class Alignment
{
    Left,
    Right,
    Center,
};

// A field object of an open table: its definition, display attributes, and the value of the table's
// current record (or of the open key buffer), decoded on demand.
class Field
{
public:
    Field(Table& table, FieldDef def, int position);

    const std::string& FieldName() const { return m_def.name; }
    FieldKind Kind() const { return m_def.kind; }
    uint16_t Size() const { return m_def.size; }
    int FieldNo() const { return m_def.fieldNo; }
    const FieldDef& Def() const { return m_def; }
    Table& DataSet() const { return m_table; }

    // Values of the current record.
    bool IsNull() const;
    std::string AsString() const;            // the text form, at most 255 characters
    void AppendText(std::string& out) const; // the same, appended to a caller's buffer (the export path)
    // The same, written at p, which has room for kTextRoom bytes (TableSource.h); returns the end. Inline
    // (in Table.h), as the scans call it for every value.
    char* PutText(char* p) const;
    double AsFloat() const;
    int64_t AsInteger() const;
    bool AsBoolean() const;
    platform::DateTime AsDateTime() const;
    const Value& AsValue() const; // the decoded value; valid until the next read of any field
    std::string DisplayText() const;
    std::string EditText() const;

    // Writes go to the open key buffer (or, later, the record being edited); texts are converted by type.
    void SetAsString(const std::string& text);
    void SetAsFloat(double value);
    void SetAsInteger(int64_t value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(platform::DateTime value);
    void SetValue(const Value& value);
    void Clear();
    // In key entry: `value` (the lowest or highest value of the field's kind) as an open bound. The buffer
    // shows the value, but it compares before (Lowest) or after (Highest) every key of its kind, null keys
    // included, whatever the sort order; on a descending index the highest comes first. Outside key entry an
    // ordinary write.
    void SetAsKeyBound(KeyBound bound, const Value& value);
    // A starting value the table itself fills into the record being edited: shown and stored with the record
    // like any value, but no change by the user, so the record stays unmodified.
    void SetDefault(const Value& value);
    // A value in this field's type: texts are read by the type (raising the platform's conversion messages),
    // numbers are checked against the type's range, an empty text is an empty value.
    Value ConvertValue(const Value& value) const;

    // Display attributes. Changing one (or the field's place) on an open table tells its bound controls, as
    // a layout change.
    const std::string& DisplayLabel() const { return m_displayLabel.empty() ? m_def.name : m_displayLabel; }
    void SetDisplayLabel(std::string label);
    int DisplayWidth() const;
    void SetDisplayWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    Alignment FieldAlignment() const { return m_alignment; }
    void SetAlignment(Alignment alignment);
    const std::string& EditMask() const { return m_editMask; }
    void SetEditMask(std::string mask) { m_editMask = std::move(mask); }
    const std::string& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(std::string format) { m_displayFormat = std::move(format); }
    double MinValue() const { return m_minValue; }
    void SetMinValue(double value) { m_minValue = value; }
    // Position in the table's field order; writing it moves the field.
    int Index() const { return m_position; }
    void SetIndex(int position);

    // The reader's column of this field (stays put when Index moves the field).
    int Column() const { return m_column; }

private:
    friend class Table;
    char* PutBufferedText(const Value& buffered, char* p) const;

    Table& m_table;
    FieldDef m_def;
    int m_column;
    int m_position;
    std::string m_displayLabel;
    int m_displayWidth = -1;
    bool m_visible = true;
    Alignment m_alignment = Alignment::Left;
    std::string m_editMask;
    std::string m_displayFormat;
    double m_minValue = 0.0;
    bool m_computedKey = false; // the key field of a computed index: its value comes from the table
};

} // namespace tabwell::data
