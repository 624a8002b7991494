#include "data/ui/TDataSource.h"

#include "data/ui/QVTTable.h"

namespace tabwell::data::ui {

TDataSource::TDataSource(QObject* owner, Table* dataSet) : QObject(owner), DataSource(owner)
{
    if (dataSet)
        SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    // Let go of the table while the form's other components still stand.
    QVTTable::TearDownScope scope;
    try {
        SetDataSet(nullptr);
    } catch (...) {
        // A detail that cannot post its record on the way out keeps nothing to post it to.
    }
}

} // namespace tabwell::data::ui
