#include "components/ui/QVDBGRID.h"

#include "components/GridLayout.h"
#include "components/ui/PrintList.h"
#include "data/Table.h"
#include "data/ui/QVTTable.h"
#include "platform/IniFile.h"
#include "platform/ui/GuardedSlot.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace tabwell::components::ui {

namespace {

// The hourglass for the time of a layout read; the cursor before it comes back whatever happens.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

QVDBGRID::QVDBGRID(QWidget* parent) : TDBGrid(parent)
{
    setObjectName("QVDBGRID");
    SetOptions(kOptions);
}

QVDBGRID::~QVDBGRID() = default;

void QVDBGRID::LoadLayout(bool force)
{
    // The grid's own Enabled flag (a disabled parent does not count).
    if (testAttribute(Qt::WA_ForceDisabled) || (m_layoutLoaded && !force))
        return;
    WaitCursor wait;
    if (m_iniFile.empty() || m_iniFileSection.empty()) {
        m_layoutLoaded = true;
        return;
    }
    data::Table* table = GridModel()->DataSet();
    if (!table || !GridModel()->LinkActive())
        return;
    platform::IniFile ini(m_iniFile);
    ini.Hold();
    if (LoadGridLayout(ini, m_iniFileSection, *table))
        m_layoutLoaded = true;
}

void QVDBGRID::MakeWindow()
{
    m_windowMade = true;
    m_layoutLoaded = false;
    m_shownSinceLoad = false;
    WatchOwner();
    LoadLayout(false);
}

void QVDBGRID::WatchOwner()
{
    QWidget* owner = window();
    if (owner == this || owner == m_owner)
        return;
    if (m_owner)
        disconnect(m_owner, &QObject::destroyed, this, nullptr);
    m_owner = owner;
    // Qt sends this before it deletes the form's children, so the grid and its table are still there.
    connect(
        owner, &QObject::destroyed, this, [this] { OwnerDestroying(); }, Qt::DirectConnection);
}

void QVDBGRID::OwnerDestroying()
{
    platform::GuardedSlot([this] { SaveLayout(); });
}

void QVDBGRID::SaveLayout()
{
    if (m_iniFile.empty() || m_iniFileSection.empty() || !m_shownSinceLoad || GridModel()->columnCount() == 0)
        return;
    data::Table* table = GridModel()->DataSet();
    if (!table || !table->Active())
        return;
    // Writing creates the file, also where its folder (the per-user data directory) is not there yet.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_iniFile).parent_path(), ignored);
    platform::IniFile ini(m_iniFile);
    SaveGridLayout(ini, m_iniFileSection, *table);
}

void QVDBGRID::LinkActiveChanged(bool)
{
    if (m_forceInitData && !m_windowMade)
        platform::GuardedSlot([this] { MakeWindow(); });
}

void QVDBGRID::ColumnsSetUp()
{
    // A grid that had no columns when its window was made reads its layout once it has some; not inside a
    // paint, where columns must not move.
    if (m_windowMade && !m_layoutLoaded && GridModel()->columnCount() > 0 && !m_loadQueued) {
        m_loadQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_loadQueued = false;
            platform::GuardedSlot([this] { LoadLayout(false); });
        });
    }
}

void QVDBGRID::showEvent(QShowEvent* event)
{
    if (!m_windowMade)
        platform::GuardedSlot([this] { MakeWindow(); });
    else
        WatchOwner();
    TDBGrid::showEvent(event);
}

bool QVDBGRID::TableRefreshing() const
{
    const auto* table = dynamic_cast<const data::ui::QVTTable*>(GridModel()->DataSet());
    return table && table->Refreshing();
}

bool QVDBGRID::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // Nothing is painted while a column border is dragged or the table refreshes on its timer.
        if (ColumnSizing() || TableRefreshing())
            return true;
        if (!m_layoutLoaded && GridModel()->columnCount() > 0)
            ColumnsSetUp();
        m_shownSinceLoad = true;
    }
    return TDBGrid::viewportEvent(event);
}

void QVDBGRID::mousePressEvent(QMouseEvent* event)
{
    const Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton &&
        !(event->modifiers() & held)) {
        platform::GuardedSlot([this] { PrintList(*this, 2, 2, 8); });
        event->accept();
        return;
    }
    TDBGrid::mousePressEvent(event);
}

void QVDBGRID::keyPressEvent(QKeyEvent* event)
{
    TDBGrid::keyPressEvent(event);
    const Qt::KeyboardModifiers held =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->key() == Qt::Key_F6 && !(event->modifiers() & held) && GridModel()->LinkActive()) {
        platform::GuardedSlot([this] { PrintList(*this, 2, 2, 8); });
        event->accept();
    }
}

} // namespace tabwell::components::ui
