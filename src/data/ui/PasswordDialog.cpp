/*
 * Runs a one-off modal password prompt and hands back the typed text. The constructor builds the
 * label, the masked edit and two buttons wired to accept and reject; Ask keeps the dialog on its
 * own stack, runs it and turns the outcome into an optional string.
 */
#include "data/ui/PasswordDialog.h"

#include "platform/ui/ScreenFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabwell::data::ui {

PasswordDialog::PasswordDialog(const QString& fileName, QWidget* parent) : QDialog(parent)
{
    setObjectName("FPassword");
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    LPrompt = new QLabel(QString::fromUtf8(kPrompt) + fileName, this);
    LPrompt->setObjectName("LPrompt");
    // A label left to detect its format could render a file name that looks like markup as rich
    // text.
    LPrompt->setTextFormat(Qt::PlainText);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName("EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setMinimumWidth(200);
    LPrompt->setBuddy(EditPassword);
    BtnOK = new QPushButton("OK", this);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton("Abbrechen", this);
    BtnCancel->setObjectName("BtnCancel");
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LPrompt);
    layout->addWidget(EditPassword);
    layout->addLayout(buttons);
    // The layout holds the dialog at its size hint, so a long file name widens it and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    EditPassword->setFocus();
}

void PasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::FitIntoScreen(*this);
}

std::optional<std::string> PasswordDialog::Ask(const QString& fileName, QWidget* parent)
{
    PasswordDialog dialog(fileName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // OK on an empty edit yields an empty string, which callers can tell from the nullopt of a
    // cancelled prompt.
    std::string password = dialog.EditPassword->text().toStdString();
    dialog.EditPassword->clear();
    return password;
}

} // namespace tabwell::data::ui
