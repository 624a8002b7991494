#include "data/dbase/DbaseKeyExpression.h"

#include "platform/Convert.h"
#include "platform/Strings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace tabwell::data::dbase {

namespace {

// The three kinds of value a dBASE expression has here.
enum class Type
{
    Character,
    Numeric,
    Date,
};

enum class Op
{
    Field,
    Upper,
    Trim, // TRIM and RTRIM
    LTrim,
    Str,
    Dtos,
    Substr,
    Left,
    Right,
    Plus,
};

struct Node
{
    Op op = Op::Field;
    Type type = Type::Character;
    int field = -1;   // Op::Field: the table's field
    int slot = -1;    // Op::Field: its place in KeyExpression::fields
    size_t width = 0; // characters of a character value at most
    int arg1 = 0;     // STR length, SUBSTR start, LEFT/RIGHT count
    int arg2 = 0;     // STR decimals, SUBSTR length (-1: to the end)
    std::vector<std::unique_ptr<Node>> children;
};

// A value while an expression is computed: characters as code points, so widths and positions count
// characters whatever the bytes of the UTF-8 text.
struct Item
{
    Type type = Type::Character;
    std::u32string text;
    double number = 0.0;
    int32_t day = 0;
    bool blankDate = false;
};

void DecodeUtf8(std::string_view in, std::u32string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        int extra = c < 0x80 ? 0 : (c >= 0xF0 ? 3 : (c >= 0xE0 ? 2 : (c >= 0xC0 ? 1 : 0)));
        char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        size_t j = i + 1;
        for (int k = 0; k < extra && j < in.size(); ++k, ++j)
            cp = (cp << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
        out.push_back(cp);
        i = j;
    }
}

void EncodeUtf8(const std::u32string& in, std::string& out)
{
    out.clear();
    for (char32_t cp : in)
        platform::AppendUtf8(cp, out);
}

// Adds one unit at the last digit of a string of decimal digits; returns false when it carries out of the
// first digit (the caller then puts a "1" in front).
bool IncrementDigits(std::string& digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return true;
        }
        digits[i] = '0';
    }
    return false;
}

// The digits of |value| rounded half away from zero to `decimals` places, split at the point. The number is
// taken at its shortest decimal form, which for a dBASE number is the text the field stores, so 1.005
// rounds to 1.01 as dBASE's own decimal arithmetic does.
void RoundedDigits(double value, int decimals, std::string& whole, std::string& fraction)
{
    std::array<char, 400> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                   std::chars_format::fixed);
    const std::string text = ec == std::errc() ? std::string(buffer.data(), end) : std::string("0");
    const size_t point = text.find('.');
    whole = text.substr(0, point);
    fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const size_t keep = static_cast<size_t>(decimals);
    const bool up = fraction.size() > keep && fraction[keep] >= '5';
    fraction.resize(keep, '0');
    if (up) {
        std::string all = whole + fraction;
        if (!IncrementDigits(all))
            all.insert(all.begin(), '1');
        whole = all.substr(0, all.size() - keep);
        fraction = all.substr(all.size() - keep);
    }
}

// STR(value, length, decimals): right-aligned in `length` characters. Decimals that do not fit are rounded
// away; a number whose whole part does not fit gives `length` asterisks.
std::u32string FormatStr(double value, int length, int decimals)
{
    const auto width = static_cast<size_t>(length);
    if (!std::isfinite(value))
        return std::u32string(width, U'*');
    for (int places = decimals;; --places) {
        std::string whole;
        std::string fraction;
        RoundedDigits(value, std::max(places, 0), whole, fraction);
        const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                          fraction.find_first_not_of('0') == std::string::npos;
        std::string text = (value < 0 && !zero ? "-" : "") + whole;
        if (places > 0)
            text += "." + fraction;
        if (text.size() <= width) {
            std::u32string out(width - text.size(), U' ');
            for (char c : text)
                out.push_back(static_cast<char32_t>(c));
            return out;
        }
        if (places <= 0)
            return std::u32string(width, U'*');
    }
}

void TrimRight(std::u32string& text)
{
    while (!text.empty() && text.back() == U' ')
        text.pop_back();
}

class Evaluator final : public KeyFunction
{
public:
    Evaluator(std::unique_ptr<Node> root, std::vector<uint16_t> widths)
        : m_root(std::move(root)), m_widths(std::move(widths))
    {
    }

    void Compute(const Value* values, Value& out) const override
    {
        Item item;
        Evaluate(*m_root, values, item);
        switch (item.type) {
        case Type::Character:
            // Stored keys are padded with blanks; compared without them, a typed key matches its padded form.
            TrimRight(item.text);
            EncodeUtf8(item.text, out.text);
            out.type = out.text.empty() ? ValueType::Null : ValueType::String;
            return;
        case Type::Numeric:
            out.type = ValueType::Float;
            out.real = item.number;
            out.text.clear();
            return;
        case Type::Date:
            out.text.clear();
            if (item.blankDate) {
                out.type = ValueType::Null;
                return;
            }
            out.type = ValueType::Date;
            out.dateTime = {item.day, 0};
            return;
        }
    }

    FieldKind ResultKind() const override
    {
        switch (m_root->type) {
        case Type::Character:
            return FieldKind::String;
        case Type::Numeric:
            return FieldKind::Float;
        case Type::Date:
            return FieldKind::Date;
        }
        return FieldKind::String;
    }

    uint16_t ResultSize() const override
    {
        return static_cast<uint16_t>(std::min<size_t>(m_root->width, 255));
    }

private:
    void Evaluate(const Node& node, const Value* values, Item& out) const
    {
        out.type = node.type;
        switch (node.op) {
        case Op::Field:
            LoadField(node, values[node.slot], out);
            return;
        case Op::Upper:
            Evaluate(*node.children[0], values, out);
            for (char32_t& c : out.text) {
                if (c >= U'a' && c <= U'z')
                    c = c - U'a' + U'A';
            }
            return;
        case Op::Trim:
            Evaluate(*node.children[0], values, out);
            TrimRight(out.text);
            return;
        case Op::LTrim: {
            Evaluate(*node.children[0], values, out);
            const size_t first = out.text.find_first_not_of(U' ');
            out.text.erase(0, first == std::u32string::npos ? out.text.size() : first);
            return;
        }
        case Op::Str: {
            Item number;
            Evaluate(*node.children[0], values, number);
            out.text = FormatStr(number.number, node.arg1, node.arg2);
            return;
        }
        case Op::Dtos: {
            Item date;
            Evaluate(*node.children[0], values, date);
            int y = 0;
            int m = 0;
            int d = 0;
            if (date.blankDate || !platform::DecodeDay(date.day, y, m, d)) {
                out.text.assign(8, U' ');
                return;
            }
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", y % 10000, m, d);
            out.text.assign(buffer, buffer + 8);
            return;
        }
        case Op::Substr:
        case Op::Left:
        case Op::Right: {
            Evaluate(*node.children[0], values, out);
            const size_t size = out.text.size();
            size_t start = 0;
            size_t count = size;
            if (node.op == Op::Substr) {
                start = std::min(size, static_cast<size_t>(node.arg1 - 1));
                count = node.arg2 < 0 ? size - start : std::min(size - start, static_cast<size_t>(node.arg2));
            } else if (node.op == Op::Left) {
                count = std::min(size, static_cast<size_t>(node.arg1));
            } else {
                count = std::min(size, static_cast<size_t>(node.arg1));
                start = size - count;
            }
            out.text = out.text.substr(start, count);
            return;
        }
        case Op::Plus: {
            Item right;
            Evaluate(*node.children[0], values, out);
            Evaluate(*node.children[1], values, right);
            out.type = node.type;
            if (node.type == Type::Character) {
                out.text += right.text;
            } else if (node.type == Type::Numeric) {
                out.number += right.number;
            } else {
                // A date and a number of days, in either order.
                const Item& date = node.children[0]->type == Type::Date ? out : right;
                const Item& days = node.children[0]->type == Type::Date ? right : out;
                const double sum = date.day + std::trunc(days.number);
                out.blankDate = date.blankDate;
                out.day = static_cast<int32_t>(std::clamp(sum, -2147483648.0, 2147483647.0));
            }
            return;
        }
        }
    }

    void LoadField(const Node& node, const Value& value, Item& out) const
    {
        switch (node.type) {
        case Type::Character:
            // The reader hands texts over without their trailing blanks; dBASE sees the full width.
            DecodeUtf8(value.type == ValueType::String ? std::string_view(value.text) : std::string_view(),
                       out.text);
            if (out.text.size() < m_widths[static_cast<size_t>(node.slot)])
                out.text.resize(m_widths[static_cast<size_t>(node.slot)], U' ');
            return;
        case Type::Numeric:
            // A blank number is 0 in an expression.
            out.number = value.type == ValueType::Float     ? value.real
                         : value.type == ValueType::Integer ? static_cast<double>(value.integer)
                                                            : 0.0;
            return;
        case Type::Date:
            out.blankDate = value.type != ValueType::Date && value.type != ValueType::DateTime;
            out.day = out.blankDate ? 0 : value.dateTime.day;
            return;
        }
    }

    std::unique_ptr<Node> m_root;
    std::vector<uint16_t> m_widths; // per slot: the width of a character field
};

bool TypeOfField(const FieldDef& def, Type& type)
{
    if (def.kind == FieldKind::String) {
        type = Type::Character;
        return true;
    }
    if (IsIntegerKind(def.kind) || IsFloatKind(def.kind)) {
        type = Type::Numeric;
        return true;
    }
    if (def.kind == FieldKind::Date) {
        type = Type::Date;
        return true;
    }
    return false;
}

class Parser
{
public:
    Parser(std::string_view text, const std::vector<FieldDef>& fields) : m_text(text), m_fields(fields) {}

    // The whole text as one expression; null when it is not one the engine can compute.
    std::unique_ptr<Node> Parse()
    {
        auto node = ParseSum();
        SkipBlanks();
        if (!node || !AtEnd())
            return nullptr;
        return node;
    }

    const std::vector<int>& Slots() const { return m_slots; }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    void SkipBlanks()
    {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    bool Peek(char c)
    {
        SkipBlanks();
        return !AtEnd() && m_text[m_pos] == c;
    }
    bool Expect(char c)
    {
        if (!Peek(c))
            return false;
        ++m_pos;
        return true;
    }
    std::string Word()
    {
        SkipBlanks();
        const size_t start = m_pos;
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_' ||
                            static_cast<unsigned char>(m_text[m_pos]) >= 0x80))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }
    // A whole number written as digits (the length and position arguments).
    bool Number(int& out)
    {
        SkipBlanks();
        const size_t start = m_pos;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        if (m_pos == start || m_pos - start > 4)
            return false;
        out = std::stoi(std::string(m_text.substr(start, m_pos - start)));
        return true;
    }
    // ", n" when present; false on a comma without a number.
    bool OptionalNumber(int& out, bool& given)
    {
        given = false;
        if (!Peek(','))
            return true;
        ++m_pos;
        given = true;
        return Number(out);
    }

    int FieldIndex(const std::string& name) const
    {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (platform::EqualsIgnoreAsciiCase(m_fields[i].name, name))
                return static_cast<int>(i);
        }
        return -1;
    }
    int SlotOf(int field)
    {
        auto at = std::find(m_slots.begin(), m_slots.end(), field);
        if (at != m_slots.end())
            return static_cast<int>(at - m_slots.begin());
        m_slots.push_back(field);
        return static_cast<int>(m_slots.size() - 1);
    }

    // dBASE takes a function name from its first four letters on.
    static bool NameIs(const std::string& word, std::string_view name)
    {
        if (word.size() > name.size() || (word.size() < 4 && word.size() != name.size()))
            return false;
        return name.substr(0, word.size()) == word;
    }

    std::unique_ptr<Node> ParseSum()
    {
        auto left = ParseTerm();
        while (left && Peek('+')) {
            ++m_pos;
            auto right = ParseTerm();
            if (!right)
                return nullptr;
            auto sum = std::make_unique<Node>();
            sum->op = Op::Plus;
            const Type a = left->type;
            const Type b = right->type;
            if (a == Type::Character && b == Type::Character)
                sum->type = Type::Character;
            else if (a == Type::Numeric && b == Type::Numeric)
                sum->type = Type::Numeric;
            else if ((a == Type::Date && b == Type::Numeric) || (a == Type::Numeric && b == Type::Date))
                sum->type = Type::Date;
            else
                return nullptr; // a type mismatch in dBASE too
            sum->width = left->width + right->width;
            sum->children.push_back(std::move(left));
            sum->children.push_back(std::move(right));
            left = std::move(sum);
        }
        return left;
    }

    std::unique_ptr<Node> ParseTerm()
    {
        const std::string word = Word();
        if (word.empty())
            return nullptr;
        auto node = std::make_unique<Node>();
        if (!Peek('(')) {
            node->field = FieldIndex(word);
            if (node->field < 0)
                return nullptr;
            const FieldDef& def = m_fields[static_cast<size_t>(node->field)];
            if (!TypeOfField(def, node->type))
                return nullptr;
            node->op = Op::Field;
            node->slot = SlotOf(node->field);
            node->width = def.size;
            return node;
        }
        ++m_pos;
        const std::string name = platform::UpperAscii(word);
        auto argument = ParseSum();
        if (!argument)
            return nullptr;
        const Type type = argument->type;
        const size_t width = argument->width;
        node->children.push_back(std::move(argument));
        bool given = false;
        if (NameIs(name, "UPPER") || NameIs(name, "TRIM") || NameIs(name, "RTRIM") || NameIs(name, "LTRIM")) {
            if (type != Type::Character)
                return nullptr;
            node->op = NameIs(name, "UPPER") ? Op::Upper : (NameIs(name, "LTRIM") ? Op::LTrim : Op::Trim);
            node->width = width;
        } else if (NameIs(name, "STR")) {
            node->op = Op::Str;
            node->arg1 = 10;
            node->arg2 = 0;
            if (type != Type::Numeric || !OptionalNumber(node->arg1, given))
                return nullptr;
            if (given && !OptionalNumber(node->arg2, given))
                return nullptr;
            if (node->arg1 < 1 || node->arg1 > 255)
                return nullptr;
            // More decimals than characters can never show; they would only be rounded away again.
            node->arg2 = std::min(node->arg2, node->arg1);
            node->width = static_cast<size_t>(node->arg1);
        } else if (NameIs(name, "DTOS")) {
            if (type != Type::Date)
                return nullptr;
            node->op = Op::Dtos;
            node->width = 8;
        } else if (NameIs(name, "SUBSTR")) {
            node->op = Op::Substr;
            node->arg2 = -1;
            if (type != Type::Character || !Expect(',') || !Number(node->arg1) || node->arg1 < 1 ||
                !OptionalNumber(node->arg2, given))
                return nullptr;
            const size_t from = std::min(width, static_cast<size_t>(node->arg1 - 1));
            node->width =
                node->arg2 < 0 ? width - from : std::min(width - from, static_cast<size_t>(node->arg2));
        } else if (NameIs(name, "LEFT") || NameIs(name, "RIGHT")) {
            node->op = NameIs(name, "LEFT") ? Op::Left : Op::Right;
            if (type != Type::Character || !Expect(',') || !Number(node->arg1))
                return nullptr;
            node->width = std::min(width, static_cast<size_t>(node->arg1));
        } else {
            return nullptr;
        }
        if (!Expect(')'))
            return nullptr;
        node->type = node->op == Op::Str || node->op == Op::Dtos ? Type::Character : type;
        return node;
    }

    std::string_view m_text;
    const std::vector<FieldDef>& m_fields;
    size_t m_pos = 0;
    std::vector<int> m_slots;
};

// A field, or UPPER of one: a piece of a key the engine compares field by field.
const Node* PlainPiece(const Node& node, bool& upper)
{
    upper = node.op == Op::Upper;
    const Node& inner = upper ? *node.children[0] : node;
    return inner.op == Op::Field ? &inner : nullptr;
}

// Character fields joined by "+" (each perhaps in UPPER()), or one field of any type, compare field by field
// exactly as the whole key would: the fields sit at their full width in the key. Collects them in key order.
bool CollectPlainPieces(const Node& node, std::vector<int>& fields, bool& caseInsensitive)
{
    if (node.op == Op::Plus) {
        return node.type == Type::Character &&
               CollectPlainPieces(*node.children[0], fields, caseInsensitive) &&
               CollectPlainPieces(*node.children[1], fields, caseInsensitive);
    }
    bool upper = false;
    const Node* field = PlainPiece(node, upper);
    if (!field)
        return false;
    fields.push_back(field->field);
    caseInsensitive = caseInsensitive || upper;
    return true;
}

// The text without blanks, in capitals, for comparing conditions written with any spacing and case.
std::string Condensed(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(c);
    }
    return platform::UpperAscii(out);
}

} // namespace

KeyExpression ParseKeyExpression(std::string_view expression, const std::vector<FieldDef>& fields)
{
    KeyExpression result;
    Parser parser(expression, fields);
    std::unique_ptr<Node> root = parser.Parse();
    if (!root)
        return result;
    result.computable = true;
    bool caseInsensitive = false;
    std::vector<int> plain;
    if (CollectPlainPieces(*root, plain, caseInsensitive)) {
        result.fields = std::move(plain);
        result.caseInsensitive = caseInsensitive;
        return result;
    }
    result.fields = parser.Slots();
    std::vector<uint16_t> widths;
    for (int field : result.fields)
        widths.push_back(fields[static_cast<size_t>(field)].size);
    result.computed = std::make_shared<Evaluator>(std::move(root), std::move(widths));
    return result;
}

bool ForConditionKeepsLiveRecords(std::string_view condition)
{
    const std::string text = Condensed(condition);
    return text == ".NOT.DELETED()" || text == "!DELETED()";
}

bool ForConditionKeepsNone(std::string_view condition)
{
    const std::string text = Condensed(condition);
    return text == ".FALSE." || text == ".F.";
}

} // namespace tabwell::data::dbase
