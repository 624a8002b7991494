// An export set's file read the way File Open and the command line read it: every key of "Settings" and
// "TableFields" applied to a window without widgets. A set that cannot be applied raises the program's error;
// nothing else may escape. The directories and tables it names are looked up on the file system as they
// would be, and only read.
#include "app/ExportSetJob.h"
#include "FuzzFiles.h"
#include "platform/Error.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path =
        tabwell::fuzz::WriteScratchFile(tabwell::fuzz::ScratchFolder() / "FUZZ.EXP", input);
    try {
        tabwell::app::LoadExportSetForRun(path);
    } catch (const tabwell::Error&) {
    }
    return 0;
}
