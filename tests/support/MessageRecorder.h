#pragma once

#include "platform/MessageService.h"

#include <deque>
#include <string>
#include <vector>

namespace tabwell::test {

// A message service that shows nothing: it keeps every box in order and answers confirmations from a queue
// filled in advance (the first offered button when the queue is empty).
class MessageRecorder : public platform::MessageService
{
public:
    enum class Kind
    {
        Error,
        Information,
        Message,
        Confirm,
    };
    struct Entry
    {
        Kind kind;
        std::string text;
        std::vector<platform::MessageButton> buttons; // Confirm only
    };

    void Error(const std::string& text) override;
    void Information(const std::string& text) override;
    void Message(const std::string& text) override;
    platform::MessageButton Confirm(const std::string& text,
                                    const std::vector<platform::MessageButton>& buttons) override;

    void AnswerNext(platform::MessageButton button) { m_answers.push_back(button); }

    const std::vector<Entry>& Entries() const { return m_entries; }
    // The texts of every box of one kind, in order.
    std::vector<std::string> Texts(Kind kind) const;
    std::vector<std::string> Errors() const { return Texts(Kind::Error); }
    void Clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
    std::deque<platform::MessageButton> m_answers;
};

} // namespace tabwell::test
