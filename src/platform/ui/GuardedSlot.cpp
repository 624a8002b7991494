/*
 * Catches whatever the operation throws and passes it, still active, to the application's handler.
 */
#include "platform/ui/GuardedSlot.h"

#include "platform/ui/TabwellApplication.h"

namespace tabwell::platform {

void GuardedSlot(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (...) {
        TabwellApplication::HandleCurrentException();
    }
}

} // namespace tabwell::platform
