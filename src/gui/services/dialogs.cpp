/*
 * Builds the program's small modal dialogs from fixed positions in dialog units and moves values
 * between their public members and their edit fields. DialogBase does the shared work: it scales
 * units to the font, makes the controls, and calls loadFields() at the first show, so the caller
 * sets the members after construction and before showing. OK leads to the accept() of the concrete
 * dialog, which reads the edits back and either closes through QDialog::accept() or stays open
 * through refuse().
 */
#include "gui/services/dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/app/dialog_values.h"
#include "gui/services/ui_services.h"

namespace tamix {

namespace {

// The size is passed along, so the text does not end at an embedded zero byte.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The unit sizes must be known before a derived constructor adds controls, as unitsRect() depends
// on them.
DialogBase::DialogBase(const char* caption, int width, int height, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromLatin1(caption));
    setModal(true);
    setPalette(dialogPalette());
    // Dialog units: a quarter of the font's average character width across, an eighth of its
    // height down.
    QFontMetrics fm(font());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters' width divided by 26 is twice the average, so adding 1 and halving rounds to
    // the nearest pixel: a width of 312 gives 12, then 13 / 2 = 6.
    m_baseX = std::max(1, (fm.horizontalAdvance(alphabet) / 26 + 1) / 2);
    m_baseY = std::max(1, fm.height());
    setFixedSize(unitsRect(0, 0, width, height).size());
}

// Adding half the divisor rounds to the nearest pixel. With a base of 6 by 13, a size of 159 x 70
// units becomes 956 / 4 = 239 by 914 / 8 = 114 pixels.
QRect DialogBase::unitsRect(int x, int y, int w, int h) const {
    auto px = [this](int u) { return (u * m_baseX + 2) / 4; };
    auto py = [this](int u) { return (u * m_baseY + 4) / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

// The dialog is the edit's Qt parent and deletes it, so the pointers kept in the derived classes
// do not own anything.
QLineEdit* DialogBase::addEdit(int id, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setGeometry(unitsRect(x, y, w, h));
    return edit;
}

void DialogBase::addLabel(const char* text, int x, int y, int w, int h) {
    auto* label = new QLabel(QString::fromLatin1(text), this);
    QRect r = unitsRect(x, y, w, h);
    // The templates were measured for a narrower font: a label that would be cut grows to the
    // left, keeping its right edge beside its field, as far as the dialog's margin allows.
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (needed > r.width()) {
        const int margin = unitsRect(4, 0, 0, 0).left();
        // QRect's right() is left + width - 1, hence the + 1. With right() at 132 and 60 pixels
        // needed, the left edge moves to 73 and the right edge stays.
        r.setLeft(std::max(margin, r.right() + 1 - needed));
        // When the margin stopped the growth to the left, the rest of the text runs out to the
        // right.
        if (r.width() < needed) r.setWidth(needed);
    }
    const int neededHeight = label->fontMetrics().height();
    // The missing height is split above and below to keep the text centred on its row: 5 pixels
    // become 2 above and 3 below.
    if (const int d = neededHeight - r.height(); d > 0) r.adjust(0, -(d / 2), 0, d - d / 2);
    label->setGeometry(r);
}

void DialogBase::addButtons(int okX, int okY, int okW, int okH, int cancelX, int cancelY, int cancelW, int cancelH) {
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setGeometry(unitsRect(okX, okY, okW, okH));
    m_ok->setDefault(true);
    // accept() is virtual, so this one connection reaches the override of each derived dialog.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // A cancel width of 0 means no Cancel button, as in the About dialog; cancelButton() then
    // returns nullptr.
    if (cancelW > 0) {
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("cancel"));
        m_cancel->setGeometry(unitsRect(cancelX, cancelY, cancelW, cancelH));
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
}

void DialogBase::showEvent(QShowEvent* event) {
    // Later shows skip the loading, so the edits keep their texts and members changed after the
    // first show are not picked up.
    if (!m_loaded) {
        m_loaded = true;
        loadFields();
    }
    QDialog::showEvent(event);
}

void DialogBase::refuse(QLineEdit* field, const std::string& message) {
    uiServices().message(this, fromUtf8(message), QString::fromLatin1("TAMIX"), UiServices::Icon::Warning);
    field->setFocus(Qt::OtherFocusReason);
    // With the whole text selected, the next typing replaces it.
    field->selectAll();
}

// About TAMIX: 217 x 55 units.
CAboutDlg::CAboutDlg(QWidget* parent) : DialogBase("About TAMIX", 217, 55, parent) {
    auto* icon = new QLabel(this);
    const QRect r = unitsRect(11, 17, 18, 20);
    icon->setGeometry(r);
    // The smaller side is used so that a square icon fits the area, which need not be square in
    // pixels.
    icon->setPixmap(QIcon(QStringLiteral(":/tamix/icons/tamix.png")).pixmap(std::min(r.width(), r.height())));
    addLabel("TAMIX Version 2.0", 40, 10, 119, 8);
    addLabel("Multivariate analysis of data tables", 40, 25, 151, 8);
    addButtons(176, 6, 32, 14, 0, 0, 0, 0);
}

// Transformation Value: 159 x 70 units.
CValueDlg::CValueDlg(QWidget* parent) : DialogBase("Transformation Value", 159, 70, parent) {
    addLabel("Value:", 57, 20, 31, 8);
    m_edit = addEdit(101, 98, 18, 23, 13);
    addButtons(12, 49, 45, 14, 88, 49, 45, 14);
}

void CValueDlg::loadFields() { m_edit->setText(fromUtf8(formatDialogValue(value))); }

void CValueDlg::accept() {
    Result<float> v = parseDialogValue(m_edit->text().toStdString());
    // Returning before the assignment leaves value as it was when the text is refused.
    if (!v) return refuse(m_edit, v.error().message());
    value = *v;
    QDialog::accept();
}

// Cut at Groups, Cut at Height: 159 x 70 units, as the value dialog.
CCutDlg::CCutDlg(Kind kind, QWidget* parent)
    : DialogBase(kind == Kind::Groups   ? "Cut at Groups"
                 : kind == Kind::Height ? "Cut at Height"
                                        : "Cut Levels",
                 159, 70, parent) {
    if (kind == Kind::MaxGroups) {
        // The longer label takes room from the edit, which holds a count of at most five digits.
        addLabel("Largest number of groups:", 12, 20, 100, 8);
        m_edit = addEdit(107, 116, 18, 30, 13);
    } else {
        addLabel(kind == Kind::Groups ? "Number of groups:" : "Height:", 12, 20, 80, 8);
        // Both layouts end the edit at the same right edge: 98 + 48 and 116 + 30 are each 146
        // units.
        m_edit = addEdit(107, 98, 18, 48, 13);
    }
    addButtons(12, 49, 45, 14, 88, 49, 45, 14);
}

void CCutDlg::loadFields() { m_edit->setText(fromUtf8(text)); }

void CCutDlg::accept() {
    // Stored before the check, so text holds what was typed even after a refusal, while level
    // changes only on success.
    text = m_edit->text().toStdString();
    // Without a check any text is accepted and level keeps its earlier value.
    if (!check) return QDialog::accept();
    Result<double> v = check(text);
    if (!v) return refuse(m_edit, v.error().message());
    level = *v;
    QDialog::accept();
}

// Find Object: 159 x 70 units, as the value dialog, with room for a label.
CFindDlg::CFindDlg(QWidget* parent) : DialogBase("Find Object", 159, 70, parent) {
    addLabel("Label or its start:", 12, 20, 80, 8);
    m_edit = addEdit(108, 76, 18, 71, 13);
    addButtons(12, 49, 45, 14, 88, 49, 45, 14);
}

void CFindDlg::loadFields() { m_edit->setText(fromUtf8(text)); }

void CFindDlg::accept() {
    text = m_edit->text().toStdString();
    QDialog::accept();
}

// Separator: 159 x 70 units.
CSeparatorDlg::CSeparatorDlg(QWidget* parent) : DialogBase("Separator", 159, 70, parent) {
    addLabel("Data separator char:", 22, 18, 68, 11);
    m_edit = addEdit(102, 98, 18, 23, 13);
    addButtons(12, 49, 45, 14, 88, 49, 45, 14);
}

// The edit shows a formatted version of the separator, not the stored text, so accept() must parse
// it before storing it.
void CSeparatorDlg::loadFields() { m_edit->setText(fromUtf8(formatSeparatorText(separatorText))); }

void CSeparatorDlg::accept() {
    Result<std::string> v = parseSeparatorText(m_edit->text().toStdString());
    if (!v) return refuse(m_edit, v.error().message());
    separatorText = *v;
    QDialog::accept();
}

// Page Settings in 0.1 mm: 187 x 77 units. The controls are made in the template's order,
// which is also the tab order: OK, Cancel, then the four fields.
CPageSettingsDlg::CPageSettingsDlg(QWidget* parent) : DialogBase("Page Settings in 0.1 mm", 187, 77, parent) {
    addButtons(131, 6, 50, 14, 131, 23, 50, 14);
    m_left = addEdit(103, 83, 7, 33, 12);
    m_top = addEdit(104, 83, 22, 33, 12);
    m_height = addEdit(105, 83, 38, 33, 12);
    m_width = addEdit(106, 83, 55, 33, 12);
    addLabel("Horizontal Position:", 13, 8, 68, 8);
    addLabel("Vertical Position:", 13, 24, 68, 8);
    addLabel("Height:", 13, 41, 68, 8);
    addLabel("Width:", 13, 58, 68, 8);
    // Opens at the top left corner of the parent widget, or at the origin of the screen
    // coordinates without a parent.
    move(parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0));
}

void CPageSettingsDlg::loadFields() {
    PageRect rect;
    rect.left = left;
    rect.top = top;
    // In this exchange right and bottom carry the width and the height, not edge positions;
    // accept() unpacks them the same way, so the two must change together.
    rect.right = width;
    rect.bottom = height;
    const PageFieldTexts t = pageFieldTexts(rect);
    m_height->setText(fromUtf8(t.height));
    m_left->setText(fromUtf8(t.left));
    m_top->setText(fromUtf8(t.top));
    m_width->setText(fromUtf8(t.width));
}

void CPageSettingsDlg::accept() {
    PageFieldTexts t;
    t.height = m_height->text().toStdString();
    t.left = m_left->text().toStdString();
    t.top = m_top->text().toStdString();
    t.width = m_width->text().toStdString();
    PageField bad = PageField::Height;
    // The four texts are parsed together, and bad names the field to return to. The members are
    // assigned only after all of them pass, so a refusal leaves the old set complete.
    Result<PageRect> r = parsePageFields(t, &bad);
    if (!r) {
        QLineEdit* field = bad == PageField::Left    ? m_left
                           : bad == PageField::Top   ? m_top
                           : bad == PageField::Width ? m_width
                                                     : m_height;
        return refuse(field, r.error().message());
    }
    height = r->bottom;
    left = r->left;
    top = r->top;
    width = r->right;
    QDialog::accept();
}

}  // namespace tamix
