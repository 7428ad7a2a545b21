/*
 * Stands in for the program's user interface services and answers requests from queues, one queue
 * per kind of answer. A request is first written to the log, then takes the front entry of its
 * queue; an empty queue yields the cancelling answer. Dialogs are shown without a modal loop and
 * handed to the scripted handler, which works their widgets directly. Messages need no script and
 * are only recorded.
 */
#include "support/scripted_ui.h"

#include "gui/services/import_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

namespace tamix {

// The previous services are read before this object replaces them, so that the destructor can put
// them back. Nested instances must therefore be destroyed in reverse order of creation.
ScriptedUi::ScriptedUi() {
    m_previous = &uiServices();
    setUiServices(this);
}

ScriptedUi::~ScriptedUi() { setUiServices(m_previous == this ? nullptr : m_previous); }

// Tells only of answers left over; requests that found no answer show up in the unexpected count.
bool ScriptedUi::allScriptsUsed() const {
    return m_dialogs.empty() && m_confirms.empty() && m_files.empty() && m_imports.empty() && m_fonts.empty() &&
           m_printers.empty() && m_previews.empty();
}

int ScriptedUi::execDialog(QDialog& dialog) {
    log << QStringLiteral("dialog ") + dialog.windowTitle();
    std::optional<DialogHandler> handler = take(m_dialogs);
    if (!handler) return QDialog::Rejected;
    // Preset so that a handler that closes nothing leaves a rejected result. Accepting hides the
    // dialog, so the visibility test below then leaves the accepted result alone.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    (*handler)(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

void ScriptedUi::message(QWidget*, const QString& text, const QString& caption, Icon icon) {
    log << QStringLiteral("message ") + text;
    messages.push_back(Message{text, caption, icon});
}

bool ScriptedUi::confirm(QWidget*, const QString& text, const QString&) {
    log << QStringLiteral("confirm ") + text;
    questions.push_back(text);
    return take(m_confirms).value_or(false);
}

// Takes from the same queue as saveFileName, so answers must be queued in the order the program
// opens its choosers, whichever kind they are.
QString ScriptedUi::openFileName(QWidget*, const QString&, const QString&, const QString& filters) {
    log << QStringLiteral("open");
    filtersOffered << filters;
    return take(m_files).value_or(std::pair<QString, QString>()).first;
}

QString ScriptedUi::saveFileName(QWidget*, const QString&, const QString& dir, const QString& filters,
                                 QString* selectedFilter) {
    log << QStringLiteral("save");
    filtersOffered << filters;
    savesOffered << dir;
    const auto answer = take(m_files).value_or(std::pair<QString, QString>());
    // Without a scripted filter the caller's own choice stays untouched.
    if (selectedFilter && !answer.second.isEmpty()) *selectedFilter = answer.second;
    return answer.first;
}

std::optional<DelimitedOptions> ScriptedUi::importDialog(QWidget* parent, const QString& name, std::string_view text,
                                                         const DelimitedOptions& start) {
    log << QStringLiteral("import ") + name;
    importsShown << name;
    std::optional<ImportHandler> handler = take(m_imports);
    if (!handler) return std::nullopt;
    // Built only once a handler is at hand; an unscripted import returns before any dialog exists.
    CImportDlg dialog(name, text, start, parent);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    (*handler)(dialog);
    if (dialog.isVisible()) dialog.reject();
    if (dialog.result() != QDialog::Accepted) return std::nullopt;
    return dialog.options();
}

std::optional<QFont> ScriptedUi::chooseFont(QWidget*, const QFont& initial) {
    log << QStringLiteral("font");
    fontsOffered.push_back(initial);
    // The queue holds optional fonts, so a scripted cancel and an empty queue both return no font,
    // but only the empty queue counts as unexpected.
    return take(m_fonts).value_or(std::nullopt);
}

bool ScriptedUi::printDialog(QPrinter& printer, QWidget*) {
    log << QStringLiteral("print");
    std::optional<PrinterHandler> handler = take(m_printers);
    return handler && (*handler)(printer);
}

// Shares its queue with printDialog, so the order of the scripted answers matters across both.
bool ScriptedUi::pageSetupDialog(QPrinter& printer, QWidget*) {
    log << QStringLiteral("page setup");
    std::optional<PrinterHandler> handler = take(m_printers);
    return handler && (*handler)(printer);
}

void ScriptedUi::printPreview(QPrinter& printer, QWidget*, const std::function<void(QPrinter*)>& paint, int*) {
    log << QStringLiteral("preview");
    std::optional<PrinterHandler> handler = take(m_previews);
    // Painting happens only if the handler confirms, and after it has set the printer up.
    if (handler && (*handler)(printer)) paint(&printer);
}

QLineEdit* ScriptedUi::field(QDialog& dialog, int controlId) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(controlId));
}

// Does nothing when the dialog has no edit with that id.
void ScriptedUi::type(QDialog& dialog, int controlId, const QString& text) {
    if (QLineEdit* edit = field(dialog, controlId)) edit->setText(text);
}

void ScriptedUi::clickOk(QDialog& dialog) {
    // The OK button of every dialog is the default button.
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->isDefault() || b->objectName() == QLatin1String("ok")) {
            b->click();
            return;
        }
    }
    // With no matching button the dialog is accepted directly, bypassing any click handler.
    dialog.accept();
}

}  // namespace tamix
