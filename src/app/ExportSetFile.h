#pragma once

#include <string>
#include <string_view>

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::app {

class ExportSetTarget;

// An export set: an INI file (by custom "*.EXP") with the sections "Settings" and "TableFields" that holds
// everything needed to repeat an export. The steps run against the main window through ExportSetTarget,
// so the desktop window, the command line and the tests share one order of keys and window operations.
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
    // leaves the file as it was.
    void Write(const ExportSetTarget& target) const;
    // Applies the set to the window in the order of opening: reset, description, source directory and
    // file, the refresh of the source selection, the set's name, the stored grid rows, the layout, the
    // destination, the index and the range. A missing file or key gives the key's default. A directory,
    // file or index name the window refuses stops the opening at that step; the error passes on and what
    // was applied before stays. A "Fields" count above the rows a grid can have is refused as it is read,
    // with a message naming the key and the file.
    void Apply(ExportSetTarget& target, const std::string& setName) const;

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

// File New: an empty set named "NONAME.EXP"; a table still selected in the source file list is opened
// again, the destination becomes the destination directory and no destination file stays selected.
void NewExportSet(ExportSetTarget& target);

// File Save once the chooser was closed with OK: writes the set to path and shows "Can not save " followed
// by the path as an error box when that fails. Whatever the outcome, the set takes the name setName.
// Answers whether the set was written whole.
bool SaveExportSet(ExportSetTarget& target, const std::string& path, const std::string& setName,
                   platform::MessageService& messages);

// File Open once the chooser was closed with OK. Has no message of its own: an error of the window passes
// on to the general error handler.
void OpenExportSet(ExportSetTarget& target, const std::string& path, const std::string& setName);

// "Can not save " followed by the path.
std::string CanNotSaveMessage(std::string_view path);

} // namespace tabwell::app
