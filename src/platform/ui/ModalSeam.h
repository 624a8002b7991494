#pragma once

#include "platform/ui/ScreenFit.h"

#include <functional>
#include <utility>

namespace tabwell::platform {

// How a dialog of type Dialog is run modally: its own modal loop, unless a test has put in a runner that
// drives the shown dialog and answers its result, so that no test ever waits in a modal loop.
template <class Dialog>
class ModalSeam
{
public:
    using Runner = std::function<int(Dialog&)>;

    static void Set(Runner runner) { Current() = std::move(runner); }

    // The runner's result when one is set, else what `exec` (the dialog's modal loop) returns.
    template <class Exec>
    static int Run(Dialog& dialog, Exec&& exec)
    {
        return Current() ? Current()(dialog) : std::forward<Exec>(exec)();
    }

    // The same for a dialog that opens sized to its contents in the middle of the primary screen.
    static int RunCentred(Dialog& dialog)
    {
        return Run(dialog, [&dialog] {
            CentreOnPrimaryScreen(dialog);
            return dialog.exec();
        });
    }

private:
    static Runner& Current()
    {
        static Runner runner;
        return runner;
    }
};

} // namespace tabwell::platform
