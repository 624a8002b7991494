#pragma once

#include <cstddef>
#include <cstdint>

namespace tabwell::platform {

// Keeps a read-only file mapping from killing the program when another program cuts the file short while
// it is mapped. Touching a page past the file's new end raises SIGBUS; the process-wide handler installed
// here puts zero pages over the rest of a registered mapping, marks it as faulted and lets the read go on.
// The owner of the mapping looks at the mark (and at the file's size) at its check points and raises the
// damaged-file error there. Faults outside registered mappings go to the handler that was there before.
class MappingGuard
{
public:
    static constexpr int kNoSlot = -1;

    // Registers [begin, begin + length); answers the slot, or kNoSlot when every slot is taken (the
    // caller then must not rely on a mapping of that file). Installs the handler at the first call.
    static int Register(const void* begin, size_t length);
    // Before the mapping goes away.
    static void Unregister(int slot);
    // Whether a read of the slot's mapping has met a page past the file's end.
    static bool Faulted(int slot);
    // Faults handled in the whole process so far; a reader compares it with the value it saw last, so
    // the look at its own files costs nothing while no file was cut short.
    static uint64_t FaultCount();
};

} // namespace tabwell::platform
