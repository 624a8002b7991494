/*
 * Decides whether a table may be changed and creates the writer for its format. WriteRefusal goes
 * through its checks in order and returns the first reason it meets; OpenTableWriter raises that
 * reason, or builds the writer when there is none.
 */
#include "data/TableWriter.h"

#include "data/dbase/DbaseWriter.h"
#include "data/paradox/ParadoxWriter.h"
#include "data/WriteMessages.h"
#include "platform/Error.h"
#include "platform/Strings.h"

#include <filesystem>
#include <unistd.h>

namespace tabwell::data {

namespace {

std::string Extension(const std::string& path)
{
    return platform::UpperAscii(std::filesystem::path(path).extension().string());
}

// Every extension but .DBF gets the Paradox writer, so callers must have ruled out other formats
// first, as WriteRefusal does.
std::unique_ptr<TableWriter> MakeWriter(const std::string& path, const TableSource& source)
{
    if (Extension(path) == ".DBF")
        return std::make_unique<dbase::DbaseWriter>(path, source);
    return std::make_unique<paradox::ParadoxWriter>(path, source);
}

} // namespace

std::string WriteRefusal(const std::string& path, const TableSource& source)
{
    // Every change replaces the files by a rename, which takes a folder the user may write.
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (::access(folder.c_str(), W_OK) != 0)
        return writemessages::ReadOnlyDirectory(name, folder.string());
    const std::string extension = Extension(path);
    std::string refusal;
    // Asked before the file's own access rights, so a reason tied to the format is reported ahead
    // of a plain read-only message.
    if (extension == ".DBF")
        refusal = dbase::DbaseWriter::Refusal(path, source);
    else if (extension == ".DB")
        refusal = paradox::ParadoxWriter::Refusal(path, source);
    else
        return writemessages::FormatNotWritten(name, writemessages::kFormatNotWritten);
    if (!refusal.empty())
        return refusal;
    if (::access(path.c_str(), W_OK) != 0)
        return writemessages::ReadOnlyFile(name);
    // What the writer itself finds in the file (a version or field it does not write, a damaged header).
    try {
        // The writer is dropped at once; only what its constructor raises counts. Exceptions not
        // derived from Error pass on to the caller.
        MakeWriter(path, source);
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

std::unique_ptr<TableWriter> OpenTableWriter(const std::string& path, const TableSource& source)
{
    const std::string refusal = WriteRefusal(path, source);
    if (!refusal.empty())
        throw EngineError(refusal);
    // Builds a second writer after the trial one, so the constructor can still raise if the file
    // changed in between.
    return MakeWriter(path, source);
}

} // namespace tabwell::data
