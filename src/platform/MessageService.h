#pragma once

#include <string>
#include <vector>

namespace tabwell::platform {

// The buttons a message box can offer; a confirmation names the ones it shows, in their order.
enum class MessageButton
{
    Ok,
    Cancel,
    Yes,
    No,
    Abort,
    Retry,
    Ignore,
};

// Every message box of the program goes through one of these. The desktop program shows modal boxes (the
// call returns once the box is closed); tests record the texts and answer confirmations in advance; the
// command line collects the texts for its one-line report. The core never shows anything itself.
class MessageService
{
public:
    virtual ~MessageService() = default;

    // An error box with a stop icon and one OK button.
    virtual void Error(const std::string& text) = 0;
    // An information box with one OK button.
    virtual void Information(const std::string& text) = 0;
    // A plain box without an icon and with one OK button.
    virtual void Message(const std::string& text) = 0;
    // A question with the given buttons, in the order shown; answers the button that closed the box.
    virtual MessageButton Confirm(const std::string& text, const std::vector<MessageButton>& buttons) = 0;
};

} // namespace tabwell::platform
