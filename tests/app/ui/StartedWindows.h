#pragma once

// The program's start-up windows (AppWindows) over a temporary folder, for the tests of the main window: the
// settings and data folders inside it, the source list on a folder of the test's tables.

#include "app/ui/AppWindows.h"
#include "app/ui/StartOptions.h"
#include "app/ui/TMainForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tabwell::test {

class StartedWindows
{
protected:
    std::unique_ptr<app::AppWindows> m_windows;
    app::TFFileSelect* m_fileSelect = nullptr;
    exporting::TFStatus* m_status = nullptr;
    app::TFInfo* m_info = nullptr;
    app::TMainForm* m_form = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;

    QString SourceDir() const { return m_dir->filePath("tables"); }
    QString OutDir() const { return m_dir->filePath("out"); }

    // A fresh temporary folder with the given folders in it, and copies of the fixtures (paths below
    // tests/fixtures) in its "tables".
    void MakeFolder(const QStringList& folders, const QStringList& fixtures = {})
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        for (const QString& folder : folders)
            QVERIFY(QDir(m_dir->path()).mkpath(folder));
        for (const QString& copy : fixtures)
            QVERIFY(QFile::copy(QString(TABWELL_FIXTURES_DIR) + "/" + copy,
                                SourceDir() + "/" + QFileInfo(copy).fileName()));
    }

    // The windows closed and the folder removed, in that order.
    void CloseWindows()
    {
        m_windows.reset();
        m_dir.reset();
    }

    void MakeWindows(const QTemporaryDir& root, const QString& sourceDir)
    {
        app::StartOptions options;
        options.userDirs.configDir = root.filePath("config");
        options.userDirs.dataDir = root.filePath("data");
        options.sourceDir = sourceDir;
        m_windows = std::make_unique<app::AppWindows>(options);
        m_fileSelect = &m_windows->FFileSelect();
        m_status = &m_windows->FStatus();
        m_info = &m_windows->FInfo();
        m_form = &m_windows->MainForm();
    }

    // The windows made and the main window shown, as the program starts.
    void StartWindows(const QTemporaryDir& root, const QString& sourceDir)
    {
        MakeWindows(root, sourceDir);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }
};

} // namespace tabwell::test
