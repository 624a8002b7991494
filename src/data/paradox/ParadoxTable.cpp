#include "data/paradox/ParadoxTable.h"

#include "data/paradox/ParadoxReader.h"
#include "platform/Error.h"
#include "platform/MappedFile.h"
#include "platform/Strings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace tabwell::data::paradox {

namespace {

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// ".Xnn" (single-field index, nn hexadecimal) or ".XGn" (composite or named index), any case.
bool IsSecondaryIndexExtension(const std::string &upperExtension)
{
    if (upperExtension.size() == 4 && upperExtension[1] == 'X' && upperExtension[2] == 'G')
        return IsHexDigit(upperExtension[3]);
    return upperExtension.size() == 4 && upperExtension[1] == 'X' && IsHexDigit(upperExtension[2]) &&
           IsHexDigit(upperExtension[3]);
}

std::vector<std::string> FindIndexFiles(const std::string &tablePath)
{
    namespace fs = std::filesystem;
    const fs::path table(tablePath);
    const fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
    const std::string stem = platform::UpperAscii(table.stem().string());
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path &p = it->path();
        if (platform::UpperAscii(p.stem().string()) != stem)
            continue;
        if (!IsSecondaryIndexExtension(platform::UpperAscii(p.extension().string())))
            continue;
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            found.push_back(p.string());
    }
    // Single-field indexes first, then the composite ones, each in the order of their numbers.
    std::sort(found.begin(), found.end(), [](const std::string &a, const std::string &b) {
        const std::string ea = platform::UpperAscii(fs::path(a).extension().string());
        const std::string eb = platform::UpperAscii(fs::path(b).extension().string());
        const bool ga = ea[2] == 'G';
        const bool gb = eb[2] == 'G';
        if (ga != gb)
            return gb;
        return ea < eb;
    });
    return found;
}

ByteView ViewOf(const platform::MappedFile &file) { return ByteView(file.Data(), file.Size(), file.Path()); }

// The mapped files come first, so they are in place before the reader over their bytes is built and are
// unmapped only after it is gone.
struct MappedParadoxFiles
{
    platform::MappedFile table;
    platform::MappedFile blob;
    std::vector<platform::MappedFile> indexes;
    ParadoxFiles views;

    explicit MappedParadoxFiles(const std::string &path)
    {
        table = platform::MappedFile(path);
        views.table = ViewOf(table);

        views.blobName = platform::MappedFile::FindCompanion(path, ".MB");
        if (views.blobName.empty()) {
            views.blobName =
                (std::filesystem::path(path).parent_path() / std::filesystem::path(path).stem()).string() +
                ".MB";
        } else {
            try {
                blob = platform::MappedFile(views.blobName);
                views.blob = ViewOf(blob);
            } catch (const IoError &) {
                // Unreadable counts as missing: only the blob fields that need it fail.
            }
        }

        for (const std::string &indexPath : FindIndexFiles(path)) {
            try {
                indexes.emplace_back(indexPath);
            } catch (const IoError &) {
                continue;
            }
        }
        for (const auto &index : indexes)
            views.indexes.push_back(ViewOf(index));
    }
};

class ParadoxTableFile : private MappedParadoxFiles, public ParadoxReader
{
public:
    ParadoxTableFile(const std::string &path, const OpenOptions &options)
        : MappedParadoxFiles(path), ParadoxReader(views, options)
    {
    }

    void CheckFiles() const override
    {
        table.CheckWhole();
        blob.CheckWhole();
        for (const auto &index : indexes)
            index.CheckWhole();
    }
};

} // namespace

std::unique_ptr<TableSource> OpenParadoxTable(const std::string &path, const OpenOptions &options)
{
    return std::make_unique<ParadoxTableFile>(path, options);
}

} // namespace tabwell::data::paradox
