#include "filter/ui/FilterEnvironment.h"

#include "data/Table.h"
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

void SetFilterMessages(platform::MessageService* service)
{
    Messages() = service;
}

bool CanRefresh(data::Table& table)
{
    if (RefreshTest())
        return RefreshTest()(table);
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
