#pragma once

#include <cstdint>

namespace tabwell::exporting {

// Where an export run reports. The calls of one run, in order:
//   RunStarted()                      - the run is about to read records (the dialog shows, the window is
//                                        disabled, the Cancel flag is cleared)
//   StartProgress(total)              - total is the table's record count, taken once
//   per record: ProcessMessages()     - the desktop dialog lets the event loop run here (at the first
//                                        record and then whenever its repaint interval has passed), which
//                                        delivers a Cancel click
//               Canceled()            - true stops the run before the record is handled
//               StepProgress(count)   - count records read so far, skipped ones included
//   RunEnded()                        - whatever the end; the output file is closed by then
// A sink never throws.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;

    virtual void RunStarted() {}
    virtual void StartProgress(int32_t total) = 0;
    virtual void ProcessMessages() {}
    virtual bool Canceled() const = 0;
    virtual void StepProgress(int32_t count) = 0;
    virtual void RunEnded() {}

    // The gauge position for count of total: 100 * count / total to the nearest integer, halves to even;
    // 0 while the table reports no records. The gauge leaves positions above 100 alone.
    static int GaugePosition(int32_t count, int32_t total);
};

// A sink that shows nothing and is never cancelled.
class NullProgressSink : public ProgressSink
{
public:
    void StartProgress(int32_t) override {}
    bool Canceled() const override { return false; }
    void StepProgress(int32_t) override {}
};

} // namespace tabwell::exporting
