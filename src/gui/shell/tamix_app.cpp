/*
 * Runs the application's life cycle and the commands that need no particular window: it loads the
 * settings, creates the main frame, opens or pastes tables, and writes the settings back at exit.
 * initInstance has to come first, because it fills the view templates and creates the frame that
 * the opening functions use without a test. A table from a file or the clipboard ends in
 * openTable, which wraps it in a document and asks the frame for a table window. Commands come in
 * through onCommand and updateCommand, which both look them up in the table of handlers(). The
 * option settings, the recent-file list and the import choices kept per path are shared by all
 * these steps.
 */
#include "gui/shell/tamix_app.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>

#include "gui/services/command_table.h"
#include "gui/services/dialogs.h"
#include "gui/shell/main_frame.h"
#include "core/app/settings_io.h"
#include "gui/shell/tamix_frame.h"
#include "gui/services/ui_services.h"
#include "gui/cluster/class_view.h"
#include "gui/document/analysis_view.h"
#include "core/document/table_loader.h"
#include "core/document/table_reader.h"
#include "gui/document/tamix_doc.h"
#include "gui/ordination/ord_view.h"
#include "gui/tableview/tamix_view.h"

// The resources live in the tamix_qt library; a static library's resources are registered
// only when asked for by name.
static void initTamixResources() { Q_INIT_RESOURCE(tamix); }

namespace tamix {

namespace {

using C = CommandId;

// Converts a Qt path to the file system's byte encoding, which the core functions take as
// std::string. fromLocal is the inverse, so a path written to the settings file reads back as the
// same QString.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString fromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Slots count from 0 and keys from 1, so slot 0 is "File1". The same key serves the path section
// and the import section, which is how a path finds its choices again.
std::string recentKey(int i) { return "File" + std::to_string(i + 1); }

}  // namespace

// Goes through a function at global scope because Q_INIT_RESOURCE cannot be used inside a
// namespace.
CTamixApp::CTamixApp() { initTamixResources(); }

CTamixApp::~CTamixApp() {
    // The windows (and with them the views and documents) go before the settings they use.
    m_mainFrame.reset();
}

QWidget* CTamixApp::mainWindow() const { return m_mainFrame.get(); }

// Null until initInstance has created the frame, and again while the destructor's reset() tears
// the windows down, since reset() clears the pointer before it deletes the object. The accessors
// around this one test for the same reason.
QMdiArea* CTamixApp::workspace() const { return m_mainFrame ? m_mainFrame->mdiArea() : nullptr; }

QMdiSubWindow* CTamixApp::activeFrame() const { return m_mainFrame ? m_mainFrame->activeFrame() : nullptr; }

void CTamixApp::showStatusMessage(const QString& text) {
    if (m_mainFrame) m_mainFrame->messagePane()->setText(text);
}

QString CTamixApp::statusMessage() const { return m_mainFrame ? m_mainFrame->messagePane()->text() : QString(); }

// Returns a reference to a member that initInstance fills; before that the template has no create
// function. Table leaves the switch instead of returning, so a value outside the enumeration also
// gets the table template.
const DocTemplate& CTamixApp::viewTemplate(ViewKind kind) const {
    switch (kind) {
    case ViewKind::Cluster:
        return clusterTemplate;
    case ViewKind::Scatter:
        return scatterTemplate;
    case ViewKind::Table:
        break;
    }
    return tableTemplate;
}

void CTamixApp::openAnalysisView(ViewKind kind) {
    if (m_mainFrame) m_mainFrame->openAnalysisView(viewTemplate(kind));
}

// Created on first use and kept, so what the page setup dialog changes on it holds for later calls
// in the same session.
QPrinter& CTamixApp::printer() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

// Returns true even when the settings or a named file could not be read: such problems are
// reported in messages and do not stop the start.
bool CTamixApp::initInstance(const QStringList& files, const QString& iniFile) {
    m_iniPath = iniFile.isEmpty() ? fromLocal(iniPath()) : iniFile;
    std::string warning;
    const IniFile ini = IniFile::load(localPath(m_iniPath), &warning);

    // 1-5: the option settings of section MenuSettings.
    const std::string unusable = readMenuSettings(ini, settings);
    if (!unusable.empty())
        warning = "The settings file '" + localPath(m_iniPath) +
                  "' holds values no menu can set; their defaults are used instead: " + unusable;

    // 6: black text on light grey in every dialog and message box.
    QApplication::setPalette(dialogPalette(), "QDialog");

    // 7: the recent-file list and the preview page count.
    recentFiles.clear();
    recentImports.clear();
    // Empty slots are skipped, so the list closes up: with File1 and File3 set, the entries become
    // 0 and 1, and exitInstance writes them as File1 and File2. A path whose choices do not decode
    // stays in the list without any, and a delimited file then goes through the Import dialog when
    // reopened.
    for (int i = 0; i < kRecentFileCount; ++i) {
        const std::string f = profileString(ini, kRecentFileSection, recentKey(i), "");
        if (f.empty()) continue;
        recentFiles << fromLocal(f);
        if (const auto choices = decodeChoices(profileString(ini, kRecentImportSection, recentKey(i), "")))
            recentImports.insert(fromLocal(f), *choices);
    }
    previewPages = profileInt(ini, kSettingsSection, kPreviewPagesKey, 0);

    // 8: the templates, the table's first: a file opened is always shown in a table window.
    tableTemplate.name = "Table";
    // Captureless factories: nothing is built here, and the view is made when a window of the
    // template is created for a document.
    tableTemplate.create = [](CTamixApp& app, CTamixDoc& document) -> AnalysisView* {
        return new CTamixView(app, document);
    };
    clusterTemplate.name = "Cluster";
    clusterTemplate.create = [](CTamixApp& app, CTamixDoc& document) -> AnalysisView* {
        return new CClassView(app, document);
    };
    scatterTemplate.name = "Scatter";
    scatterTemplate.create = [](CTamixApp& app, CTamixDoc& document) -> AnalysisView* {
        return new COrdView(app, document);
    };

    // 9-10: the main frame, shown at once.
    m_mainFrame = std::make_unique<CMainFrame>(*this);
    m_mainFrame->show();

    // 11: the label font.
    fontSetting = readFontProfile(ini);
    // Keeps the values as read. exitInstance hands them to the writers together with the current
    // ones. The copy of the settings must follow readDisplaySettings, which still changes them.
    storedFontSetting = fontSetting;
    readDisplaySettings(ini, settings);
    storedDisplaySettings = settings;

    // The warning was gathered before any window existed and is shown only now, so that the
    // message has the frame as its parent.
    if (!warning.empty())
        uiServices().message(m_mainFrame.get(), fromUtf8(warning), QString::fromLatin1(kAppTitle),
                             UiServices::Icon::Warning);

    // The files named on the command line, as a file manager passes them.
    for (const QString& f : files) openDocumentFile(f);
    m_mainFrame->updateActions();
    return true;
}

// Returns 0 when the settings were saved and 1 when they were not. The messages have no parent
// window, so they do not depend on the frame.
int CTamixApp::exitInstance() {
    // The file is read again so that what others wrote to it meanwhile is kept; only our keys
    // change.
    std::string warning;
    IniFile ini = IniFile::load(localPath(m_iniPath), &warning);
    // A file that loads with a warning is left alone: saving what was understood of it would
    // overwrite the rest.
    if (!warning.empty()) {
        uiServices().message(nullptr, fromUtf8(warning) + QStringLiteral("\nThe settings were not saved."),
                             QString::fromLatin1(kAppTitle), UiServices::Icon::Warning);
        return 1;
    }
    // Visits every slot, not just the used ones. With two recent files, slots 0 and 1 are set and
    // the later keys are removed, so a list that has become shorter leaves no old entries behind.
    // The import choices follow the same pattern, slot by slot.
    for (int i = 0; i < kRecentFileCount; ++i) {
        if (i < recentFiles.size()) ini.set(kRecentFileSection, recentKey(i), localPath(recentFiles[i]));
        else ini.remove(kRecentFileSection, recentKey(i));
        if (i < recentFiles.size() && recentImports.contains(recentFiles[i]))
            ini.set(kRecentImportSection, recentKey(i), encodeChoices(recentImports.value(recentFiles[i])));
        else ini.remove(kRecentImportSection, recentKey(i));
    }
    ini.set(kSettingsSection, kPreviewPagesKey, std::to_string(previewPages));
    writeMenuSettings(ini, settings);
    writeFontProfile(ini, fontSetting, storedFontSetting);
    writeDisplaySettings(ini, settings, storedDisplaySettings);

    const QFileInfo info(m_iniPath);
    // The folder may not exist yet at the first exit. The result is not tested here, because a
    // folder that could not be made shows up as a failed save just below.
    QDir().mkpath(info.absolutePath());
    Result<void> r = ini.save(localPath(m_iniPath));
    if (!r) {
        uiServices().message(nullptr, fromUtf8(r.error().message()) + QStringLiteral("\nThe settings were not saved."),
                             QString::fromLatin1(kAppTitle), UiServices::Icon::Warning);
        return 1;
    }
    return 0;
}

void CTamixApp::addToRecentFileList(const QString& path, std::optional<DelimitedChoices> choices) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    // Removing before prepending moves a known path to the front without a duplicate: adding C to
    // A, B, C gives C, A, B. Comparison is by absolute path, so callers may pass a relative one.
    recentFiles.removeAll(abs);
    recentFiles.prepend(abs);
    while (recentFiles.size() > kRecentFileCount) recentFiles.removeLast();
    // No choices means the stored ones are dropped, so a caller that wants to keep them must pass
    // them in again, as openDocumentFile does for a file that is already open.
    if (choices) recentImports.insert(abs, *choices);
    else recentImports.remove(abs);
    // Drops the choices of paths that fell off the end of the list. keys() returns a separate
    // list, so removing from the map does not disturb the loop.
    for (const QString& f : recentImports.keys())
        if (!recentFiles.contains(f)) recentImports.remove(f);
}

void CTamixApp::showReadError(const QString& name, const Error& e) {
    QString text = fromUtf8(e.message());
    QString caption = QString::fromLatin1(kAppTitle);
    // An Io message is shown as it is; the other errors get the file or table name on a line
    // above, and running out of memory is reported without name or caption.
    if (e.code == ErrorCode::NotEnoughMemory) caption.clear();
    else if (e.code != ErrorCode::Io) text = name + QStringLiteral(":\n") + text;
    // A recent CSV is read again with the choices it was opened with; the Import dialog of
    // File > Open is where missing values can be let through.
    if (e.code == ErrorCode::MissingValue)
        text += QStringLiteral(
            "\nTo read the table without it, open the file with File > Open and choose under "
            "Missing values to drop the objects or the descriptors that have one.");
    uiServices().message(m_mainFrame.get(), text, caption, UiServices::Icon::Warning);
}

CTamixDoc* CTamixApp::openTable(DataTable table, const QString& pathName) {
    // The frame is the direct parent of each document, and openDocumentFile relies on that when it
    // searches the frame's direct children for a file already open.
    auto* doc = new CTamixDoc(*this, std::move(table), m_mainFrame.get());
    doc->setPathName(pathName);
    if (!m_mainFrame->createFrame(tableTemplate, *doc)) {
        // Without a window the document would be left over, so it is deleted, but only if no view
        // is attached that would still refer to it.
        if (doc->views().isEmpty()) delete doc;
        return nullptr;
    }
    return doc;
}

// Returns the document, new or already open, or nullptr on an error or a cancelled import. The two
// failures differ in m_importCancelled, which is set here but reset only by the caller that needs
// it. Given choices replace the Import dialog, and they are ignored when the file turns out not to
// be delimited.
CTamixDoc* CTamixApp::openDocumentFile(const QString& path, std::optional<DelimitedChoices> choices) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    // A file that is open already is brought to the front.
    for (CTamixDoc* doc : m_mainFrame->findChildren<CTamixDoc*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A document without views has no window to bring forward, so it is passed over and the
        // file is read afresh.
        if (doc->pathName() != abs || doc->views().isEmpty()) continue;
        if (auto* frame = qobject_cast<QMdiSubWindow*>(doc->views().first()->parentWidget()))
            m_mainFrame->mdiArea()->setActiveSubWindow(frame);
        // Passes the stored choices back in, because an empty optional would erase them while the
        // path moves to the front.
        addToRecentFileList(abs, recentImports.contains(abs) ? std::optional(recentImports.value(abs)) : std::nullopt);
        return doc;
    }

    // Only the first character counts, so ";," separates at the semicolon; an empty setting means
    // a tab.
    const char separator = settings.separator.empty() ? '\t' : settings.separator[0];
    const std::string local = localPath(abs);
    const QString shown = QDir::toNativeSeparators(abs);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Result<FileText> text = readFileText(local);
    // Override cursors stack, so each set needs one restore. It comes before the error test so
    // that both outcomes restore the cursor and no dialog appears under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (!text) {
        showReadError(shown, text.error());
        return nullptr;
    }
    TableReadOptions options;
    options.separator = separator;
    // The text is read once and then serves the format choice, the Import dialog and the parsing,
    // so all three work on the same content.
    options.format = chooseTableFormat(local, *text, separator);
    const bool importShown = *options.format == TableFormat::Delimited && !choices;
    if (*options.format == TableFormat::Delimited) {
        if (choices) {
            options.delimited = choices->asOptions();
        } else {
            auto chosen = uiServices().importDialog(m_mainFrame.get(), QFileInfo(abs).fileName(), *text,
                                                    delimitedOptionsFor(local, {}));
            if (!chosen) {
                // Tells openRecentFile that the nullptr means a change of mind and not an
                // unreadable file.
                m_importCancelled = true;
                return nullptr;
            }
            options.delimited = *chosen;
        }
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Result<LoadedTable> loaded = loadTableText(*text, local, options);
    QGuiApplication::restoreOverrideCursor();
    if (!loaded) {
        showReadError(shown, loaded.error());
        return nullptr;
    }
    showReadNotices(QFileInfo(abs).fileName(), loaded->notices, importShown);
    const bool delimited = loaded->format == TableFormat::Delimited;
    // Records the choices the loader reports, not the ones passed in. A file now read in another
    // format gets none, which clears any kept from an earlier delimited read. The table is moved
    // out last, after everything else has been taken from the result.
    addToRecentFileList(abs, delimited ? std::optional(loaded->choices) : std::nullopt);
    return openTable(std::move(loaded->table), abs);
}

void CTamixApp::showReadNotices(const QString& name, const std::vector<std::string>& notices, bool importShown) {
    // The Import dialog has shown them in its preview, with the choices that were then read;
    // a read without it (a recent file reopened with its choices) tells them in a message.
    if (!importShown) uiServices().readNotices(m_mainFrame.get(), name, notices);
}

CTamixDoc* CTamixApp::pasteTable() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return nullptr;
    const std::string utf8 = text.toStdString();
    // The number is used up only after a successful read: if "Pasted 1" is cancelled or fails to
    // parse, the next attempt is "Pasted 1" again.
    const QString name = QStringLiteral("Pasted %1").arg(m_pasted + 1);
    const auto chosen = uiServices().importDialog(m_mainFrame.get(), name, utf8, DelimitedOptions{});
    if (!chosen) return nullptr;
    auto read = readDelimitedText(utf8, *chosen);
    if (!read) {
        showReadError(name, read.error());
        return nullptr;
    }
    showReadNotices(name, read->notices, true);
    ++m_pasted;
    // Named like a file, so that titles and reports say "Pasted 1"; it has no file to save to,
    // so Ctrl+S asks for one.
    read->table.path = name.toStdString();
    // With an empty path name the document is not taken for an open file, and nothing is added to
    // the recent-file list.
    return openTable(std::move(read->table), QString());
}

void CTamixApp::fileOpen() {
    const QString path = uiServices().openFileName(m_mainFrame.get(), QStringLiteral("Open"), QString(),
                                                   QStringLiteral("Tables (*.tab *.csv *.tsv *.txt);;All Files (*)"));
    // An empty path means the dialog was cancelled. No choices are passed, so a delimited file
    // shows the Import dialog here even if choices are stored for it.
    if (!path.isEmpty()) openDocumentFile(path);
}

void CTamixApp::openRecentFile(int index) {
    if (index < 0 || index >= recentFiles.size()) return;
    // Has to be a copy: opening the file reorders recentFiles, after which the index may point to
    // another entry.
    const QString path = recentFiles[index];
    // A file that can no longer be read leaves the list. One read as delimited text is read
    // with the choices it was read with, without the Import dialog.
    const auto choices = recentImports.contains(path) ? std::optional(recentImports.value(path)) : std::nullopt;
    // An earlier cancelled import may have left the flag set, which would keep an unreadable file
    // in the list.
    m_importCancelled = false;
    if (!openDocumentFile(path, choices) && !m_importCancelled) {
        recentFiles.removeAll(path);
        recentImports.remove(path);
    }
}

void CTamixApp::valueCommand(CommandId id) {
    // When this reports true the command is finished without a dialog. Otherwise the dialog starts
    // from a value derived from the settings, and the settings change only if it is accepted.
    if (valueCommandClears(settings, id)) return;
    CValueDlg dialog(m_mainFrame.get());
    dialog.value = valueDialogStart(settings, id);
    if (uiServices().execDialog(dialog) == QDialog::Accepted) applyValueCommand(settings, id, dialog.value);
}

void CTamixApp::separatorCommand() {
    CSeparatorDlg dialog(m_mainFrame.get());
    dialog.separatorText = settings.separator;
    // Tables already open are not touched; openDocumentFile reads the setting anew for each file.
    if (uiServices().execDialog(dialog) == QDialog::Accepted) settings.separator = dialog.separatorText;
}

void CTamixApp::pageCommand() {
    CPageSettingsDlg dialog(m_mainFrame.get());
    dialog.left = settings.pageRect.left;
    dialog.top = settings.pageRect.top;
    // The right and bottom fields of pageRect hold the width and the height, not edges: left 10
    // with width 100 is stored as right 100, not 110. Code that uses pageRect must not subtract
    // left or top.
    dialog.width = settings.pageRect.right;
    dialog.height = settings.pageRect.bottom;
    if (uiServices().execDialog(dialog) != QDialog::Accepted) return;
    settings.pageRect.left = dialog.left;
    settings.pageRect.top = dialog.top;
    settings.pageRect.right = dialog.width;
    settings.pageRect.bottom = dialog.height;
}

void CTamixApp::aboutCommand() {
    CAboutDlg dialog(m_mainFrame.get());
    uiServices().execDialog(dialog);
}

// One table answers both questions about a command, how to run it and what state it shows, so a
// new command of the application needs one row here. The lambdas capture nothing and get the
// application as an argument; being written inside a member function, they can reach its private
// members.
std::span<const CommandHandler<CTamixApp>> CTamixApp::handlers() {
    using H = CommandHandler<CTamixApp>;
    constexpr auto fromSettings = [](const CTamixApp& a, CommandId id) { return commandState(a.settings, id); };
    constexpr auto option = [](CTamixApp& a, CommandId id) { applyOptionCommand(a.settings, id); };
    constexpr auto value = [](CTamixApp& a, CommandId id) { a.valueCommand(id); };
    constexpr auto recent = [](CTamixApp& a, CommandId id) { a.openRecentFile(recentFileIndex(id)); };
    // Enabled only while the slot holds a file: with two recent files, indexes 0 and 1 are enabled
    // and higher ones are grey. The lower bound also covers an id for which recentFileIndex gives
    // a negative index.
    constexpr auto recentState = [](const CTamixApp& a, CommandId id) {
        const int i = recentFileIndex(id);
        return CommandState{i >= 0 && i < a.recentFiles.size(), false, false};
    };
    // Must be static, because the function returns a span that points into the array and is used
    // after the return.
    static constexpr H kHandlers[] = {
        // Options: orientation, transformations, file and page settings.
        {C::RowAnalysis, nullptr, option, fromSettings},
        {C::ColumnAnalysis, nullptr, option, fromSettings},
        {C::Logaritmisize, nullptr, value, fromSettings},
        {C::PowerTransformation, nullptr, value, fromSettings},
        {C::PresenceAbsence, nullptr, option, fromSettings},
        {C::CenterRows, nullptr, option, fromSettings},
        {C::CenterColumns, nullptr, option, fromSettings},
        {C::NormalizeRows, nullptr, option, fromSettings},
        {C::NormalizeColumns, nullptr, option, fromSettings},
        {C::StandardizeRows, nullptr, option, fromSettings},
        {C::StandardizeColumns, nullptr, option, fromSettings},
        {C::DataSeparator, nullptr, [](CTamixApp& a, CommandId) { a.separatorCommand(); }, fromSettings},
        {C::PageSettings, nullptr, [](CTamixApp& a, CommandId) { a.pageCommand(); }, fromSettings},
        // Resemblance: the coefficient.
        {C::Sneath, nullptr, option, fromSettings},
        {C::Rogers, nullptr, option, fromSettings},
        {C::Pirktl, nullptr, option, fromSettings},
        {C::Jaccard, nullptr, option, fromSettings},
        {C::Sokal, nullptr, option, fromSettings},
        {C::Soerensen, nullptr, option, fromSettings},
        {C::Euclidic, nullptr, option, fromSettings},
        {C::SquaredEuclidic, nullptr, option, fromSettings},
        {C::Covariance, nullptr, option, fromSettings},
        {C::Correlation, nullptr, option, fromSettings},
        {C::Chord, nullptr, option, fromSettings},
        {C::Crossproduct, nullptr, option, fromSettings},
        {C::PercentageSimilarity, nullptr, option, fromSettings},
        // File and Help
        {C::FileOpen, nullptr, [](CTamixApp& a, CommandId) { a.fileOpen(); }, fromSettings},
        {C::FilePrintSetup, nullptr,
         [](CTamixApp& a, CommandId) { uiServices().pageSetupDialog(a.printer(), a.m_mainFrame.get()); }, fromSettings},
        {C::FileMru1, nullptr, recent, recentState},
        {C::FileMru2, nullptr, recent, recentState},
        {C::FileMru3, nullptr, recent, recentState},
        {C::FileMru4, nullptr, recent, recentState},
        {C::AppAbout, nullptr, [](CTamixApp& a, CommandId) { a.aboutCommand(); }, fromSettings},
    };
    return kHandlers;
}

// The result tells the caller whether a row handled the command. The application is asked last,
// after the active view and the frame, so those can take over a command listed here.
bool CTamixApp::onCommand(CommandId id) { return runHandler(handlers(), *this, id); }

bool CTamixApp::updateCommand(CommandId id, CommandState& state) { return handlerState(handlers(), *this, id, state); }

}  // namespace tamix
