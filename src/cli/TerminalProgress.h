#pragma once

#include "export/ProgressSink.h"

#include <chrono>
#include <csignal>

namespace tabwell::cli {

// Progress of an export on standard error: one line, rewritten in place a few times a second, erased at the
// end. Shown only when standard error is a terminal. An interrupt (Ctrl-C) cancels the run before the next
// record, so the destination is closed properly with the records written so far.
class TerminalProgress : public exporting::ProgressSink
{
public:
    explicit TerminalProgress(bool show);
    ~TerminalProgress() override;

    void StartProgress(int32_t total) override;
    bool Canceled() const override;
    void StepProgress(int32_t count) override;
    void RunEnded() override;

    bool Interrupted() const { return Canceled(); }

private:
    void Draw(int32_t count);

    bool m_show;
    bool m_drawn = false;
    int32_t m_total = 0;
    std::chrono::steady_clock::time_point m_last;
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace tabwell::cli
