#pragma once

#include <QApplication>

namespace tabwell::platform {

// The application object with the program's general error handler: an error that reaches the event loop is
// shown as its text followed by "." in a box titled "Tabwell" with a stop icon, and the program goes on. An
// Abort passes without a word.
class TabwellApplication : public QApplication
{
    Q_OBJECT

public:
    TabwellApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Applies the error rules to the exception being handled; call only inside a catch block.
    static void HandleCurrentException();
    // The general error box for an error's text.
    static void ShowException(const QString& text);
};

} // namespace tabwell::platform
