/*
 * Answers the program's dialogs and questions from queues filled beforehand, so that code which
 * asks the user can run unattended. An object installs itself as the current UiServices when
 * constructed and puts the former one back when destroyed. Requests are written to log, and those
 * needing an answer take the front of their queue; an empty queue adds to unexpected and gives the
 * answer of a user who cancels.
 */
#include "gui/services/scripted_ui.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

namespace tamix {

// The current services must be read before they are replaced, or the destructor would have nothing
// to go back to.
ScriptedUi::ScriptedUi() {
    m_previous = &uiServices();
    setUiServices(this);
}

// Nested objects have to be destroyed in reverse order, as each restores what it found. If that
// was this very address, null is set instead, so that uiServices() falls back to its default and
// not to a dead object.
ScriptedUi::~ScriptedUi() {
    setUiServices(m_previous == this ? nullptr : m_previous);
}

// Finds answers that were queued but not asked for; unexpected counts the opposite case.
bool ScriptedUi::allScriptsUsed() const {
    return m_dialogs.empty() && m_confirms.empty() && m_files.empty() && m_fonts.empty() &&
           m_printers.empty() && m_previews.empty();
}

int ScriptedUi::execDialog(QDialog& dialog) {
    log << QStringLiteral("dialog ") + dialog.windowTitle();
    if (m_dialogs.empty()) {
        ++unexpected;
        return QDialog::Rejected;
    }
    // Taken off the queue before it runs, so a handler that leads to a second dialog gets the next
    // script and not itself again.
    DialogHandler handler = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    handler(dialog);
    // No event loop runs here, so a dialog the handler left open, or whose accept() did not close
    // it, ends as rejected.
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
    if (m_confirms.empty()) {
        ++unexpected;
        return false;
    }
    bool yes = m_confirms.front();
    m_confirms.pop_front();
    return yes;
}

// Shares m_files with saveFileName(), so paths must be queued in the order in which the two are
// asked for.
QString ScriptedUi::openFileName(QWidget*, const QString&, const QString&) {
    log << QStringLiteral("open");
    if (m_files.empty()) {
        ++unexpected;
        return {};
    }
    QString path = m_files.front();
    m_files.pop_front();
    return path;
}

QString ScriptedUi::saveFileName(QWidget*, const QString&, const QString&) {
    log << QStringLiteral("save");
    if (m_files.empty()) {
        ++unexpected;
        return {};
    }
    QString path = m_files.front();
    m_files.pop_front();
    return path;
}

std::optional<QFont> ScriptedUi::chooseFont(QWidget*, const QFont& initial) {
    log << QStringLiteral("font");
    fontsOffered.push_back(initial);
    if (m_fonts.empty()) {
        ++unexpected;
        return std::nullopt;
    }
    std::optional<QFont> font = m_fonts.front();
    m_fonts.pop_front();
    return font;
}

bool ScriptedUi::printDialog(QPrinter& printer, QWidget*) {
    log << QStringLiteral("print");
    if (m_printers.empty()) {
        ++unexpected;
        return false;
    }
    PrinterHandler handler = std::move(m_printers.front());
    m_printers.pop_front();
    return handler(printer);
}

// Takes from the same queue as printDialog(); handlers must be queued in the order of the calls.
bool ScriptedUi::pageSetupDialog(QPrinter& printer, QWidget*) {
    log << QStringLiteral("page setup");
    if (m_printers.empty()) {
        ++unexpected;
        return false;
    }
    PrinterHandler handler = std::move(m_printers.front());
    m_printers.pop_front();
    return handler(printer);
}

void ScriptedUi::printPreview(QPrinter& printer, QWidget*, const std::function<void(QPrinter*)>& paint,
                              int*) {
    log << QStringLiteral("preview");
    if (m_previews.empty()) {
        ++unexpected;
        return;
    }
    PrinterHandler handler = std::move(m_previews.front());
    m_previews.pop_front();
    // The handler can set up the printer first, and its result decides whether the pages are
    // painted at all.
    if (handler(printer)) paint(&printer);
}

// Finds a field by its object name: control 12 is "edit12". Gives nullptr when the dialog has
// none, which type() passes over silently.
QLineEdit* ScriptedUi::field(QDialog& dialog, int controlId) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(controlId));
}

void ScriptedUi::type(QDialog& dialog, int controlId, const QString& text) {
    if (QLineEdit* edit = field(dialog, controlId)) edit->setText(text);
}

void ScriptedUi::clickOk(QDialog& dialog) {
    // The OK button of every dialog is the default button.
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        // A disabled button ignores click(), so the dialog stays open and execDialog() rejects it.
        if (b->isDefault() || b->objectName() == QLatin1String("ok")) {
            b->click();
            return;
        }
    }
    dialog.accept();
}

}  // namespace tamix
