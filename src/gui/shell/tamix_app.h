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

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/app/ini_file.h"
#include "core/app/option_commands.h"
#include "core/app/option_settings.h"
#include "core/output/font_setting.h"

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

// What a right-button release in an analysis window leaves for the next window opened on its
// document, whose first update consumes it. One per program, like the option settings.
struct ZoomRequest {
    // Scatter window: the latest right-button drag in client pixels; a request is pending when
    // it has both a width and a height, and it is all zero when none is.
    std::int16_t startX = 0;
    std::int16_t startY = 0;
    std::int16_t endX = 0;
    std::int16_t endY = 0;
    // Whether a rubber-band outline is on the screen.
    bool rubberBandShown = true;

    // Cluster window: the logical point of the latest right-button release over the tree, in
    // the coordinates of that window's latest screen drawing; a zoom is pending while x > 0.
    std::int16_t x = 0;
    std::int16_t y = 0;

    bool rectanglePending() const { return startX != endX && startY != endY; }
    void clearRectangle() { startX = startY = endX = endY = 0; }
};

inline constexpr int kRecentFileCount = 4;
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kPreviewPagesKey = "PreviewPages";

class CTamixApp : public QObject {
    Q_OBJECT
public:
    CTamixApp();
    ~CTamixApp() override;

    // Start-up; false when the main frame could not be made. `iniFile` empty: iniPath().
    bool initInstance(const QStringList& files = {}, const QString& iniFile = {});
    // Exit: writes the INI file; returns the exit code (0, or 1 when the INI file could not be
    // written, which is reported in a message box).
    int exitInstance();

    OptionSettings settings;
    FontSetting fontSetting;        // the label font of the whole program
    FontSetting storedFontSetting;  // as last read from or written to the INI file
    QStringList recentFiles;        // most recent first, at most kRecentFileCount
    int previewPages = 0;           // 0: the preview's own choice; 1 or 2 pages side by side
    ZoomRequest zoomRequest;
    // The cluster windows' click rule: the next left press in a cluster window starts no drag
    // (suppressNextClick); the latest activation of a cluster window made it the active view of
    // its frame (viewSwitched).
    bool suppressNextClick = false;
    bool viewSwitched = false;

    DocTemplate tableTemplate;
    DocTemplate clusterTemplate;
    DocTemplate scatterTemplate;

    CMainFrame* mainFrame() const { return m_mainFrame.get(); }
    QWidget* mainWindow() const;
    QPrinter& printer();
    const QString& iniFilePath() const { return m_iniPath; }

    // Opens a table file in a new document with a table window. On failure the reader's
    // message, naming the file, is shown and nothing opens. A file already open is brought to
    // the front instead.
    CTamixDoc* openDocumentFile(const QString& path);
    void addToRecentFileList(const QString& path);

    // Command routing, after the view, the document and the main frame.
    bool onCommand(CommandId id);
    bool updateCommand(CommandId id, CommandState& state);

    // The commands with dialogs.
    void valueCommand(CommandId id);  // Logaritmisize, Power Transformation
    void separatorCommand();
    void pageCommand();
    void aboutCommand();

private:
    void fileOpen();
    void openRecentFile(int index);

    QString m_iniPath;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<QPrinter> m_printer;
};

}  // namespace tamix
