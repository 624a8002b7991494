#pragma once

#include "platform/MessageService.h"

#include <QList>
#include <QString>

namespace tabwell::platform {

// One box as the service was asked to show it.
struct ShownMessage
{
    enum class Kind
    {
        Error,
        Information,
        Message,
        Confirmation,
        ApplicationError,
    };
    Kind kind;
    QString title;
    QString text;
};

// The message service of the desktop program: modal QMessageBoxes. Its seam lets a test answer in
// advance: once SetAnswerInAdvance(true) is on, no box is shown; every box is recorded and a confirmation
// takes the next queued answer (the box's first button when none is queued).
class QtMessageService : public MessageService
{
public:
    static QtMessageService& Instance();

    void Error(const std::string& text) override;
    void Information(const std::string& text) override;
    void Message(const std::string& text) override;
    MessageButton Confirm(const std::string& text, const std::vector<MessageButton>& buttons) override;

    // The application's general error box: titled "Tabwell", stop icon, one OK button.
    void ShowApplicationError(const QString& text);

    void SetAnswerInAdvance(bool on) { m_answerInAdvance = on; }
    bool AnswerInAdvance() const { return m_answerInAdvance; }
    void QueueAnswer(MessageButton answer) { m_answers.append(answer); }
    const QList<ShownMessage>& Shown() const { return m_shown; }
    QList<ShownMessage> TakeShown();

private:
    QtMessageService() = default;
    // Records the box; true when a test answers it, so it must not be shown.
    bool Record(ShownMessage::Kind kind, const QString& title, const QString& text);

    bool m_answerInAdvance = false;
    QList<MessageButton> m_answers;
    QList<ShownMessage> m_shown;
};

} // namespace tabwell::platform
