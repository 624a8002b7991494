/*
 * Supplies the filter dialog with its memory directory, its message service and the refresh test,
 * each with a replacement that a setter can put in. The replacements live in function-local
 * statics shared by the whole program; an empty directory, a null service or an empty function
 * restores the default.
 */
#include "filter/ui/FilterEnvironment.h"

#include "data/Table.h"
#include "data/ui/QVTTable.h"
#include "platform/ui/QtMessageService.h"

#include <QStandardPaths>

namespace tabwell::filter {

namespace {

std::string& MemoryDirectory()
{
    static std::string directory;
    return directory;
}

platform::MessageService*& Messages()
{
    static platform::MessageService* service = nullptr;
    return service;
}

std::function<bool(data::Table&)>& RefreshTest()
{
    static std::function<bool(data::Table&)> test;
    return test;
}

} // namespace

std::string FilterMemoryDirectory()
{
    if (!MemoryDirectory().empty())
        return MemoryDirectory();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

void SetFilterMemoryDirectory(const std::string& directory)
{
    MemoryDirectory() = directory;
}

platform::MessageService& FilterMessages()
{
    if (Messages())
        return *Messages();
    return platform::QtMessageService::Instance();
}

// Only the pointer is kept, so the service must outlive its use here; pass null before destroying
// it.
void SetFilterMessages(platform::MessageService* service)
{
    Messages() = service;
}

bool CanRefresh(data::Table& table)
{
    // A test that has been set decides alone, even for a closed table.
    if (RefreshTest())
        return RefreshTest()(table);
    // The table component knows best: it also refuses while its record is being edited elsewhere.
    if (const auto* component = dynamic_cast<const data::ui::QVTTable*>(&table))
        return component->CanRefresh();
    if (!table.Active())
        return false;
    const data::DataSetState state = table.State();
    return state != data::DataSetState::Edit && state != data::DataSetState::Insert &&
           state != data::DataSetState::SetKey;
}

void SetCanRefreshTest(std::function<bool(data::Table&)> test)
{
    RefreshTest() = std::move(test);
}

} // namespace tabwell::filter
