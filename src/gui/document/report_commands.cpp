#include "gui/document/report_commands.h"

#include <memory>

#include <QFile>
#include <QPointer>

#include "gui/services/caption_progress.h"
#include "gui/services/command_table.h"
#include "gui/services/ui_services.h"
#include "gui/document/analysis_view.h"
#include "core/document/reports.h"
#include "gui/document/tamix_doc.h"

namespace tamix {

namespace {

void showFailure(QWidget* parent, const Error& e) {
    if (e.code == ErrorCode::Cancelled) return;
    const QString caption = e.code == ErrorCode::NotEnoughMemory ? QString() : QString::fromLatin1(kAppTitle);
    uiServices().message(parent, QString::fromUtf8(e.message().c_str()), caption, UiServices::Icon::Warning);
}

}  // namespace

QString promptReportFile(QWidget* mainWindow) {
    return uiServices().saveFileName(mainWindow, QStringLiteral("Save As"), QString());
}

void runFrequencyReport(AnalysisView& view) {
    ViewHost& app = view.app();
    const QString path = promptReportFile(app.mainWindow());
    if (path.isEmpty()) return;
    Result<void> r = writeFrequencyReport(view.selection(), app.settings, QFile::encodeName(path).toStdString());
    if (!r) showFailure(app.mainWindow(), r.error());
}

void runResemblanceReport(AnalysisView& view) {
    ViewHost& app = view.app();
    const QString path = promptReportFile(app.mainWindow());
    if (path.isEmpty()) return;
    // Events run during the computation and the window may be closed meanwhile: the
    // computation works on copies and a table that stays alive, and stops when the view goes.
    const std::shared_ptr<const DataTable> table = view.document().sharedTable();
    const Selection selection = view.selection();
    QWidget* mainWindow = app.mainWindow();
    CaptionProgress progress(mainWindow, &view);
    progress.cancelWhen(&view, &AnalysisView::closing);
    Result<void> r = writeResemblanceReport(selection, app.settings, QFile::encodeName(path).toStdString(), &progress);
    if (mainWindow) mainWindow->setWindowTitle(QString::fromLatin1(kAppTitle));
    if (!r) showFailure(mainWindow, r.error());
}

}  // namespace tamix
