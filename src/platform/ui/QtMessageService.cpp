#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace tabwell::platform {

namespace {

QMessageBox::StandardButton ToStandard(MessageButton button)
{
    switch (button) {
    case MessageButton::Ok:
        return QMessageBox::Ok;
    case MessageButton::Cancel:
        return QMessageBox::Cancel;
    case MessageButton::Yes:
        return QMessageBox::Yes;
    case MessageButton::No:
        return QMessageBox::No;
    case MessageButton::Abort:
        return QMessageBox::Abort;
    case MessageButton::Retry:
        return QMessageBox::Retry;
    case MessageButton::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// The window a box belongs to. A window that stays on top (the progress dialog of a run) would cover a box
// that is not its own, so while one is up the box goes over it; so does a box shown while another modal
// window is open. The active window alone is not enough: between two boxes there may be none.
QWidget* BoxParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* firstVisible = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
        if (!firstVisible)
            firstVisible = window;
    }
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return firstVisible;
}

// Shows a box modally over its window, on top and with the focus, and answers the button that closed it.
int RunBox(QMessageBox& box)
{
    if (QWidget* parent = box.parentWidget();
        parent && parent->window()->windowFlags() & Qt::WindowStaysOnTopHint)
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    // Once the box is up it is raised and asks for the focus, whatever the window system did with it.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    return box.exec();
}

// A modal box, closed only by one of its buttons.
int ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, BoxParent());
    box.setDefaultButton(defaultButton);
    return RunBox(box);
}

} // namespace

QtMessageService& QtMessageService::Instance()
{
    static QtMessageService service;
    return service;
}

bool QtMessageService::Record(ShownMessage::Kind kind, const QString& title, const QString& text)
{
    if (!m_answerInAdvance)
        return false;
    m_shown.append({kind, title, text});
    return true;
}

QList<ShownMessage> QtMessageService::TakeShown()
{
    QList<ShownMessage> shown;
    shown.swap(m_shown);
    return shown;
}

void QtMessageService::Error(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    if (!Record(ShownMessage::Kind::Error, "Error", message))
        ShowBox(QMessageBox::Critical, "Error", message, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessageService::Information(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    if (!Record(ShownMessage::Kind::Information, "Information", message))
        ShowBox(QMessageBox::Information, "Information", message, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessageService::Message(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    const QString title = QApplication::applicationName();
    if (!Record(ShownMessage::Kind::Message, title, message))
        ShowBox(QMessageBox::NoIcon, title, message, QMessageBox::Ok, QMessageBox::Ok);
}

MessageButton QtMessageService::Confirm(const std::string& text, const std::vector<MessageButton>& buttons)
{
    const QString message = QString::fromStdString(text);
    const MessageButton first = buttons.empty() ? MessageButton::Ok : buttons.front();
    if (Record(ShownMessage::Kind::Confirmation, "Confirm", message))
        return m_answers.isEmpty() ? first : m_answers.takeFirst();

    QMessageBox box(QMessageBox::Question, "Confirm", message, QMessageBox::NoButton, BoxParent());
    QList<QPair<QAbstractButton*, MessageButton>> added;
    for (MessageButton button : buttons)
        added.append({box.addButton(ToStandard(button)), button});
    if (added.isEmpty())
        added.append({box.addButton(QMessageBox::Ok), MessageButton::Ok});
    box.setDefaultButton(qobject_cast<QPushButton*>(added.front().first));
    RunBox(box);
    for (const auto& [widget, button] : added) {
        if (box.clickedButton() == widget)
            return button;
    }
    // Closed by Esc or the title bar: the escape button of the box, else the first one.
    for (MessageButton button : {MessageButton::Cancel, MessageButton::No}) {
        for (const auto& entry : added) {
            if (entry.second == button)
                return button;
        }
    }
    return first;
}

void QtMessageService::ShowApplicationError(const QString& text)
{
    if (!Record(ShownMessage::Kind::ApplicationError, "Tabwell", text))
        ShowBox(QMessageBox::Critical, "Tabwell", text, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace tabwell::platform
