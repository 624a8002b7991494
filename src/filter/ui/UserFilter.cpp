/*
 * Runs the range filter dialog on a table, turns its outcome into a result code, and can take a
 * range off again. UserFilter turns away a null, inactive or busy table, then clears the old range
 * through FilterOff before the dialog exists. The dialog is filled before it is shown, because
 * both the presets and the early exit depend on what filling found.
 */
#include "filter/ui/UserFilter.h"

#include "data/DataSource.h"
#include "data/Table.h"
#include "filter/ui/FilterEnvironment.h"
#include "filter/ui/TFFilterDlg.h"
#include "platform/MessageService.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

#include <memory>

namespace tabwell::filter {

void FilterOff(data::Table* table)
{
    if (!table)
        return;
    // Checked here as well as in UserFilter, since this function can be called on its own.
    if (!CanRefresh(*table)) {
        FilterMessages().Message(kFilterOffBusy);
        return;
    }
    table->CancelRange();
    table->Refresh();
    if (data::DataSource* master = table->MasterSource())
        table->SetMasterSource(master);
}

int16_t UserFilter(const std::string& caption, data::Table* table, const char* indexName,
                   bool indexSelectable, const char* fromText, const char* toText)
{
    if (!table)
        return kFilterNotConfirmed;
    if (!table->Active()) {
        FilterMessages().Message(kUserFilterInactive);
        return kFilterNotConfirmed;
    }
    if (!CanRefresh(*table)) {
        FilterMessages().Message(kUserFilterBusy);
        return kFilterNotConfirmed;
    }
    // The earlier range is gone from here on, even if the user cancels; this function does not put
    // it back.
    FilterOff(table);
    table->Refresh();

    auto dialog = std::make_unique<TFFilterDlg>();
    dialog->FilterTable = table;
    if (indexName)
        table->SetIndexName(indexName);
    dialog->setWindowTitle(QString::fromStdString(caption.empty() ? std::string("Datenbankfilter")
                                                                  : caption + " - Datenbankfilter"));
    dialog->FillDialog();
    if (dialog->EndedWhileFilling())
        return kFilterNotConfirmed;
    // Remembered texts win over the caller's presets, and a preset goes only into a box that
    // filling left empty.
    if (!dialog->Restored) {
        if (fromText && dialog->Von1->text().isEmpty())
            dialog->Von1->setText(QString::fromUtf8(fromText));
        if (toText && dialog->Bis1->text().isEmpty())
            dialog->Bis1->setText(QString::fromUtf8(toText));
    }
    if (!indexSelectable) {
        dialog->IndexCombo->setEnabled(false);
        QPalette palette = dialog->IndexCombo->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        dialog->IndexCombo->setPalette(palette);
    }
    const int result = dialog->ShowModal();
    return result == QDialog::Accepted ? kFilterConfirmed : kFilterNotConfirmed;
}

} // namespace tabwell::filter
