#pragma once
// UiServices for tests: every dialog, question, file chooser and font dialog is answered from a
// queue the test fills beforehand, and every message box is recorded instead of shown.
//
//   ScriptedUi ui;                       // installs itself, uninstalls in its destructor
//   ui.onDialog([](QDialog& d) { typeInto(d, "abc"); clickOk(d); });
//   ui.answerFile("/tmp/report.txt");
//   ... drive the program ...
//   QCOMPARE(ui.messages.back().text, "Please enter a number.");
//
// A dialog handler runs while the dialog is shown (not modally); if the dialog is still open
// when the handler returns it is cancelled. Anything asked for that was not scripted is
// answered with Cancel (or No, or nothing) and counted in `unexpected`.
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QFont>
#include <QString>
#include <QStringList>

#include "gui/services/ui_services.h"

class QLineEdit;

namespace tamix {

class CImportDlg;

class ScriptedUi : public UiServices {
public:
    struct Message {
        QString text;
        QString caption;
        Icon icon = Icon::None;
    };
    using DialogHandler = std::function<void(QDialog&)>;
    using PrinterHandler = std::function<bool(QPrinter&)>;

    ScriptedUi();
    ~ScriptedUi() override;

    void onDialog(DialogHandler handler) { m_dialogs.push_back(std::move(handler)); }
    void answerConfirm(bool yes) { m_confirms.push_back(yes); }
    // The next file chooser (open or save) returns path; an empty path cancels. A save chooser
    // also reports `filter` as the one chosen, when given.
    void answerFile(const QString& path, const QString& filter = {}) { m_files.push_back({path, filter}); }
    // The next Import dialog: the handler sets its boxes (it is a CImportDlg, shown) and clicks
    // OK or leaves it, which cancels.
    using ImportHandler = std::function<void(CImportDlg&)>;
    void answerImport(ImportHandler handler) { m_imports.push_back(std::move(handler)); }
    void answerFont(std::optional<QFont> font) { m_fonts.push_back(std::move(font)); }
    // The next print or page setup dialog: the handler sets the printer up (for instance to a
    // PDF file) and returns whether the user confirmed.
    void answerPrinter(PrinterHandler handler) { m_printers.push_back(std::move(handler)); }
    // Print preview: the handler sets the printer up, then the pages are painted once on it.
    void answerPreview(PrinterHandler handler) { m_previews.push_back(std::move(handler)); }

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

    // Everything that was asked for, in order ("dialog About TAMIX", "confirm ...", "save").
    QStringList log;
    std::vector<Message> messages;
    std::vector<QString> questions;   // texts of the confirm() calls
    std::vector<QFont> fontsOffered;  // the initial font of each font dialog
    QStringList filtersOffered;       // the filters of each file chooser
    QStringList savesOffered;         // the folder or name each save chooser started from
    QStringList importsShown;         // the name each Import dialog was shown with
    int unexpected = 0;
    bool allScriptsUsed() const;

    // Helpers for dialog handlers.
    static QLineEdit* field(QDialog& dialog, int controlId);  // the edit with objectName "edit<id>"
    static void type(QDialog& dialog, int controlId, const QString& text);
    static void clickOk(QDialog& dialog);

private:
    // The next scripted answer; none, counted in `unexpected`, when the script has run out.
    template <class T>
    std::optional<T> take(std::deque<T>& script) {
        if (script.empty()) {
            ++unexpected;
            return std::nullopt;
        }
        std::optional<T> next(std::move(script.front()));
        script.pop_front();
        return next;
    }

    std::deque<DialogHandler> m_dialogs;
    std::deque<bool> m_confirms;
    std::deque<std::pair<QString, QString>> m_files;
    std::deque<ImportHandler> m_imports;
    std::deque<std::optional<QFont>> m_fonts;
    std::deque<PrinterHandler> m_printers;
    std::deque<PrinterHandler> m_previews;
    UiServices* m_previous = nullptr;
};

}  // namespace tamix
