#pragma once

#include "data/DataSource.h"

#include <QObject>

namespace tabwell::data::ui {

// A data source placed on a form: a component among the form's children, so the table component finds it
// when it looks for detail tables being edited.
class TDataSource : public QObject, public DataSource
{
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr, Table* dataSet = nullptr);
    ~TDataSource() override;
};

} // namespace tabwell::data::ui
