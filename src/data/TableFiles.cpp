/*
 * Finds the files that belong to a table by scanning its folder, and tells whether two names mean
 * the same file. The table's extension picks one of two tests, and the scan keeps the entries with
 * the same stem whose extension passes it. Both tests compare with capitals, so extensions must go
 * through UpperAscii first. Folder errors are not raised: the list then holds what was found so
 * far.
 */
#include "data/TableFiles.h"

#include "platform/Strings.h"

#include <cctype>
#include <filesystem>

namespace tabwell::data {

namespace {

bool IsHex(char c)
{
    // isxdigit is undefined for negative values, which a plain char above 0x7F can be, hence the
    // cast.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// upper: the extension in capitals with its dot.
bool BelongsToParadox(const std::string& upper)
{
    if (upper == ".DB" || upper == ".MB" || upper == ".PX" || upper == ".VAL" || upper == ".TV" ||
        upper == ".FAM")
        return true;
    // .Xnn/.Ynn (nn hexadecimal) and .XGn/.YGn
    return upper.size() == 4 && (upper[1] == 'X' || upper[1] == 'Y') &&
           ((IsHex(upper[2]) && IsHex(upper[3])) || (upper[2] == 'G' && IsHex(upper[3])));
}

bool BelongsToDbase(const std::string& upper)
{
    return upper == ".DBF" || upper == ".DBT" || upper == ".FPT" || upper == ".MDX" || upper == ".NDX" ||
           upper == ".CDX";
}

} // namespace

std::vector<std::string> TableFiles(const std::string& tablePath)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files{tablePath};
    const fs::path table(tablePath);
    const std::string extension = platform::UpperAscii(table.extension().string());
    bool (*belongs)(const std::string&) = nullptr;
    if (extension == ".DB")
        belongs = BelongsToParadox;
    else if (extension == ".DBF")
        belongs = BelongsToDbase;
    else
        return files;
    const std::string stem = platform::UpperAscii(table.stem().string());
    const fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
    std::error_code ec;
    // A failed open or increment sets ec and ends the loop, so a folder that cannot be read yields
    // just the table's own name.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.filename() == table.filename() || platform::UpperAscii(p.stem().string()) != stem ||
            !belongs(platform::UpperAscii(p.extension().string())))
            continue;
        // Named as the table is, so a bare table name gives bare names.
        files.push_back((table.parent_path() / p.filename()).string());
    }
    return files;
}

bool SameTableFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    // Resolves links and different spellings of an existing file; it cannot succeed when neither
    // file exists, and then the paths decide.
    if (std::filesystem::equivalent(a, b, ec) && !ec)
        return true;
    // Purely textual, so "x/../a.db" equals "a.db" without touching the disk, while "A.db" and
    // "a.db" stay different.
    auto na = std::filesystem::absolute(a, ec).lexically_normal();
    auto nb = std::filesystem::absolute(b, ec).lexically_normal();
    return na == nb;
}

} // namespace tabwell::data
