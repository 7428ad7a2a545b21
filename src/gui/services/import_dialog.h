#pragma once
// The Import dialog: how a delimited text (a CSV or TSV file, or a table pasted from the
// clipboard) will be read. It shows the first rows as the reader takes them, the label column
// in bold, the descriptors as they are, left-out and dropped columns and dropped rows in grey,
// missing cells marked, and the reader's notices or its refusal; and it offers the choices:
// the delimiter, the decimal mark, the label column and the missing-value policy, set at first
// to what the reader detected. Every change reads the text again. OK is enabled while the
// text would be read; options() are then the choices to read it with.
#include <string>

#include <QDialog>

#include "core/document/delimited_reader.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tamix {

class CImportDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewRows = 20;

    // `text` must outlive the dialog.
    CImportDlg(const QString& name, std::string_view text, const DelimitedOptions& start, QWidget* parent = nullptr);

    DelimitedOptions options() const;
    const DelimitedPreview& preview() const { return m_preview; }

    // The controls, by what they choose (also named "delimiter", "decimal", "labels",
    // "missing", "preview", "notices" for tests).
    QComboBox* delimiterBox() const { return m_delimiter; }
    QComboBox* decimalBox() const { return m_decimal; }
    QComboBox* labelsBox() const { return m_labels; }
    QComboBox* missingBox() const { return m_missing; }
    QTableWidget* previewTable() const { return m_table; }
    QLabel* noticeLabel() const { return m_notices; }
    QPushButton* okButton() const { return m_ok; }

private:
    void refresh();
    void showChoices(const DelimitedChoices& choices);

    std::string_view m_text;
    DelimitedPreview m_preview;
    bool m_updating = false;
    QComboBox* m_delimiter = nullptr;
    QComboBox* m_decimal = nullptr;
    QComboBox* m_labels = nullptr;
    QComboBox* m_missing = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_notices = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace tamix
