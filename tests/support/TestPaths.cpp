/*
 * Finds the corpus and its tables, and gives tests scratch directories and whole-file byte access.
 * CorpusDir reports a missing corpus as an empty path, which callers must check before passing it
 * to CorpusTables. The file helpers and TempDir's constructor throw on failure, so a test stops
 * there.
 */
#include "support/TestPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tabwell::test {

std::filesystem::path CorpusDir()
{
    std::filesystem::path dir = TABWELL_CORPUS_DIR;
    // The environment variable, when set, replaces the compiled-in path.
    if (const char* env = std::getenv("TABWELL_CORPUS_DIR"))
        dir = env;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return {};
    return dir;
}

std::vector<std::filesystem::path> CorpusTables(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> tables;
    for (const char* family : {"paradox", "dbase"}) {
        // This constructor throws if the family folder does not exist, so root needs both.
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / family)) {
            std::string ext = e.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::toupper(c); });
            if (e.is_regular_file() && (ext == ".DB" || ext == ".DBF"))
                tables.push_back(e.path());
        }
    }
    // Directory iteration order is unspecified; sorting makes runs repeatable.
    std::sort(tables.begin(), tables.end());
    return tables;
}

std::string HexBytes(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        // High digit first: 0xAF gives "af".
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

TempDir::TempDir()
{
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("tabwell-test-" + std::to_string(rd()));
        std::error_code ec;
        // False also when the directory already exists, so a taken name leads to another draw. The
        // object therefore owns only a directory it created, which matters because the destructor
        // deletes the whole tree.
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing a filesystem_error, which would end
    // the program if it left a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace tabwell::test
