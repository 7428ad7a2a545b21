#pragma once
// Every modal dialog, message box and file chooser of the desktop program is reached through
// UiServices, so that a QtTest can answer them (type "abc" into the value dialog, cancel the
// font dialog, choose a report path). The program runs with QtUiServices; a test installs a
// ScriptedUi (tests/support/scripted_ui.h) with setUiServices() before it drives the program.
//
//   if (uiServices().execDialog(dialog) != QDialog::Accepted) return;
//   QString path = uiServices().saveFileName(parent, QString(), QString());
//   uiServices().message(parent, "Not enough Memory", QString(), UiServices::Icon::Warning);
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include "core/base/result.h"
#include "core/document/delimited_reader.h"

class QDialog;
class QPrinter;
class QWidget;

namespace tamix {

class UiServices {
public:
    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~UiServices() = default;

    // Runs a dialog modally; returns QDialog::Accepted or QDialog::Rejected.
    virtual int execDialog(QDialog& dialog) = 0;
    // A message box with an OK button.
    virtual void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text, const QString& caption) = 0;
    // File choosers offering `filters` (";;" between them), all files unless given. An empty
    // string when the user cancels. The save chooser asks before an existing file is
    // overwritten; *selectedFilter, when given, is the filter shown first and then the one the
    // user chose.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filters = QStringLiteral("All Files (*)")) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filters = QStringLiteral("All Files (*)"),
                                 QString* selectedFilter = nullptr) = 0;
    // The Import dialog (CImportDlg) on a delimited text named `name`, starting from `start`:
    // the choices made on OK, nothing when the user cancels.
    virtual std::optional<DelimitedOptions> importDialog(QWidget* parent, const QString& name, std::string_view text,
                                                         const DelimitedOptions& start) = 0;
    // The reader's notices on the delimited text `name` (columns left out, thousands separators
    // read, repeated labels...) when it was read without the Import dialog, which shows them in
    // its preview: one message with a line each, captioned with the name.
    virtual void readNotices(QWidget* parent, const QString& name, const std::vector<std::string>& notices);
    // The font dialog started on `initial`; nothing when the user cancels.
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    // The print dialog and the printer setup dialog on `printer`; true when confirmed.
    virtual bool printDialog(QPrinter& printer, QWidget* parent) = 0;
    virtual bool pageSetupDialog(QPrinter& printer, QWidget* parent) = 0;
    // Print preview: `paint` draws the pages on the printer it is given, as often as needed.
    // *pagesSideBySide: 0 (the preview's choice), 1 or 2 in; what the user left it at out.
    virtual void printPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint,
                              int* pagesSideBySide) = 0;
};

// The real dialogs of Qt.
class QtUiServices : public UiServices {
public:
    int execDialog(QDialog& dialog) override;
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override;
    bool confirm(QWidget* parent, const QString& text, const QString& caption) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filters = QStringLiteral("All Files (*)")) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filters = QStringLiteral("All Files (*)"),
                         QString* selectedFilter = nullptr) override;
    std::optional<DelimitedOptions> importDialog(QWidget* parent, const QString& name, std::string_view text,
                                                 const DelimitedOptions& start) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    bool printDialog(QPrinter& printer, QWidget* parent) override;
    bool pageSetupDialog(QPrinter& printer, QWidget* parent) override;
    void printPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint,
                      int* pagesSideBySide) override;
};

// The answers of a run that nobody watches (tamix --screenshot): no window is shown and nothing
// waits for a user. A message is written to standard error as one line; the Import dialog
// takes the choices it would have opened with (the delimiter, decimal mark and labels found
// from the text) and writes the notices its preview would show, one line each, as the
// reader's notices are written everywhere else; every other question is cancelled, except
// that a dialog with a field takes the next of `answers` as if typed there and OK pressed
// (a value it refuses is written as its message, and the dialog is cancelled).
class HeadlessUiServices : public UiServices {
public:
    QStringList answers;

    int execDialog(QDialog& dialog) override;
    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override;
    bool confirm(QWidget* parent, const QString& text, const QString& caption) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filters = QStringLiteral("All Files (*)")) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filters = QStringLiteral("All Files (*)"),
                         QString* selectedFilter = nullptr) override;
    std::optional<DelimitedOptions> importDialog(QWidget* parent, const QString& name, std::string_view text,
                                                 const DelimitedOptions& start) override;
    void readNotices(QWidget* parent, const QString& name, const std::vector<std::string>& notices) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    bool printDialog(QPrinter& printer, QWidget* parent) override;
    bool pageSetupDialog(QPrinter& printer, QWidget* parent) override;
    void printPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint,
                      int* pagesSideBySide) override;
};

// The colours of every dialog and message box: black text on light grey.
QPalette dialogPalette();

// The services in force: QtUiServices unless a test installed others.
UiServices& uiServices();
// Installs `services` (not owned; nullptr goes back to QtUiServices).
void setUiServices(UiServices* services);

// A failure's message in a warning box (nothing for a cancelled computation): captioned with
// the program's title, except "Not enough Memory", which has no caption.
void showError(QWidget* parent, const Error& error);

}  // namespace tamix
