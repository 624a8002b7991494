#include "data/ui/TablePasswordPrompt.h"

#include "data/Table.h"
#include "data/TableSource.h"
#include "data/ui/PasswordDialog.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/MessageService.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace tabwell::data::ui {

namespace {

// The password of the table that is open now, and the file it opens.
struct KeptPassword
{
    QPointer<QWidget> window;
    platform::MessageService* messages = nullptr;
    bool kept = false;
    std::string path;
    std::string password;

    ~KeptPassword() { Forget(); }

    void Forget()
    {
        std::fill(password.begin(), password.end(), '\0');
        password.clear();
        path.clear();
        kept = false;
    }
};

// Once the handler that closed the table has run, the password goes unless the table is open on its file
// again: a window closes a table and opens it again within one handler to reopen it under another index.
void ForgetUnlessOpen(const std::shared_ptr<KeptPassword>& state, Table& table)
{
    if (!state->window)
        return;
    std::weak_ptr<KeptPassword> weak = state;
    QTimer::singleShot(0, state->window.data(), [weak, &table] {
        auto kept = weak.lock();
        if (kept && kept->kept && !(table.Active() && table.FilePath() == kept->path))
            kept->Forget();
    });
}

std::unique_ptr<TableSource> OpenAsking(const std::shared_ptr<KeptPassword>& state, const std::string& path,
                                        const OpenOptions& options)
{
    for (;;) {
        bool answered = false;
        std::string askedFor;
        std::string typed;
        OpenOptions asking = options;
        asking.passwords = [&](const std::string& table) -> std::optional<std::string> {
            askedFor = table;
            if (state->kept && state->path == path)
                return state->password;
            std::optional<std::string> password =
                PasswordDialog::Ask(QFileInfo(QString::fromStdString(table)).fileName(), state->window);
            if (password) {
                answered = true;
                typed = *password;
            }
            return password;
        };
        try {
            std::unique_ptr<TableSource> source = OpenTableSource(path, asking);
            if (answered) {
                state->Forget();
                state->kept = true;
                state->path = path;
                state->password = typed;
            }
            std::fill(typed.begin(), typed.end(), '\0');
            return source;
        } catch (const EngineError& e) {
            std::fill(typed.begin(), typed.end(), '\0');
            const std::string text = e.what();
            const bool refused =
                !askedFor.empty() && (text == platform::messages::WrongPassword(askedFor) ||
                                      text == platform::messages::PasswordRequired(askedFor));
            // Abbrechen, or a failure that is not about the password: the open fails as it would.
            if (!refused || (!answered && !state->kept))
                throw;
            const bool fromUser = answered;
            state->Forget();
            if (fromUser && state->messages)
                state->messages->Error(text);
        }
    }
}

} // namespace

void PromptForPasswords(Table& table, QWidget* window, platform::MessageService& messages)
{
    auto state = std::make_shared<KeptPassword>();
    state->window = window;
    state->messages = &messages;
    table.SetSourceOpener([state, &table](const std::string& path, const OpenOptions& options) {
        ForgetUnlessOpen(state, table);
        return OpenAsking(state, path, options);
    });
    TableEvent previous = table.Events().afterClose;
    table.Events().afterClose = [state, previous](Table& closed) {
        ForgetUnlessOpen(state, closed);
        if (previous)
            previous(closed);
    };
}

} // namespace tabwell::data::ui
