/*
 * Builds a dialog that previews a delimited text and reads it again when one of four combo boxes
 * changes. The constructor reads once with the caller's options, puts the choices that reading
 * made into the boxes, and then calls refresh(). From then on the boxes hold the state: options()
 * turns their item data into DelimitedOptions, and refresh() parses with those and rebuilds the
 * table, the notices and the state of OK from m_preview. m_updating keeps changes made by
 * showChoices() from starting a reading.
 */
#include "gui/services/import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tamix {
namespace {

// The length is passed along, so a NUL byte inside a cell does not cut the text short.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The value travels as the item's data, and options() and select() work by that data, so items can
// be reordered or reworded without touching them. The & in a label becomes a shortcut to the box,
// because addRow makes the box the label's buddy.
QComboBox* addBox(QFormLayout* form, const QString& label, const char* name,
                  std::initializer_list<std::pair<const char*, int>> items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const auto& [text, value] : items) box->addItem(QString::fromUtf8(text), value);
    form->addRow(label, box);
    return box;
}

// A value the box does not offer leaves the selection as it was; showChoices() therefore adds an
// unlisted delimiter before it selects it.
void select(QComboBox* box, int value) {
    const int at = box->findData(value);
    if (at >= 0) box->setCurrentIndex(at);
}

}  // namespace

CImportDlg::CImportDlg(const QString& name, std::string_view text, const DelimitedOptions& start, QWidget* parent)
    : QDialog(parent), m_text(text) {
    setWindowTitle(QStringLiteral("Import"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(name, this);
    title->setObjectName(QStringLiteral("name"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto* form = new QFormLayout;
    m_delimiter = addBox(form, QStringLiteral("&Delimiter:"), "delimiter",
                         {{"Comma", ','}, {"Semicolon", ';'}, {"Tab", '\t'}, {"Vertical bar", '|'}, {"Space", ' '}},
                         this);
    m_decimal = addBox(form, QStringLiteral("D&ecimal mark:"), "decimal", {{"Point (1.5)", '.'}, {"Comma (1,5)", ','}},
                       this);
    m_labels = addBox(form, QStringLiteral("&Labels:"), "labels",
                      {{"First column", 1}, {"None (objects numbered 1, 2, ...)", 0}}, this);
    m_missing = addBox(form, QStringLiteral("&Missing values:"), "missing",
                       {{"Refuse the table", static_cast<int>(MissingPolicy::Refuse)},
                        {"Drop the objects that have one", static_cast<int>(MissingPolicy::DropObjects)},
                        {"Drop the descriptors that have one", static_cast<int>(MissingPolicy::DropDescriptors)}},
                       this);
    layout->addLayout(form);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("preview"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->setMinimumSize(560, 260);
    layout->addWidget(m_table, 1);

    m_notices = new QLabel(this);
    m_notices->setObjectName(QStringLiteral("notices"));
    m_notices->setWordWrap(true);
    m_notices->setTextFormat(Qt::PlainText);
    layout->addWidget(m_notices);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The first reading detects what was not given; the boxes then show what it took, and
    // every later reading uses the boxes.
    m_preview = previewDelimitedText(m_text, start, kPreviewRows);
    // The boxes are filled before their signals are connected. The table is still empty at this
    // point; the refresh() at the end of the constructor fills it, reading with what the boxes now
    // say.
    showChoices(m_preview.choices);
    for (QComboBox* box : {m_delimiter, m_decimal, m_labels, m_missing})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // currentIndexChanged also fires for changes made by code, so without this test
            // showChoices() could start a reading while some boxes still hold old values.
            if (!m_updating) refresh();
        });
    refresh();
}

// Starts from a default DelimitedOptions, not from the start given to the constructor, and sets
// the four fields that have a box. The characters were stored as int, so a comma comes back from
// 44 as ','.
DelimitedOptions CImportDlg::options() const {
    DelimitedOptions o;
    o.delimiter = static_cast<char>(m_delimiter->currentData().toInt());
    o.decimal = static_cast<char>(m_decimal->currentData().toInt());
    o.labelColumn = m_labels->currentData().toInt() != 0 ? LabelColumn::First : LabelColumn::None;
    o.missing = static_cast<MissingPolicy>(m_missing->currentData().toInt());
    return o;
}

void CImportDlg::showChoices(const DelimitedChoices& choices) {
    m_updating = true;
    // A detected delimiter outside the five listed gets an item of its own. A colon, for instance,
    // is not found, is appended under its delimiterName with the value 58, and can then be
    // selected like the others.
    if (m_delimiter->findData(static_cast<int>(choices.delimiter)) < 0)
        m_delimiter->addItem(fromUtf8(delimiterName(choices.delimiter)), static_cast<int>(choices.delimiter));
    select(m_delimiter, choices.delimiter);
    select(m_decimal, choices.decimal);
    select(m_labels, choices.labelColumn ? 1 : 0);
    select(m_missing, static_cast<int>(choices.missing));
    m_updating = false;
}

// Reads the text with the current boxes and redraws everything that depends on the result. The new
// preview replaces m_preview even when the reading failed, so preview() then carries the error.
void CImportDlg::refresh() {
    m_preview = previewDelimitedText(m_text, options(), kPreviewRows);
    const DelimitedPreview& p = m_preview;
    std::size_t columns = p.names.size();
    // Rows may be longer than the header. With 3 names and a row of 5 cells the table gets 5
    // columns, so no cell falls outside it.
    for (const auto& row : p.rows) columns = std::max(columns, row.size());
    m_table->clear();
    m_table->setColumnCount(static_cast<int>(columns));
    m_table->setRowCount(static_cast<int>(p.rows.size()));

    const QColor grey(150, 150, 150);
    const QColor missingBack(255, 236, 179);
    // Columns past the end of the roles count as left out: with 3 roles and 5 columns, the last
    // two are marked so. With no roles at all, the callers below skip this, and the columns go
    // unmarked and are drawn as descriptors.
    const auto roleOf = [&](std::size_t c) { return c < p.roles.size() ? p.roles[c] : ColumnRole::LeftOut; };
    QStringList headers;
    for (std::size_t c = 0; c < columns; ++c) {
        QString header = c < p.names.size() ? fromUtf8(p.names[c]) : QString();
        if (!p.roles.empty()) {
            switch (roleOf(c)) {
            case ColumnRole::Label:
                header = header.isEmpty() ? QStringLiteral("(labels)") : header + QStringLiteral(" (labels)");
                break;
            case ColumnRole::LeftOut:
                header += QStringLiteral(" (left out)");
                break;
            case ColumnRole::Dropped:
                header += QStringLiteral(" (dropped)");
                break;
            case ColumnRole::Descriptor:
                break;
            }
        }
        headers << header;
    }
    m_table->setHorizontalHeaderLabels(headers);
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        const bool rowDropped = r < p.rowDropped.size() && p.rowDropped[r];
        for (std::size_t c = 0; c < p.rows[r].size(); ++c) {
            // p.missing needs an entry for each row that has cells; within a row, cells past the
            // end of its flags count as present.
            const bool missing = c < p.missing[r].size() && p.missing[r][c];
            // A missing cell that has text keeps it, so the user sees what was taken as missing;
            // the placeholder stands in for an empty one.
            auto* item = new QTableWidgetItem(missing && p.rows[r][c].empty() ? QStringLiteral("(missing)")
                                                                              : fromUtf8(p.rows[r][c]));
            const ColumnRole role = p.roles.empty() ? ColumnRole::Descriptor : roleOf(c);
            if (role == ColumnRole::Label) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // The highlight is kept for columns in use. A missing cell in a dropped or left-out
            // column gets the tooltip and grey text instead.
            if (missing && role == ColumnRole::Descriptor) item->setBackground(missingBack);
            if (missing) item->setToolTip(QStringLiteral("missing value"));
            if (rowDropped || role == ColumnRole::LeftOut || role == ColumnRole::Dropped) item->setForeground(grey);
            // The table takes ownership of the item; the clear() of the next refresh deletes it.
            m_table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    m_table->resizeColumnsToContents();

    QStringList lines;
    if (p.error) {
        QString refusal = fromUtf8(p.error->message());
        // The refusal comes of the choice below the preview, which can read the table anyway.
        if (p.error->code == ErrorCode::MissingValue)
            refusal += QStringLiteral(
                "; under Missing values, choose to drop the objects or the descriptors that "
                "have one");
        lines << refusal;
    }
    for (const std::string& n : p.notices) lines << fromUtf8(n);
    m_notices->setText(lines.join(QLatin1Char('\n')));
    QPalette palette = m_notices->palette();
    // The label keeps its palette between readings, so the normal colour has to be put back after
    // an error. It is taken from Text, as WindowText may still be the red of the last refusal.
    palette.setColor(QPalette::WindowText, p.error ? QColor(170, 0, 0) : palette.color(QPalette::Text));
    m_notices->setPalette(palette);
    // With OK disabled, a text that was refused cannot be accepted by that button until another
    // choice makes it readable.
    m_ok->setEnabled(!p.error);
}

}  // namespace tamix
