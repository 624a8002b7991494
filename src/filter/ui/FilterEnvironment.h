#pragma once

#include <functional>
#include <string>

namespace tabwell::data {
class Table;
}

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::filter {

// Where the range filter dialog keeps its memory: the per-user data directory (the desktop program's
// AppDataLocation unless set, so tests point it at a temporary one).
std::string FilterMemoryDirectory();
void SetFilterMemoryDirectory(const std::string& directory);

// The message service the dialog speaks through: the desktop program's one unless set.
platform::MessageService& FilterMessages();
void SetFilterMessages(platform::MessageService* service);

// Whether the table may be refreshed, repositioned or given a new range now: a table component answers
// for itself; any other table may when it is open and neither edited nor in key entry. Tests replace the
// answer through SetCanRefreshTest.
bool CanRefresh(data::Table& table);
void SetCanRefreshTest(std::function<bool(data::Table&)> test);

} // namespace tabwell::filter
