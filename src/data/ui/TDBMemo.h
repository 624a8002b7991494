#pragma once

#include "data/ui/BoundControl.h"

#include <QPlainTextEdit>

namespace tabwell::data::ui {

// A multi-line text bound to one (memo) field.
class TDBMemo : public BoundControl<QPlainTextEdit>
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
};

} // namespace tabwell::data::ui
