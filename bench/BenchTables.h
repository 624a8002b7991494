#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace tabwell::bench {

// The path of a benchmark table from the environment variable, or empty (and the benchmark skipped with a
// message saying what to set).
std::string TablePath(benchmark::State& state, const char* variable);

} // namespace tabwell::bench
