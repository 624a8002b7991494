/*
 * Draws the progress line of an export and turns Ctrl-C into a cancel request. The constructor
 * clears the flag and installs the handler, Canceled reads the flag, and the destructor puts the
 * previous handler back. The flag is shared by the whole process, so a new object also clears an
 * earlier interrupt.
 */
#include "cli/TerminalProgress.h"

#include <cstdio>

namespace tabwell::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

} // namespace

TerminalProgress::TerminalProgress(bool show) : m_show(show)
{
    g_interrupted = 0;
    m_previousHandler = std::signal(SIGINT, OnInterrupt);
}

TerminalProgress::~TerminalProgress()
{
    // SIG_ERR is what signal returns on failure, not a handler that can be installed, so the
    // default action takes its place.
    std::signal(SIGINT, m_previousHandler == SIG_ERR ? SIG_DFL : m_previousHandler);
}

void TerminalProgress::StartProgress(int32_t total)
{
    m_total = total;
    m_last = std::chrono::steady_clock::now();
    if (m_show)
        Draw(0);
}

bool TerminalProgress::Canceled() const
{
    return g_interrupted != 0;
}

void TerminalProgress::StepProgress(int32_t count)
{
    // The clock is read every 4096 records only, so the progress costs nothing per record.
    if (!m_show || (count & 4095) != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < kRedrawInterval)
        return;
    m_last = now;
    Draw(count);
}

// Does not look at m_show; the callers do. Setting m_drawn tells RunEnded there is a line to
// erase.
void TerminalProgress::Draw(int32_t count)
{
    std::fprintf(stderr, "\rtabwell-export: record %d of %d (%d%%)\x1b[K", count, m_total,
                 GaugePosition(count, m_total));
    std::fflush(stderr);
    m_drawn = true;
}

void TerminalProgress::RunEnded()
{
    if (m_drawn) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        m_drawn = false;
    }
}

} // namespace tabwell::cli
