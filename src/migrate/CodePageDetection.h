#pragma once

#include "data/TableSource.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tabwell::migrate {

// Where the code page a table is read in came from.
enum class CodePageSource
{
    Header,   // the table's header names a code page the engine knows
    Detected, // the header names none; the table's text told it
    Given,    // the user chose it (--codepage, an export set)
    Default,  // the header names none and the text did not tell: the reader's default (437)
};

// "header", "detected", "given", "default".
const char* CodePageSourceName(CodePageSource source);

struct CodePageDecision
{
    int codePage = 0;
    CodePageSource source = CodePageSource::Default;
};

// The raw text bytes of a table read in its default code page: field names, then the character fields and
// text memos of up to the first 10,000 records, values separated by line feeds, at most 1 MB. A memo that
// cannot be read ends the memos of the sample, not the sample.
std::string SampleTextBytes(data::TableSource& source);

// The code page of a sample of text bytes, or 0 when it cannot be told: the code page the detector names,
// when the engine has it, the sample gives enough to go by and the text decoded in it is plausible.
int DetectCodePage(std::string_view sample);

// Whether decoded text looks like text of one script: no control characters, nothing undecodable, and
// the characters beyond ASCII letters of one script or common punctuation. `evidence` receives the number
// of characters beyond ASCII.
bool PlausibleText(std::string_view utf8, size_t& evidence);

// A password provider that asks `ask` once and gives that answer from then on.
data::PasswordProvider AskOnce(data::PasswordProvider ask);

// Opens the table at path and decides its code page: a code page its header names wins unless `always` is
// set; otherwise `given` when not 0, the detected one, or the default. The source returned is open in
// that code page. The password provider of `options` is asked at most once.
std::unique_ptr<data::TableSource> OpenDecided(const std::string& path, data::OpenOptions options, int given,
                                               bool always, CodePageDecision& decision);

// An opener of table readers (for data::Table::SetSourceOpener) that decides the code page of a table whose
// header names none, as OpenDecided does; a code page in the options is taken as given. `inner` opens the
// files (OpenTableSource when empty).
std::function<std::unique_ptr<data::TableSource>(const std::string&, const data::OpenOptions&)>
DecidingOpener(
    std::function<std::unique_ptr<data::TableSource>(const std::string&, const data::OpenOptions&)> inner);

} // namespace tabwell::migrate
