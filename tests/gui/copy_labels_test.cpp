// Edit > Copy shows what the window shows: in both layouts every text of the clipboard's SVG
// starts inside its extents (the labels whole, none begun off the left edge), and the labels
// take the share of the picture's height that they take of the window's, also after a smaller
// label font was chosen.
#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

struct SvgText {
    double x = 0, y = 0, size = 0;
    QString text;
};

struct Svg {
    double width = 0, height = 0;
    std::vector<SvgText> texts;
};

Svg clipboardSvg() {
    Svg svg;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return svg;
    const QString text = QString::fromUtf8(data->data(QStringLiteral("image/svg+xml")));
    const auto box = QRegularExpression(QStringLiteral("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"")).match(text);
    if (box.hasMatch()) {
        svg.width = box.captured(1).toDouble();
        svg.height = box.captured(2).toDouble();
    }
    static const QRegularExpression element(QStringLiteral(
        "<text[^>]*\\sx=\"([-0-9.e]+)\"\\s+y=\"([-0-9.e]+)\"[^>]*font-size=\"([0-9.e]+)\"[^>]*>([^<]*)</text>"));
    for (auto it = element.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        svg.texts.push_back(
            {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).trimmed()});
    }
    return svg;
}

void setClientSize(ShellSession& s, int w, int h) {
    QMdiSubWindow* f = s.frame().activeFrame();
    AnalysisView* v = s.activeView();
    for (int i = 0; i < 3; ++i) {
        f->resize(QSize(w, h) + (f->size() - v->viewport()->size()));
        QCoreApplication::processEvents();
    }
    QCOMPARE(v->viewport()->size(), QSize(w, h));
}

// The font size of the texts that are labels of the objects.
double labelSize(const Svg& svg, const std::vector<std::string>& labels) {
    for (const SvgText& t : svg.texts)
        for (const std::string& l : labels)
            if (t.text == QString::fromStdString(l)) return t.size;
    return 0;
}

}  // namespace

class CopyLabelsTest : public QObject {
    Q_OBJECT
private slots:
    void copiedLabelsAreWholeAndScaledAsShown();
};

void CopyLabelsTest::copiedLabelsAreWholeAndScaledAsShown() {
    for (const bool classic : {true, false}) {
        for (C command : {C::Ward, C::PrincipalComponents}) {
            ShellSession s;
            s.start(classic ? QByteArray("[Display]\r\nClassicLayout=1\r\n")
                            : QByteArray("[Display]\r\nClassicLayout=0\r\n"));
            s.frame().show();
            QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
            QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/dune.tab")));
            const QString what = QStringLiteral("%1, %2").arg(classic ? "classic" : "readable").arg(int(command));
            s.run(command);
            setClientSize(s, 600, 400);
            const std::vector<std::string> labels = s.activeView()->selection().labels;
            double sizes[2] = {0, 0};
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1) {
                    // A smaller label font: the copy's labels shrink as the window's do.
                    QFont small(QStringLiteral("DejaVu Sans"));
                    small.setPixelSize(8);
                    s.ui->answerFont(small);
                    s.run(C::Font);
                }
                QGuiApplication::clipboard()->clear();
                s.run(C::EditCopy);
                const Svg svg = clipboardSvg();
                QVERIFY2(svg.width == 16000 && svg.height > 0, qPrintable(what));
                QVERIFY2(svg.texts.size() >= 5, qPrintable(what));
                for (const SvgText& t : svg.texts) {
                    QVERIFY2(t.x >= 0 && t.x < svg.width && t.y >= 0 && t.y <= svg.height,
                             qPrintable(QStringLiteral("%1: '%2' at %3, %4").arg(what, t.text).arg(t.x).arg(t.y)));
                }
                sizes[pass] = labelSize(svg, labels);
                QVERIFY2(sizes[pass] > 0, qPrintable(what));
                // As large a share of the picture as of the window: at least 1 % of its height,
                // where the default and the 8-pixel font take 2 % to 8 % of the window's.
                QVERIFY2(sizes[pass] / svg.height > 0.01 && sizes[pass] / svg.height < 0.1,
                         qPrintable(
                             QStringLiteral("%1: font-size %2 of %3").arg(what).arg(sizes[pass]).arg(svg.height)));
            }
            QVERIFY2(sizes[1] < sizes[0],
                     qPrintable(QStringLiteral("%1: %2 then %3").arg(what).arg(sizes[0]).arg(sizes[1])));
            QCOMPARE(s.ui->unexpected, 0);
        }
    }
}

QTEST_MAIN(CopyLabelsTest)
#include "copy_labels_test.moc"
