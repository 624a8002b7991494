#pragma once

class QWidget;

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::data {
class Table;
}

namespace tabwell::data::ui {

// Lets a window open protected tables: whenever the engine asks for the password of a table that this table
// object opens, the password dialog asks the user over window. A wrong or empty password shows the engine's
// message and asks again; Abbrechen lets the open fail as any failed open does. The password is kept in
// memory only while the table is open (so a reopen or a re-read of the same table does not ask again) and
// is never stored anywhere else. Call it while the table is closed; window must outlive the table's use.
void PromptForPasswords(Table& table, QWidget* window, platform::MessageService& messages);

} // namespace tabwell::data::ui
