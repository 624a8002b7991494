#include "data/dbase/DbaseKeyExpression.h"

#include "platform/Strings.h"

#include <cctype>
#include <string>

namespace tabwell::data::dbase {

namespace {

class Parser
{
public:
    Parser(std::string_view text, const std::vector<FieldDef>& fields) : m_text(text), m_fields(fields) {}

    bool Parse(KeyExpression& out)
    {
        for (;;) {
            Piece piece;
            if (!ParsePiece(piece))
                return false;
            out.fields.push_back(piece.field);
            out.caseInsensitive = out.caseInsensitive || piece.upper;
            SkipBlanks();
            if (AtEnd())
                break;
            if (m_text[m_pos] != '+')
                return false;
            ++m_pos;
            if (piece.trimmed)
                return false; // TRIM(A)+B orders differently from A, B
        }
        return !out.fields.empty();
    }

private:
    struct Piece
    {
        int field = -1;
        bool upper = false;
        bool trimmed = false;
    };

    bool AtEnd() const { return m_pos >= m_text.size(); }
    void SkipBlanks()
    {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    std::string Word()
    {
        SkipBlanks();
        size_t start = m_pos;
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_' ||
                            static_cast<unsigned char>(m_text[m_pos]) >= 0x80))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }
    bool Expect(char c)
    {
        SkipBlanks();
        if (AtEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    bool Peek(char c)
    {
        SkipBlanks();
        return !AtEnd() && m_text[m_pos] == c;
    }
    int FieldIndex(const std::string& name) const
    {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (platform::EqualsIgnoreAsciiCase(m_fields[i].name, name))
                return static_cast<int>(i);
        }
        return -1;
    }
    // Numeric arguments of STR(field, length, decimals): digits only.
    bool SkipNumberArguments()
    {
        while (Peek(',')) {
            ++m_pos;
            SkipBlanks();
            size_t start = m_pos;
            while (!AtEnd() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])))
                ++m_pos;
            if (m_pos == start)
                return false;
        }
        return true;
    }

    bool ParsePiece(Piece& piece)
    {
        std::string word = Word();
        if (word.empty())
            return false;
        if (!Peek('(')) {
            piece.field = FieldIndex(word);
            return piece.field >= 0;
        }
        ++m_pos;
        std::string function = platform::UpperAscii(word);
        if (function == "UPPER") {
            if (!ParsePiece(piece))
                return false;
            piece.upper = true;
        } else if (function == "TRIM" || function == "RTRIM") {
            // Values lose their trailing blanks anyway; only a following piece would move.
            if (!ParsePiece(piece))
                return false;
            piece.trimmed = true;
        } else if (function == "STR") {
            piece.field = FieldIndex(Word());
            if (piece.field < 0 || !SkipNumberArguments())
                return false;
            char type = m_fields[static_cast<size_t>(piece.field)].typeChar;
            if (type != 'N' && type != 'F')
                return false;
        } else if (function == "DTOS") {
            piece.field = FieldIndex(Word());
            if (piece.field < 0 || m_fields[static_cast<size_t>(piece.field)].typeChar != 'D')
                return false;
        } else {
            return false;
        }
        return Expect(')');
    }

    std::string_view m_text;
    const std::vector<FieldDef>& m_fields;
    size_t m_pos = 0;
};

} // namespace

KeyExpression ParseKeyExpression(std::string_view expression, const std::vector<FieldDef>& fields)
{
    KeyExpression result;
    Parser parser(expression, fields);
    if (!parser.Parse(result)) {
        result.fields.clear();
        result.caseInsensitive = false;
        result.computable = false;
        return result;
    }
    result.computable = true;
    return result;
}

} // namespace tabwell::data::dbase
