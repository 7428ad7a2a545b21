#pragma once
// The application object: it owns the option settings and the label font for the whole run,
// reads them from the INI file at start and writes them back at exit, keeps the recent-file
// list, makes the three view templates and the main frame, and handles the commands of the
// Options and Resemblance menus, the dialogs' commands, Open, Print Setup and Help.
//
// Start-up (initInstance), in this order: the MenuSettings keys, the dialog colours, the
// recent-file list and the preview page count, the templates, the main frame (shown), the
// label font; then the files named on the command line are opened. Exit (exitInstance): the
// recent-file list and the preview page count, the seven MenuSettings keys, the font keys
// that changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/app/ini_file.h"
#include "core/app/option_commands.h"
#include "core/app/option_settings.h"
#include "core/document/delimited_reader.h"
#include "core/output/font_setting.h"
#include "gui/services/command_table.h"
#include "gui/services/view_host.h"

class QPrinter;
class QWidget;

namespace tamix {

class AnalysisView;
class CTamixApp;
class CMainFrame;
class CTamixDoc;

// A document template: how a window of one view kind is made on a document. The cluster and
// scatter windows fill their template's factory; until then it is empty and opens nothing.
struct DocTemplate {
    using ViewFactory = std::function<AnalysisView*(CTamixApp& app, CTamixDoc& document)>;
    const char* name = "";
    ViewFactory create;
};

inline constexpr int kRecentFileCount = kRecentFileCommands;
inline constexpr const char* kRecentFileSection = "Recent File List";
// For each recent file read as delimited text, the choices it was read with ("File1=semicolon
// comma first refuse"), so that reopening it from the list reads it the same way.
inline constexpr const char* kRecentImportSection = "Recent File Import";
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kPreviewPagesKey = "PreviewPages";

class CTamixApp : public QObject, public ViewHost {
    Q_OBJECT
public:
    CTamixApp();
    ~CTamixApp() override;

    // Start-up; false when the main frame could not be made. `iniFile` empty: iniPath().
    bool initInstance(const QStringList& files = {}, const QString& iniFile = {});
    // Exit: writes the INI file; returns the exit code (0, or 1 when the INI file could not be
    // written, which is reported in a message box).
    int exitInstance();

    // settings, fontSetting, previewPages, zoomRequest and the click flags: see ViewHost.
    FontSetting storedFontSetting;                  // as last read from or written to the INI file
    OptionSettings storedDisplaySettings;           // the Display section as last read or written
    QStringList recentFiles;                        // most recent first, at most kRecentFileCount
    QMap<QString, DelimitedChoices> recentImports;  // of the recent files read as delimited text

    DocTemplate tableTemplate;
    DocTemplate clusterTemplate;
    DocTemplate scatterTemplate;

    CMainFrame* mainFrame() const { return m_mainFrame.get(); }
    const DocTemplate& viewTemplate(ViewKind kind) const;

    // ViewHost
    QWidget* mainWindow() const override;
    QPrinter& printer() override;
    QMdiArea* workspace() const override;
    QMdiSubWindow* activeFrame() const override;
    void showStatusMessage(const QString& text) override;
    QString statusMessage() const override;
    void openAnalysisView(ViewKind kind) override;
    const QString& iniFilePath() const { return m_iniPath; }

    // Opens a table file in a new document with a table window. The reader is chosen as for
    // tamix-batch (by the name, then the content); a delimited text goes through the Import
    // dialog unless `choices` are given (the recent-file list gives those it was read with).
    // On failure the reader's message, naming the file, is shown and nothing opens; so does
    // nothing when the Import dialog is cancelled. A file already open is brought to the front
    // instead.
    CTamixDoc* openDocumentFile(const QString& path, std::optional<DelimitedChoices> choices = std::nullopt);
    // Puts the file first in the recent-file list, with the choices it was read or written
    // with when it is delimited text.
    void addToRecentFileList(const QString& path, std::optional<DelimitedChoices> choices = std::nullopt);
    // Edit > Paste: the clipboard's text as a table ("Pasted 1", "Pasted 2", ...) through the
    // Import dialog.
    CTamixDoc* pasteTable();

    // Command routing, after the view and the main frame.
    bool onCommand(CommandId id);
    bool updateCommand(CommandId id, CommandState& state);

    // The commands with dialogs.
    void valueCommand(CommandId id);  // Logaritmisize, Power Transformation
    void separatorCommand();
    void pageCommand();
    void aboutCommand();

private:
    // The application's commands: one row per command with its action and state rule.
    static std::span<const CommandHandler<CTamixApp>> handlers();
    void fileOpen();
    void openRecentFile(int index);

    CTamixDoc* openTable(DataTable table, const QString& pathName);
    void showReadError(const QString& name, const Error& e);
    // Every delimited read of the desktop program ends here: the reader's notices reach the user
    // unless the Import dialog has just shown them.
    void showReadNotices(const QString& name, const std::vector<std::string>& notices, bool importShown);

    int m_pasted = 0;  // the number of the latest pasted table
    bool m_importCancelled = false;
    QString m_iniPath;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<QPrinter> m_printer;
};

}  // namespace tamix
