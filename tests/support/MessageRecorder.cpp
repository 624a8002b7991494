/*
 * Stores each message box call as an entry in m_entries and returns at once, so a test can check
 * afterwards what would have been shown.
 */
#include "support/MessageRecorder.h"

namespace tabwell::test {

void MessageRecorder::Error(const std::string& text)
{
    m_entries.push_back({Kind::Error, text, {}});
}

void MessageRecorder::Information(const std::string& text)
{
    m_entries.push_back({Kind::Information, text, {}});
}

void MessageRecorder::Message(const std::string& text)
{
    m_entries.push_back({Kind::Message, text, {}});
}

platform::MessageButton MessageRecorder::Confirm(const std::string& text,
                                                 const std::vector<platform::MessageButton>& buttons)
{
    m_entries.push_back({Kind::Confirm, text, buttons});
    // Queued answers go out first in, first out, one a call, even if the button is not among those
    // offered. Clear drops only the entries, so unused answers stay for later calls.
    if (!m_answers.empty()) {
        platform::MessageButton answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    return buttons.empty() ? platform::MessageButton::Ok : buttons.front();
}

std::vector<std::string> MessageRecorder::Texts(Kind kind) const
{
    std::vector<std::string> texts;
    for (const auto& e : m_entries) {
        if (e.kind == kind)
            texts.push_back(e.text);
    }
    return texts;
}

} // namespace tabwell::test
