/*
 * Translates an edit mask of the form "mask;flag;blank" into a Qt input mask. A first pass cuts
 * off the mask and finds the blank character, a second maps it character by character, escaping
 * literals that Qt would read as mask characters. With "." as date separator, "!99/99/00;1;_"
 * becomes "00.00.99;_"; the middle piece is not used.
 */
#include "components/EditMask.h"

#include <string_view>

namespace tabwell::components {

namespace {

// Characters that mean something in a Qt input mask and must be escaped to stand for themselves.
constexpr std::string_view kQtMaskCharacters = "AaNnXx90Dd#HhBb><!\\;[]{}";

void AppendLiteral(std::string& out, char c)
{
    if (kQtMaskCharacters.find(c) != std::string_view::npos)
        out += '\\';
    out += c;
}

} // namespace

std::string InputMaskFromEditMask(const std::string& editMask, char dateSeparator, char timeSeparator)
{
    // The mask runs to the first ";" that is not escaped; the third piece is the blank character.
    std::string mask;
    std::string rest;
    for (size_t i = 0; i < editMask.size(); ++i) {
        // The backslash stays with its character, so "\;" does not end the mask here and the
        // second pass still sees a literal.
        if (editMask[i] == '\\' && i + 1 < editMask.size()) {
            mask += editMask.substr(i, 2);
            ++i;
        } else if (editMask[i] == ';') {
            rest = editMask.substr(i + 1);
            break;
        } else {
            mask += editMask[i];
        }
    }
    if (mask.empty())
        return {};
    char blank = '_'; // the edit mask's own default
    if (const size_t semicolon = rest.find(';');
        semicolon != std::string::npos && semicolon + 1 < rest.size())
        blank = rest[semicolon + 1];

    std::string out;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        switch (c) {
        case 'L':
            out += 'A';
            break;
        case 'l':
            out += 'a';
            break;
        case 'A':
            out += 'N';
            break;
        case 'a':
            out += 'n';
            break;
        case 'C':
            out += 'X';
            break;
        case 'c':
            out += 'x';
            break;
        // The two digits trade places: here 0 demands a digit and 9 allows one, while in Qt 9
        // demands it and 0 allows it.
        case '0':
            out += '9';
            break;
        case '9':
            out += '0';
            break;
        case '#':
            out += '#';
            break;
        case '>':
            out += '>';
            break;
        // "<>" ends case conversion, which Qt writes as "!". Both characters are consumed, or the
        // ">" would switch to upper case.
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == '>') {
                out += '!';
                ++i;
            } else {
                out += '<';
            }
            break;
        case '!':
            break;
        // A backslash at the very end has nothing to escape and is dropped.
        case '\\':
            if (i + 1 < mask.size())
                AppendLiteral(out, mask[++i]);
            break;
        case ':':
            AppendLiteral(out, timeSeparator);
            break;
        case '/':
            AppendLiteral(out, dateSeparator);
            break;
        case '_':
            out += ' ';
            break;
        default:
            AppendLiteral(out, c);
            break;
        }
    }
    // A mask such as "!" leaves nothing, and the result must then be empty instead of a bare ";_".
    if (out.empty())
        return {};
    out += ';';
    out += blank;
    return out;
}

} // namespace tabwell::components
