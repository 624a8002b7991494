#include "app/ui/TFInfo.h"

#include "platform/ui/GuardedSlot.h"
#include "platform/ui/ScreenFit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tabwell::app {

TFInfo::TFInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName("FInfo");
    setWindowTitle("Info");
    setFixedSize(295, 221);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setFrameShape(QFrame::NoFrame);
    // Read-only and out of the focus chain, as the disabled memo of the design was, but enabled: a disabled
    // memo draws its text in the pale disabled colour. It takes the box's face with the normal text colour.
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    QPalette face = Memo1->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        face.setColor(group, QPalette::Base, face.color(group, QPalette::Window));
        face.setColor(group, QPalette::Text, face.color(group, QPalette::WindowText));
    }
    Memo1->setPalette(face);
    Memo1->setPlainText("\nTabwell\n\n\nThe export utility for paradox and dbase tables.");
    // Centre every paragraph, not only the first.
    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);

    Button1 = new QPushButton("&OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::GuardedSlot([this] { Button1Click(); }); });

    auto* strip = new QHBoxLayout;
    strip->addStretch();
    strip->addWidget(Button1);
    strip->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(strip);
}

void TFInfo::Button1Click()
{
    accept();
}

void TFInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::FitIntoScreen(*this);
}

void TFInfo::keyPressEvent(QKeyEvent* event)
{
    // Esc presses OK rather than rejecting the box, so its handler is the one way out.
    if (event->key() == Qt::Key_Escape) {
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tabwell::app
