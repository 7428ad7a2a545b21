#pragma once
// A run of the desktop program for a QtTest: a private INI file in a temporary folder (through
// TAMIX_INI), scripted dialogs, and helpers that choose commands as the user does.
#include <memory>

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include "gui/shell/main_frame.h"
#include "support/scripted_ui.h"
#include "gui/shell/tamix_app.h"
#include "gui/shell/tamix_frame.h"
#include "gui/document/analysis_view.h"

namespace tamix {

struct ShellSession {
    QTemporaryDir dir;
    std::unique_ptr<ScriptedUi> ui = std::make_unique<ScriptedUi>();
    std::unique_ptr<CTamixApp> app;

    QString path(const QString& name) const { return dir.filePath(name); }
    QString iniPath() const { return path(QStringLiteral("tamix.ini")); }

    // Starts the program; iniText null: no INI file at all.
    void start(const QByteArray& iniText = QByteArray(), const QStringList& files = {}) {
        if (!iniText.isNull()) writeFile(iniPath(), iniText);
        qputenv("TAMIX_INI", QFile::encodeName(iniPath()));
        app = std::make_unique<CTamixApp>();
        QVERIFY(app->initInstance(files));
    }
    // Starts the program as start() does and waits until its main window is shown.
    void startShown(const QByteArray& iniText = QByteArray(), const QStringList& files = {}) {
        start(iniText, files);
        if (QTest::currentTestFailed()) return;
        frame().show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    }
    // Ends the program as the user does and returns the INI file's text.
    QByteArray quit() {
        frame().close();
        app->exitInstance();
        app.reset();
        return readFile(iniPath());
    }

    CMainFrame& frame() const { return *app->mainFrame(); }
    OptionSettings& settings() const { return app->settings; }
    QAction* action(CommandId id) const { return frame().action(id); }
    // Chooses a command through its action, as a menu item, button or key would.
    void run(CommandId id) const { action(id)->trigger(); }
    // How the item shows when its menu opens.
    bool enabled(CommandId id) const {
        frame().updateActions();
        return action(id)->isEnabled();
    }
    bool marked(CommandId id) const {
        frame().updateActions();
        return action(id)->isChecked();
    }

    QList<QMdiSubWindow*> windows() const { return frame().mdiArea()->subWindowList(); }
    AnalysisView* activeView() const { return frame().activeView(); }
    QString activeTitle() const {
        CTamixFrame* f = frame().activeFrame();
        return f ? f->windowTitle() : QString();
    }

    static void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& name) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly)) return QByteArray();
        return f.readAll();
    }
};

inline QString testData(const char* name) { return QStringLiteral(TAMIX_TEST_DATA "/") + QLatin1String(name); }

}  // namespace tamix
