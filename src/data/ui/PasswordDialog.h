#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tabwell::data::ui {

// Asks for the password of a protected table: caption "Kennwort", the table's file name, a masked edit, OK
// and Abbrechen. Made for one question and freed after it.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Kennwort";
    static constexpr const char* kPrompt = "Kennwort für ";

    explicit PasswordDialog(const QString& fileName, QWidget* parent = nullptr);

    // Shows the dialog modally over parent; the typed text on OK, nothing on Abbrechen or Esc.
    static std::optional<std::string> Ask(const QString& fileName, QWidget* parent);

    QLabel* LPrompt = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tabwell::data::ui
