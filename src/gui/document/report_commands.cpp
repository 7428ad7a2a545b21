#include "gui/document/report_commands.h"

#include <memory>

#include <QFile>

#include "gui/services/caption_progress.h"
#include "gui/services/command_table.h"
#include "gui/services/ui_services.h"
#include "gui/document/analysis_view.h"
#include "core/document/reports.h"
#include "gui/document/tamix_doc.h"

namespace tamix {

QString promptReportFile(QWidget* mainWindow) { return promptReportFile(mainWindow, QString()); }

QString promptReportFile(QWidget* mainWindow, const QString& suggested) {
    return uiServices().saveFileName(mainWindow, QStringLiteral("Save As"), suggested);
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
    if (!r) showError(mainWindow, r.error());
}

}  // namespace tamix
