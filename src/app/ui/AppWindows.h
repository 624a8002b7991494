#pragma once

#include "app/ui/StartOptions.h"

#include <memory>

namespace tabwell::exporting {
class TFStatus;
}

namespace tabwell::app {

class TFFileSelect;
class TFInfo;
class TMainForm;

// The windows of the program, each created once at start-up and kept until the end.
class AppWindows
{
public:
    explicit AppWindows(const StartOptions& options);
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    TMainForm& MainForm() const { return *m_mainForm; }
    TFFileSelect& FFileSelect() const { return *m_fileSelect; }
    exporting::TFStatus& FStatus() const { return *m_status; }
    TFInfo& FInfo() const { return *m_info; }

private:
    std::unique_ptr<TFFileSelect> m_fileSelect;
    std::unique_ptr<exporting::TFStatus> m_status;
    std::unique_ptr<TFInfo> m_info;
    std::unique_ptr<TMainForm> m_mainForm;
};

} // namespace tabwell::app
