#include "components/ListIniFile.h"

#include "platform/Strings.h"

namespace tabwell::components {

std::string ListIniFileName(const std::string& directory, const std::string& programFile)
{
    const size_t slash = programFile.find_last_of('/');
    std::string name = slash == std::string::npos ? programFile : programFile.substr(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    // A path never cut: a longer one is ordinary here.
    return platform::AddPathSeparator(directory, std::string::npos) + name + ".INI";
}

} // namespace tabwell::components
