#pragma once

#include "data/ui/TDBGrid.h"

#include <QPointer>

#include <string>

namespace tabwell::components::ui {

// The program's data grid: the platform's data grid that keeps its column order and widths in a section of
// an INI file, prints its table as a list on a right click or F6, and can set up its columns and read its
// layout as soon as its table opens (ForceInitData).
//
// Its moments on Qt: the window is made at the grid's first show, or when its data link becomes active while
// ForceInitData is set and it was not shown yet; that reads the layout (never from inside a paint, so the
// columns do not move under a paint). The first paint after it marks the grid as shown. The layout is written
// when the grid's form (its top-level window, the owner) is destroyed: from the form's destroyed signal,
// which Qt sends before it deletes the form's children, so the table is still open.
class QVDBGRID : public data::ui::TDBGrid
{
    Q_OBJECT
public:
    static constexpr data::ui::GridOptions kOptions{
        data::ui::GridOption::Titles,       data::ui::GridOption::ColumnResize,
        data::ui::GridOption::ColLines,     data::ui::GridOption::Tabs,
        data::ui::GridOption::RowSelect,    data::ui::GridOption::AlwaysShowSelection,
        data::ui::GridOption::ConfirmDelete};

    explicit QVDBGRID(QWidget* parent = nullptr);
    ~QVDBGRID() override;

    const std::string& IniFile() const { return m_iniFile; }
    void SetIniFile(const std::string& path) { m_iniFile = path; }
    const std::string& IniFileSection() const { return m_iniFileSection; }
    void SetIniFileSection(const std::string& section) { m_iniFileSection = section; }
    bool ForceInitData() const { return m_forceInitData; }
    void SetForceInitData(bool on) { m_forceInitData = on; }

    // Reads the layout; without Force only when it was not read since the window was made.
    void LoadLayout(bool force);
    bool LayoutLoaded() const { return m_layoutLoaded; }
    bool ShownSinceLoad() const { return m_shownSinceLoad; }
    bool WindowMade() const { return m_windowMade; }

protected:
    void LinkActiveChanged(bool active) override;
    void ColumnsSetUp() override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MakeWindow();
    void WatchOwner();
    void OwnerDestroying();
    void SaveLayout();
    bool TableRefreshing() const;

    std::string m_iniFile;
    std::string m_iniFileSection;
    bool m_forceInitData = true;
    bool m_layoutLoaded = false;
    bool m_shownSinceLoad = false;
    bool m_windowMade = false;
    bool m_loadQueued = false;
    QPointer<QWidget> m_owner;
};

} // namespace tabwell::components::ui
