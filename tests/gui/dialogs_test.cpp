// The option dialogs typed into as a user does: what each shows when it opens, the texts it
// refuses (the dialog stays open with the text in place and the focus on the field), and what
// reaches the settings on OK and on Cancel.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/app/dialog_values.h"
#include "gui/services/dialogs.h"
#include "gui/document/tamix_doc.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

QStringList labels(const QDialog& d) {
    QStringList texts;
    for (QLabel* l : d.findChildren<QLabel*>())
        if (!l->text().isEmpty()) texts << l->text();
    return texts;
}

// Types `text` into field `id`, presses OK, and checks that the dialog refused it with
// `message` and kept the text and the focus in that field.
void expectRefused(ScriptedUi& ui, QDialog& d, int id, const QString& text, const char* message) {
    const size_t before = ui.messages.size();
    ScriptedUi::type(d, id, text);
    ScriptedUi::clickOk(d);
    QCOMPARE(ui.messages.size(), before + 1);
    QCOMPARE(ui.messages.back().text, QString::fromLatin1(message));
    QCOMPARE(ui.messages.back().caption, QStringLiteral("TAMIX"));
    QVERIFY(d.isVisible());
    QCOMPARE(ScriptedUi::field(d, id)->text(), text);
    QCOMPARE(d.focusWidget(), ScriptedUi::field(d, id));
}

// Every label shows its whole text inside the dialog and clear of the edit fields.
void expectLabelsWhole(QDialog& d) {
    for (QLabel* l : d.findChildren<QLabel*>()) {
        if (l->text().isEmpty()) continue;
        QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
        QVERIFY2(d.rect().contains(l->geometry()), qPrintable(l->text()));
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            QVERIFY2(!l->geometry().intersects(e->geometry()), qPrintable(l->text()));
    }
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void valueDialogRefusesWhatIsNotANumber();
    void valueCommandsClearTheirBitWithoutADialog();
    void flexibleStrategyAsksForAlpha();
    void separatorDialogTakesOneCharacter();
    void pageDialogReportsTheHeightFieldFirst();
    void aboutBoxShowsTheVersion();
};

void DialogsTest::valueDialogRefusesWhatIsNotANumber() {
    ShellSession s;
    s.start();
    bool seen = false;
    s.ui->onDialog([&](QDialog& d) {
        seen = true;
        QCOMPARE(d.windowTitle(), QStringLiteral("Transformation Value"));
        QCOMPARE(labels(d), QStringList({"Value:"}));
        QCOMPARE(ScriptedUi::field(d, 101)->text(), QStringLiteral("1."));
        expectRefused(*s.ui, d, 101, QStringLiteral("abc"), "Please enter a number.");
        expectRefused(*s.ui, d, 101, QString(), "Please enter a number.");
        expectRefused(*s.ui, d, 101, QStringLiteral("1,5"), "Please enter a number.");
        // A number, but one the setting cannot hold: said as such.
        expectRefused(*s.ui, d, 101, QStringLiteral("1e39"), kBeyondSinglePrecision);
        ScriptedUi::type(d, 101, QStringLiteral("1e-3"));
        ScriptedUi::clickOk(d);
        QVERIFY(!d.isVisible());
    });
    s.run(C::Logaritmisize);
    QVERIFY(seen);
    QCOMPARE(s.settings().logConstant, static_cast<double>(0.001f));
    QVERIFY(s.marked(C::Logaritmisize));

    // Cancel changes nothing and leaves the item unchecked.
    s.run(C::PowerTransformation);  // no dialog scripted: answered with Cancel
    QCOMPARE(s.ui->unexpected, 1);
    QVERIFY(!s.marked(C::PowerTransformation));
    QCOMPARE(s.settings().powerExponent, 2.0);
}

void DialogsTest::valueCommandsClearTheirBitWithoutADialog() {
    ShellSession s;
    s.start("[MenuSettings]\r\nTransformation=1\r\n");
    QVERIFY(s.marked(C::Logaritmisize));
    s.run(C::Logaritmisize);
    QVERIFY(!s.marked(C::Logaritmisize));
    QVERIFY(s.ui->log.isEmpty());

    // The power exponent starts as 2 and shows as "2."; OK on it keeps 2 and checks the item.
    s.ui->onDialog([](QDialog& d) {
        QCOMPARE(ScriptedUi::field(d, 101)->text(), QStringLiteral("2."));
        ScriptedUi::clickOk(d);
    });
    s.run(C::PowerTransformation);
    QCOMPARE(s.settings().powerExponent, 2.0);
    QVERIFY(s.marked(C::PowerTransformation));
    // 0.7 through the dialog carries float precision.
    s.run(C::PowerTransformation);
    s.ui->onDialog([](QDialog& d) {
        QCOMPARE(ScriptedUi::field(d, 101)->text(), QStringLiteral("2."));
        ScriptedUi::type(d, 101, QStringLiteral("0.7"));
        ScriptedUi::clickOk(d);
    });
    s.run(C::PowerTransformation);
    QCOMPARE(s.settings().powerExponent, static_cast<double>(0.7f));
    s.run(C::PowerTransformation);
    s.ui->onDialog([](QDialog& d) { QCOMPARE(ScriptedUi::field(d, 101)->text(), QStringLiteral("0.7")); });
    s.run(C::PowerTransformation);
    QVERIFY(s.ui->allScriptsUsed());
    QCOMPARE(s.ui->unexpected, 0);
}

void DialogsTest::flexibleStrategyAsksForAlpha() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    s.ui->onDialog([](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Transformation Value"));
        QCOMPARE(ScriptedUi::field(d, 101)->text(), QStringLiteral("0.7"));
    });  // left open: cancelled
    s.run(C::FlexibleStrategy);
    QCOMPARE(s.settings().alpha, 0.7);
    QCOMPARE(s.settings().clusterMethod, Strategy{});
    QVERIFY(s.settings().clusterCode.empty());

    s.ui->onDialog([](QDialog& d) {
        ScriptedUi::type(d, 101, QStringLiteral("0.3"));
        ScriptedUi::clickOk(d);
    });
    s.run(C::FlexibleStrategy);
    QCOMPARE(s.settings().alpha, static_cast<double>(0.3f));
    QCOMPARE(s.settings().clusterMethod, Strategy::Flexible);
    QCOMPARE(s.settings().clusterCode, std::string("Fl"));
    QCOMPARE(s.app->mainFrame()->activeView()->document().sourceView(), s.windows().first()->widget());

    s.run(C::Ward);
    QCOMPARE(s.settings().clusterMethod, Strategy::Ward);
    QCOMPARE(s.settings().clusterCode, std::string("Wa"));
    QCOMPARE(s.settings().alpha, static_cast<double>(0.3f));
}

void DialogsTest::separatorDialogTakesOneCharacter() {
    ShellSession s;
    s.start();
    s.ui->onDialog([&](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Separator"));
        QCOMPARE(labels(d), QStringList({"Data separator char:"}));
        expectLabelsWhole(d);
        // The tab shows as \t.
        QCOMPARE(ScriptedUi::field(d, 102)->text(), QStringLiteral("\\t"));
        expectRefused(*s.ui, d, 102, QStringLiteral(";;"), "Please enter no more than 1 characters.");
        // An empty separator would make every table unreadable.
        expectRefused(*s.ui, d, 102, QString(), "Please enter a separator character.");
        ScriptedUi::type(d, 102, QStringLiteral(";"));
        ScriptedUi::clickOk(d);
        QVERIFY(!d.isVisible());
    });
    s.run(C::DataSeparator);
    QCOMPARE(s.settings().separator, std::string(";"));

    // The new separator reads the semicolon table; Cancel keeps it.
    QVERIFY(s.app->openDocumentFile(testData("semicolon_2x3.tab")));
    QCOMPARE(s.activeTitle(), QStringLiteral("semicolon_2x3:rTb"));
    s.ui->onDialog([](QDialog& d) {
        QCOMPARE(ScriptedUi::field(d, 102)->text(), QStringLiteral(";"));
        ScriptedUi::type(d, 102, QStringLiteral(","));
    });
    s.run(C::DataSeparator);
    QCOMPARE(s.settings().separator, std::string(";"));

    // The tab typed back as \t after another separator was chosen.
    s.ui->onDialog([](QDialog& d) {
        QCOMPARE(ScriptedUi::field(d, 102)->text(), QStringLiteral(";"));
        ScriptedUi::type(d, 102, QStringLiteral("\\t"));
        ScriptedUi::clickOk(d);
        QVERIFY(!d.isVisible());
    });
    s.run(C::DataSeparator);
    QCOMPARE(s.settings().separator, std::string("\t"));
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    QVERIFY(s.ui->allScriptsUsed());
}

void DialogsTest::pageDialogReportsTheHeightFieldFirst() {
    ShellSession s;
    s.start();
    s.ui->onDialog([&](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Page Settings in 0.1 mm"));
        QCOMPARE(labels(d), QStringList({"Horizontal Position:", "Vertical Position:", "Height:", "Width:"}));
        expectLabelsWhole(d);
        // The fields stand in the order 103, 104, 105, 106 from the top, beside their labels.
        QCOMPARE(ScriptedUi::field(d, 103)->text(), QStringLiteral("0"));
        QCOMPARE(ScriptedUi::field(d, 104)->text(), QStringLiteral("0"));
        QCOMPARE(ScriptedUi::field(d, 105)->text(), QStringLiteral("1000"));
        QCOMPARE(ScriptedUi::field(d, 106)->text(), QStringLiteral("1800"));
        for (int id = 103; id < 106; ++id)
            QVERIFY(ScriptedUi::field(d, id)->geometry().top() < ScriptedUi::field(d, id + 1)->geometry().top());

        ScriptedUi::type(d, 103, QStringLiteral("ten"));
        expectRefused(*s.ui, d, 105, QStringLiteral("12.5"), "Please enter an integer.");
        QCOMPARE(ScriptedUi::field(d, 103)->text(), QStringLiteral("ten"));
        ScriptedUi::type(d, 105, QStringLiteral("800"));
        expectRefused(*s.ui, d, 103, QStringLiteral("ten"), "Please enter an integer.");
        // An integer, but beyond what the page rectangle holds.
        expectRefused(*s.ui, d, 103, QStringLiteral("99999"), kIntegerOutOfRange);
        ScriptedUi::type(d, 103, QStringLiteral("100"));
        ScriptedUi::type(d, 104, QStringLiteral(" 200 "));
        ScriptedUi::type(d, 106, QStringLiteral("1100"));
        ScriptedUi::clickOk(d);
        QVERIFY(!d.isVisible());
    });
    s.run(C::PageSettings);
    QVERIFY(s.settings().pageRect == (PageRect{100, 200, 1100, 800}));

    // Cancel changes nothing, whatever was typed.
    s.ui->onDialog([](QDialog& d) {
        QCOMPARE(ScriptedUi::field(d, 105)->text(), QStringLiteral("800"));
        ScriptedUi::type(d, 105, QStringLiteral("5"));
        static_cast<DialogBase&>(d).cancelButton()->click();
    });
    s.run(C::PageSettings);
    QVERIFY(s.settings().pageRect == (PageRect{100, 200, 1100, 800}));
    QCOMPARE(s.ui->unexpected, 0);
}

void DialogsTest::aboutBoxShowsTheVersion() {
    ShellSession s;
    s.start();
    s.ui->onDialog([](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("About TAMIX"));
        QVERIFY(labels(d).contains(QStringLiteral("TAMIX Version 2.0")));
        QCOMPARE(d.palette().color(QPalette::Window), QColor(192, 192, 192));
        ScriptedUi::clickOk(d);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    });
    s.run(C::AppAbout);
    QVERIFY(s.ui->allScriptsUsed());
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
