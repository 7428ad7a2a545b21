// The desktop program on a settings file it cannot use: values no menu can set, a folder in
// the file's place, text that is no INI. It starts with the defaults and says so once.
#include <QDir>
#include <QTest>

#include "support/shell_session.h"

using namespace tamix;

class SettingsWarningTest : public QObject {
    Q_OBJECT
private slots:
    void unusableValuesGiveTheDefaultsAndOneWarning();
    void aFolderInPlaceOfTheFileGivesTheDefaultsAndOneWarning();
    void bytesThatAreNoIniGiveTheDefaultsQuietly();
};

// Three of the five values are refused and two kept, so one bad entry does not discard the rest of
// the file.
void SettingsWarningTest::unusableValuesGiveTheDefaultsAndOneWarning() {
    ShellSession s;
    // alpha=nan does read as a floating-point number, yet it has to fall back to 0.7 like the word
    // given for Resemblance.
    s.start("[MenuSettings]\r\nPlot=7\r\nResemblance=abc\r\nalpha=nan\r\nlog_trans=5\r\nTransformation=65\r\n");
    QCOMPARE(s.settings().orientation, Orientation::Rows);
    QCOMPARE(s.settings().resemblance, Coefficient::SquaredEuclidic);
    QCOMPARE(s.settings().alpha, 0.7);
    QCOMPARE(s.settings().logConstant, 5.0);  // what could be used is kept
    QCOMPARE(s.settings().transformation.bits(), std::uint16_t{65});
    // The count is checked before messages[0] is read, since QCOMPARE leaves the test when it
    // fails.
    QCOMPARE(s.ui->messages.size(), std::size_t{1});
    QCOMPARE(s.ui->messages[0].icon, UiServices::Icon::Warning);
    QCOMPARE(s.ui->messages[0].text,
             QStringLiteral("The settings file '%1' holds values no menu can set; their defaults are used "
                            "instead: Plot=7, Resemblance=abc, alpha=nan")
                 .arg(s.iniPath()));
}

void SettingsWarningTest::aFolderInPlaceOfTheFileGivesTheDefaultsAndOneWarning() {
    ShellSession s;
    // The folder must exist before start, which is called without any text here so that the path
    // stays a folder.
    QVERIFY(QDir().mkpath(s.iniPath()));
    s.start();
    QCOMPARE(s.settings().orientation, Orientation::Rows);
    QCOMPARE(s.settings().resemblance, Coefficient::SquaredEuclidic);
    QCOMPARE(s.ui->messages.size(), std::size_t{1});
    QCOMPARE(s.ui->messages[0].text,
             QStringLiteral("Cannot read the settings file '%1': Is a directory").arg(s.iniPath()));
}

void SettingsWarningTest::bytesThatAreNoIniGiveTheDefaultsQuietly() {
    ShellSession s;
    QByteArray garbage;
    // A fixed sequence, the same in every run: 0, 138, 25 and so on. As 251 is prime, each stretch
    // of 251 bytes holds every value from 0 to 250 once, line ends, brackets and zero bytes among
    // them.
    for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 7919) % 251));
    s.start(garbage);
    QCOMPARE(s.settings().orientation, Orientation::Rows);
    QCOMPARE(s.settings().resemblance, Coefficient::SquaredEuclidic);
    // Unlike the refused values above, bytes in which no setting is recognised bring no warning.
    QVERIFY(s.ui->messages.empty());
}

QTEST_MAIN(SettingsWarningTest)
#include "settings_warning_test.moc"
