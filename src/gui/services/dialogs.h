#pragma once
// The four option dialogs: About (100), the value dialog (101, "Transformation Value"), the
// separator dialog (102) and the page dialog (103, "Page Settings in 0.1 mm"). Each holds its
// values in plain members that the caller sets before running it and reads after OK; none
// touches the settings. Controls stand where the dialog templates put them, in dialog units
// of the dialog's font; each edit control is named "edit<id>" (edit101 ... edit106).
//
// On OK the edit texts are read back by the rules of dialog_values.h; the first text that is
// refused shows its message, and the dialog stays open with the user's text in place and the
// focus (and the selection) on that field.
#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

#include "core/base/result.h"

class QLineEdit;
class QPushButton;

namespace tamix {

class DialogBase : public QDialog {
    Q_OBJECT
public:
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    DialogBase(const char* caption, int width, int height, QWidget* parent);
    // Dialog units -> pixels.
    QRect unitsRect(int x, int y, int w, int h) const;
    QLineEdit* addEdit(int id, int x, int y, int w, int h);
    void addLabel(const char* text, int x, int y, int w, int h);
    void addButtons(int okX, int okY, int okW, int okH, int cancelX, int cancelY, int cancelW, int cancelH);
    // Members -> controls, once, when the dialog is first shown.
    virtual void loadFields() {}
    void showEvent(QShowEvent* event) override;
    // Reports a refused field and keeps the dialog open on it.
    void refuse(QLineEdit* field, const std::string& message);

    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

private:
    bool m_loaded = false;
    int m_baseX = 6;
    int m_baseY = 13;
};

class CAboutDlg : public DialogBase {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CValueDlg : public DialogBase {
    Q_OBJECT
public:
    explicit CValueDlg(QWidget* parent = nullptr);
    float value = 0.0f;
    void loadFields() override;
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
};

// The cluster window's cut dialogs: "Cut at Groups" asks for a number of groups, "Cut at
// Height" for a height, "Cut Levels" for the largest number of groups its report goes up to
// (edit107). On OK the text goes to check, which gives the cut level (the number, for Cut
// Levels) or an Error whose message is shown while the dialog stays open.
class CCutDlg : public DialogBase {
    Q_OBJECT
public:
    enum class Kind { Groups, Height, MaxGroups };
    CCutDlg(Kind kind, QWidget* parent = nullptr);
    std::string text;  // the edit text the dialog opens with
    std::function<Result<double>(const std::string&)> check;
    double level = 0.0;  // on OK: what check gave
    void loadFields() override;
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
};

// Find Object: asks for a label or the start of one (edit108); any text is taken, an empty one
// too (it clears the marks).
class CFindDlg : public DialogBase {
    Q_OBJECT
public:
    explicit CFindDlg(QWidget* parent = nullptr);
    std::string text;  // the edit text the dialog opens with, and on OK the one typed
    void loadFields() override;
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
};

class CSeparatorDlg : public DialogBase {
    Q_OBJECT
public:
    explicit CSeparatorDlg(QWidget* parent = nullptr);
    std::string separatorText;
    void loadFields() override;
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
};

class CPageSettingsDlg : public DialogBase {
    Q_OBJECT
public:
    explicit CPageSettingsDlg(QWidget* parent = nullptr);
    std::int16_t height = 0;
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t width = 0;
    void loadFields() override;
    void accept() override;

private:
    QLineEdit* m_left = nullptr;    // 103
    QLineEdit* m_top = nullptr;     // 104
    QLineEdit* m_height = nullptr;  // 105
    QLineEdit* m_width = nullptr;   // 106
};

}  // namespace tamix
