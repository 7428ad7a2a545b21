/*
 * Routes the program's dialogs, messages and file or printer questions through one replaceable
 * UiServices object. uiServices() gives the one set by setUiServices(), or a shared QtUiServices
 * when none is set. The Qt variant opens real modal dialogs; the headless one writes messages to
 * stderr, fills dialogs from its answers list and otherwise declines. showError() and
 * readNotices() build on message(), so they follow whichever object is installed.
 */
#include "gui/services/ui_services.h"

#include <cstdio>

#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStringList>

#include "gui/services/command_table.h"
#include "gui/services/import_dialog.h"

namespace tamix {

namespace {

QMessageBox::Icon toQt(UiServices::Icon icon) {
    switch (icon) {
    case UiServices::Icon::Information:
        return QMessageBox::Information;
    case UiServices::Icon::Warning:
        return QMessageBox::Warning;
    case UiServices::Icon::Critical:
        return QMessageBox::Critical;
    case UiServices::Icon::Question:
        return QMessageBox::Question;
    case UiServices::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Built on the first call, so it does not depend on the order in which globals are initialised.
QtUiServices& defaultServices() {
    static QtUiServices services;
    return services;
}

// Null means the default services. The pointer does not own its object, which must be replaced
// here before it is destroyed.
UiServices* g_services = nullptr;

}  // namespace

int QtUiServices::execDialog(QDialog& dialog) { return dialog.exec(); }

void QtUiServices::message(QWidget* parent, const QString& text, const QString& caption, Icon icon) {
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent);
    box.setPalette(dialogPalette());
    box.exec();
}

bool QtUiServices::confirm(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setPalette(dialogPalette());
    // Return therefore answers No, and so does Esc or closing the box, since No is the box's
    // reject button; going ahead takes a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Gives a null string when the user cancels, as saveFileName() does.
QString QtUiServices::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filters) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filters);
}

QString QtUiServices::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filters,
                                   QString* selectedFilter) {
    // QFileDialog asks before an existing file is replaced unless told not to.
    return QFileDialog::getSaveFileName(parent, caption, dir, filters, selectedFilter);
}

std::optional<DelimitedOptions> QtUiServices::importDialog(QWidget* parent, const QString& name, std::string_view text,
                                                           const DelimitedOptions& start) {
    CImportDlg dialog(name, text, start, parent);
    // The dialog is modal and gone on return, so text needs to stay valid just for this call.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.options();
}

std::optional<QFont> QtUiServices::chooseFont(QWidget* parent, const QFont& initial) {
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, initial, parent);
    // getFont() hands back the initial font on cancel, so ok is what tells a cancel from choosing
    // the same font again.
    if (!ok) return std::nullopt;
    return font;
}

bool QtUiServices::printDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtUiServices::pageSetupDialog(QPrinter& printer, QWidget* parent) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// pagesSideBySide goes in and out and may be null: 2 opens the preview with facing pages, and
// afterwards it holds the view the user left, for the next preview to start from.
void QtUiServices::printPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint,
                                int* pagesSideBySide) {
    QPrintPreviewDialog dialog(&printer, parent);
    // Sent whenever the preview needs its pages again, such as after a change of paper. Holding
    // paint by reference works because the dialog does not outlive this call.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* p) { paint(p); });
    auto* widget = dialog.findChild<QPrintPreviewWidget*>();
    if (widget && pagesSideBySide && *pagesSideBySide == 2) widget->setViewMode(QPrintPreviewWidget::FacingPagesView);
    dialog.exec();
    if (widget && pagesSideBySide) {
        // The overview of all pages matches neither case, so the number stays as it came in.
        if (widget->viewMode() == QPrintPreviewWidget::FacingPagesView) *pagesSideBySide = 2;
        else if (widget->viewMode() == QPrintPreviewWidget::SinglePageView) *pagesSideBySide = 1;
    }
}

// Uses up one answer per dialog that has a line edit, putting it into the first one found. With no
// answers left the dialog is not even shown.
int HeadlessUiServices::execDialog(QDialog& dialog) {
    if (answers.isEmpty()) return QDialog::Rejected;
    // Shown, so that the dialog fills its field as it would for a user, and answered at once.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    QLineEdit* field = dialog.findChild<QLineEdit*>();
    // Checked before an answer is taken, so a dialog without a field does not use up one meant for
    // a later dialog.
    if (!field) {
        dialog.reject();
        return QDialog::Rejected;
    }
    field->setText(answers.takeFirst());
    dialog.accept();
    // Still visible means that accept() did not close the dialog, for instance because it refused
    // the answer; no one is there to correct it, so it is rejected.
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

// Keeps a message to one line of stderr. Caption "a.csv" with a text of two lines, "x" and "y",
// prints "tamix: a.csv: x y"; the caption TAMIX is left out, as the prefix already says it.
void HeadlessUiServices::message(QWidget*, const QString& text, const QString& caption, Icon) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString head = caption.isEmpty() || caption == QLatin1String("TAMIX") ? QString()
                                                                                : caption + QStringLiteral(": ");
    std::fprintf(stderr, "tamix: %s%s\n", head.toLocal8Bit().constData(), line.toLocal8Bit().constData());
}

// The question is printed so that the output shows what was declined.
bool HeadlessUiServices::confirm(QWidget* parent, const QString& text, const QString& caption) {
    message(parent, text, caption, Icon::Question);
    return false;
}

QString HeadlessUiServices::openFileName(QWidget*, const QString&, const QString&, const QString&) { return {}; }

QString HeadlessUiServices::saveFileName(QWidget*, const QString&, const QString&, const QString&, QString*) {
    return {};
}

// Reads the text just to report its notices and returns start unchanged. Unlike the Qt variant it
// does not give nullopt: a reading that fails prints nothing here, and the caller still gets its
// options.
std::optional<DelimitedOptions> HeadlessUiServices::importDialog(QWidget* parent, const QString& name,
                                                                 std::string_view text, const DelimitedOptions& start) {
    const DelimitedPreview preview = previewDelimitedText(text, start, 0);
    if (!preview.error) readNotices(parent, name, preview.notices);
    return start;
}

// Sends one message per notice, because message() would turn the line breaks of the joined text
// into blanks and run the notices together.
void HeadlessUiServices::readNotices(QWidget* parent, const QString& name, const std::vector<std::string>& notices) {
    for (const std::string& n : notices) message(parent, QString::fromStdString(n), name, Icon::Information);
}

std::optional<QFont> HeadlessUiServices::chooseFont(QWidget*, const QFont&) { return std::nullopt; }

bool HeadlessUiServices::printDialog(QPrinter&, QWidget*) { return false; }

bool HeadlessUiServices::pageSetupDialog(QPrinter&, QWidget*) { return false; }

// paint is not called, so nothing is rendered.
void HeadlessUiServices::printPreview(QPrinter&, QWidget*, const std::function<void(QPrinter*)>&, int*) {}

void UiServices::readNotices(QWidget* parent, const QString& name, const std::vector<std::string>& notices) {
    // Without this an empty message box would appear after a reading with no notices.
    if (notices.empty()) return;
    QStringList lines;
    for (const std::string& n : notices) lines << QString::fromStdString(n);
    message(parent, lines.join(QLatin1Char('\n')), name, Icon::Information);
}

// Starts from the application's palette and fixes the greys together with the black text on them.
// Setting the background alone could leave light text on light grey under a dark desktop theme.
QPalette dialogPalette() {
    QPalette p = QGuiApplication::palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    p.setColor(QPalette::WindowText, QColor(0, 0, 0));
    p.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    p.setColor(QPalette::Button, QColor(192, 192, 192));
    return p;
}

UiServices& uiServices() { return g_services ? *g_services : defaultServices(); }

// Null brings back the default. The caller keeps ownership and must leave the object alive while
// it is set.
void setUiServices(UiServices* services) { g_services = services; }

void showError(QWidget* parent, const Error& error) {
    // The user stopped the work and needs no message about it.
    if (error.code == ErrorCode::Cancelled) return;
    const QString caption = error.code == ErrorCode::NotEnoughMemory ? QString() : QString::fromLatin1(kAppTitle);
    uiServices().message(parent, QString::fromUtf8(error.message().c_str()), caption, UiServices::Icon::Warning);
}

}  // namespace tamix
