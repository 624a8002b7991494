/*
 * Guards the delivery of events: notify catches what a receiver throws, and HandleCurrentException
 * sorts it by type and has QtMessageService show it.
 */
#include "platform/ui/TabwellApplication.h"

#include "platform/Error.h"
#include "platform/ui/QtMessageService.h"

#include <exception>

namespace tabwell::platform {

TabwellApplication::TabwellApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("Tabwell");
}

bool TabwellApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

void TabwellApplication::HandleCurrentException()
{
    try {
        // Raises the active exception again so the clauses below can tell its type; with none
        // active, this would end the program through std::terminate.
        throw;
    } catch (const Abort&) {
        // The user has been told already or has refused.
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException("Unknown error");
    }
}

void TabwellApplication::ShowException(const QString& text)
{
    QtMessageService::Instance().ShowApplicationError(text + ".");
}

} // namespace tabwell::platform
