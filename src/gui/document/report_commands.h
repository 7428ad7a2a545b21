#pragma once
// The Facts commands every view shares, and the file dialog they ask with.
#include <QString>

class QWidget;

namespace tamix {

class AnalysisView;

// The save dialog of the reports: all files, no default extension, no initial name; it asks
// before replacing an existing file. Empty when the user cancels.
QString promptReportFile(QWidget* mainWindow);
// The same dialog offering `suggested` (a file name, or a path) as the name to save under.
QString promptReportFile(QWidget* mainWindow, const QString& suggested);

// "R&esemblance..." on the view's selection with the settings in force now. A cancelled dialog
// writes nothing; a failure shows its message (path and reason) and leaves any earlier file as
// it was. The report shows its progress in the main window's caption and stops when the view
// is closed meanwhile.
void runResemblanceReport(AnalysisView& view);

}  // namespace tamix
