/*
 * Reads a table path from the environment; a variable set to nothing counts as unset, so callers
 * test only for an empty result.
 */
#include "BenchTables.h"

#include <cstdlib>

namespace tabwell::bench {

std::string TablePath(benchmark::State& state, const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value) {
        state.SkipWithError((std::string(variable) + " is not set (bench/run.sh sets it)").c_str());
        return {};
    }
    return value;
}

} // namespace tabwell::bench
