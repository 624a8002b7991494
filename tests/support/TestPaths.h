#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tabwell::test {

// Committed fixture tables of tests/fixtures.
inline std::filesystem::path FixturePath(const std::string& relative)
{
    return std::filesystem::path(TABWELL_FIXTURES_DIR) / relative;
}

// The shared corpus of real tables beside the checkout; empty when it is absent, so callers can skip.
std::filesystem::path CorpusDir();
// Every Paradox (.DB) and dBASE (.DBF) table below the corpus's paradox/ and dbase/ folders, any case,
// sorted.
std::vector<std::filesystem::path> CorpusTables(const std::filesystem::path& root);

// A fresh empty directory below the system's temporary directory, removed when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Lower-case hex of the bytes, two digits a byte.
std::string HexBytes(const std::string& bytes);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

} // namespace tabwell::test
