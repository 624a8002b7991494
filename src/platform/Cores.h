#pragma once

namespace tabwell::platform {

// The cores this process may run on (its CPU affinity, so a program started under taskset counts only the
// cores it was given); at least 1.
int UsableCores();

} // namespace tabwell::platform
