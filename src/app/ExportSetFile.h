#pragma once

#include "app/ExportChoices.h"

#include <string>
#include <string_view>

namespace tabwell::app {

// An export set: an INI file (by custom "*.EXP") with the sections "Settings" and "TableFields" that holds
// everything needed to repeat an export. The desktop window, the command line and the tests read and write
// it through ExportChoices.
class ExportSetFile
{
public:
    static constexpr const char* kNoName = "NONAME.EXP";
    static constexpr const char* kMask = "*.EXP";

    explicit ExportSetFile(std::string path);

    const std::string& Path() const { return m_path; }

    // Writes the set: "Description", "Sourcepath", "FileName"; section "TableFields" deleted and one group
    // of four keys written per grid row with a field name; "Fields" with their count; then the layout,
    // destination, index and range keys. The keys go into the text in memory and the file is replaced
    // once at the end; a failure (a Size cell that is no integer, a file the system refuses) raises and
    // leaves the file as it was. The source directory and file, the layout and destination are written as
    // given; the chooser's directory is not part of a set.
    void Write(const ExportChoices& choices) const;
    // The stored set; a missing file or key gives the key's default. The stored rows (1 to "Fields") are
    // read into the grid, each missing row key with its default ("?" for a name or type, 0 for a size).
    // Stored bounds make the range active whatever "RangeActive" says.
    ExportChoices Read() const;
    // Refuses a "Fields" count above the rows a grid can have, with a message naming the key and the file:
    // opening a set calls it once the source is chosen and before the table is opened.
    void CheckFieldCount(const ExportChoices& choices) const;

    // The path of a set chosen in the chooser: its directory, a separator unless it ends in one, the name.
    // No extension is added.
    static std::string PathFor(std::string_view directory, std::string_view name);
    // The chooser's OK rule for the text of its name edit: no "*", not empty, not exactly "NONAME.EXP".
    static bool AcceptsName(std::string_view name);
    // Whether a file name stands for an export set: it ends in ".EXP" in any case.
    static bool IsExportSetPath(std::string_view path);
    // Whether a file's text starts as an export set's does, whatever its name: blank and comment lines
    // aside, its first line is the section "Settings" (in any case). False for a file that cannot be read.
    static bool StartsLikeExportSet(const std::string& path);

private:
    std::string m_path;
};

// "Can not save " followed by the path.
std::string CanNotSaveMessage(std::string_view path);

} // namespace tabwell::app
