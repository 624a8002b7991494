#pragma once

#include <functional>

namespace tabwell::platform {

// Every slot that starts an operation runs through here, so no exception leaves a slot: an Abort ends the
// operation silently, any other error is shown by the application's error handler and the program goes on.
void GuardedSlot(const std::function<void()>& operation);

} // namespace tabwell::platform
