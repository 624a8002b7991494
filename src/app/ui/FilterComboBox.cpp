#include "app/ui/FilterComboBox.h"

#include "app/ui/FileListBox.h"

namespace tabwell::app {

FilterComboBox::FilterComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // Only the user's pick drives the file list; a position restored from the settings leaves its mask.
    connect(this, &QComboBox::activated, this, [this] {
        if (m_files && currentIndex() >= 0)
            m_files->SetMask(Mask());
    });
}

void FilterComboBox::SetFilter(const QString& filter)
{
    clear();
    const QStringList pieces = filter.split('|');
    for (int i = 0; i + 1 < pieces.size(); i += 2)
        addItem(pieces[i], pieces[i + 1]);
}

QString FilterComboBox::Mask() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

} // namespace tabwell::app
