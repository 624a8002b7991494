#pragma once

#include "platform/MessageService.h"

#include <string>
#include <vector>

namespace tabwell::cli {

// The command line shows no boxes: it keeps their texts for its one-line report. Nothing asks for a
// confirmation on this path; should something ask, the answer is the safe one (the last button offered,
// No or Cancel where the program offers them).
class CollectedMessages : public platform::MessageService
{
public:
    void Error(const std::string& text) override { m_texts.push_back(text); }
    void Information(const std::string& text) override { m_texts.push_back(text); }
    void Message(const std::string& text) override { m_texts.push_back(text); }
    platform::MessageButton Confirm(const std::string& text,
                                    const std::vector<platform::MessageButton>& buttons) override
    {
        m_texts.push_back(text);
        return buttons.empty() ? platform::MessageButton::Cancel : buttons.back();
    }
    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    std::vector<std::string> m_texts;
};

} // namespace tabwell::cli
