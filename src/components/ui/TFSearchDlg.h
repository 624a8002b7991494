#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tabwell::data {
class Table;
}

namespace tabwell::components::ui {

class TIndexCombo;

// The search mask "Suchen": the indexes of a table with a visible field, the first one or two key fields of
// the active index, and on OK a move to the first record whose key is equal to or after the values typed.
// Made for one search by the search bar and freed after it. The constructor ends with a silent abort when
// the active index has no usable key field.
class TFSearchDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFSearchDlg(data::Table* owner, QWidget* parent = nullptr);

    data::Table* SearchTable = nullptr;
    int16_t KeyField1 = 0;
    int16_t KeyField2 = 0;
    TIndexCombo* BarChooser = nullptr;

    // Returns whether the active index has a usable key field.
    bool FillKeyFields();
    void IndexComboChange();
    void OKBtnClick();

    // How the search bar shows the dialog; exec() unless a test acts for the user. Returns the result.
    using ModalRunner = std::function<int(TFSearchDlg&)>;
    static void SetModalRunner(ModalRunner runner);
    int ShowModal();

    QLabel* LabelIndex = nullptr;
    QComboBox* IndexCombo = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* MaskEdit2 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    static constexpr const char* kNoUsableField = "Index verfügt nicht über freigegebene Felder.";

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tabwell::components::ui
