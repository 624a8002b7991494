#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tabwell::data {
class Field;
class Table;
} // namespace tabwell::data

namespace tabwell::filter {

// The range filter dialog: an index of the table and From/To texts for its first one or two usable key
// fields. Made for one call of UserFilter and freed after it.
class TFFilterDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFFilterDlg(QWidget* parent = nullptr);

    data::Table* FilterTable = nullptr;
    bool Restored = false;
    int16_t FirstKeyIndex = 0;
    int16_t SecondKeyIndex = 0;

    void FillDialog();
    void FillIndexList();
    void RemoveUnusableIndexes(std::vector<std::string>& names);
    void LoadKeyFields();
    void IndexComboChange();
    void OKBtnClick();

    // The key under which the dialog's texts are remembered: table name, caption and index.
    std::string MemoryKey() const;
    // True when filling found no usable key field: the dialog was ended with Cancel (or is never shown).
    bool EndedWhileFilling() const { return m_ended; }

    // How UserFilter shows the dialog; exec() unless a test answers for the user. Returns the dialog result.
    using ModalRunner = std::function<int(TFFilterDlg&)>;
    static void SetModalRunner(ModalRunner runner);
    int ShowModal();

    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* IndexLabel = nullptr;
    QComboBox* IndexCombo = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Von1Label = nullptr;
    QLabel* Von2Label = nullptr;
    QLineEdit* Von1 = nullptr;
    QLineEdit* Von2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Bis1Label = nullptr;
    QLabel* Bis2Label = nullptr;
    QLineEdit* Bis1 = nullptr;
    QLineEdit* Bis2 = nullptr;
    QLabel* DescLabel = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    static constexpr const char* kDescending = "Absteigender Index!";
    static constexpr const char* kNoUsableField = "Index verfügt nicht über freigegebene Felder.";

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool CurrentIndexDescending() const;
    void ReassignMasterSource();

    bool m_ended = false;
};

} // namespace tabwell::filter
