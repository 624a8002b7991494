#include "app/ui/AppWindows.h"

#include "app/ui/TFFileSelect.h"
#include "app/ui/TFInfo.h"
#include "app/ui/TMainForm.h"
#include "export/ui/TFStatus.h"
#include "platform/ui/QtMessageService.h"

namespace tabwell::app {

AppWindows::AppWindows(const StartOptions& options)
{
    platform::MessageService& messages = platform::QtMessageService::Instance();
    // The dialogs are top-level windows of their own, centred on the screen; the main window uses them.
    m_fileSelect = std::make_unique<TFFileSelect>();
    m_status = std::make_unique<exporting::TFStatus>(messages);
    m_info = std::make_unique<TFInfo>();
    m_mainForm = std::make_unique<TMainForm>(options, *m_fileSelect, *m_status, *m_info, messages);
    m_status->SetRunWindow(m_mainForm.get());
}

// The main window goes first: it refers to the dialogs.
AppWindows::~AppWindows()
{
    m_mainForm.reset();
    m_info.reset();
    m_status.reset();
    m_fileSelect.reset();
}

} // namespace tabwell::app
