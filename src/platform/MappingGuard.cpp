#include "platform/MappingGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace tabwell::platform {

namespace {

// Enough for every table, blob and index file a session keeps open at a time; a mapping beyond it is read
// into memory instead (see MappedFile).
constexpr size_t kSlots = 4096;
// A slot being filled: no address lies in it yet.
constexpr uintptr_t kClaimed = 1;

struct Slot
{
    std::atomic<uintptr_t> begin{0};
    std::atomic<size_t> length{0};
    std::atomic<bool> faulted{false};
};

Slot g_slots[kSlots];
std::atomic<size_t> g_slotsUsed{0}; // one past the highest slot ever claimed
std::atomic<uint64_t> g_faults{0};
uintptr_t g_pageSize = 4096;
struct sigaction g_previous
{
};
std::once_flag g_installed;

static_assert(std::atomic<uintptr_t>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "the fault handler reads the slots and must not take a lock");

void PassOn(int signal, siginfo_t* info, void* context)
{
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The default action: put it back and let the signal end the process as it would have without us.
    ::sigaction(SIGBUS, &g_previous, nullptr);
    ::raise(SIGBUS);
}

// Runs in the thread whose read met the page; uses only lock-free atomics and system calls.
void OnBusError(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    if (info != nullptr && info->si_code == BUS_ADRERR) {
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        const size_t used = g_slotsUsed.load(std::memory_order_acquire);
        for (size_t i = 0; i < used; ++i) {
            Slot& slot = g_slots[i];
            const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
            if (begin <= kClaimed)
                continue;
            const size_t length = slot.length.load(std::memory_order_relaxed);
            if (address < begin || address - begin >= length)
                continue;
            const uintptr_t page = address & ~(g_pageSize - 1);
            const uintptr_t end = (begin + length + g_pageSize - 1) & ~(g_pageSize - 1);
            // Zero pages from the faulting one to the mapping's end: the read in flight and every later one
            // find bytes, and the mark tells the owner they are not the file's.
            void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros == MAP_FAILED)
                break;
            slot.faulted.store(true, std::memory_order_release);
            g_faults.fetch_add(1, std::memory_order_acq_rel);
            errno = savedErrno;
            return;
        }
    }
    errno = savedErrno;
    PassOn(signal, info, context);
}

void Install()
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize > 0)
        g_pageSize = static_cast<uintptr_t>(pageSize);
    struct sigaction action
    {
    };
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    ::sigaction(SIGBUS, &action, &g_previous);
}

} // namespace

int MappingGuard::Register(const void* begin, size_t length)
{
    std::call_once(g_installed, Install);
    const auto address = reinterpret_cast<uintptr_t>(begin);
    for (size_t i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        uintptr_t expected = 0;
        if (!slot.begin.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel))
            continue;
        slot.length.store(length, std::memory_order_relaxed);
        slot.faulted.store(false, std::memory_order_relaxed);
        size_t used = g_slotsUsed.load(std::memory_order_relaxed);
        while (used < i + 1 && !g_slotsUsed.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
        }
        slot.begin.store(address, std::memory_order_release);
        return static_cast<int>(i);
    }
    return kNoSlot;
}

void MappingGuard::Unregister(int slot)
{
    if (slot < 0 || static_cast<size_t>(slot) >= kSlots)
        return;
    g_slots[slot].begin.store(0, std::memory_order_release);
}

bool MappingGuard::Faulted(int slot)
{
    if (slot < 0 || static_cast<size_t>(slot) >= kSlots)
        return false;
    return g_slots[slot].faulted.load(std::memory_order_acquire);
}

uint64_t MappingGuard::FaultCount()
{
    return g_faults.load(std::memory_order_acquire);
}

} // namespace tabwell::platform
