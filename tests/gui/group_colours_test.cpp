// Groups in colour: tamix-batch draw cluster --groups K draws the readable dendrogram with
// exactly K of the palette's colours for K up to the palette's size, cycles beyond it, and
// keeps the classic layout black; draw pca --groups K --method M colours the scatter plot's
// objects by the K groups of that clustering and names them in a legend; so does draw table.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/output/group_colours.h"
#include "support/batch_runs.h"

using namespace tamix;

class GroupColoursTest : public QObject {
    Q_OBJECT
private slots:
    void drawClusterGroupsHoldsKColours();
    void drawPcaGroupsHoldsKColours();  // and draw table
};

namespace {

QString hex(Rgb c) {
    return QStringLiteral("#%1%2%3")
        .arg(c.r, 2, 16, QChar('0'))
        .arg(c.g, 2, 16, QChar('0'))
        .arg(c.b, 2, 16, QChar('0'));
}

// The palette colours an SVG uses.
int paletteColours(const QByteArray& svg) {
    const QString text = QString::fromUtf8(svg).toLower();
    int used = 0;
    for (const Rgb& c : kGroupPalette) used += text.contains(hex(c)) ? 1 : 0;
    return used;
}

QByteArray draw(const QString& dir, const QStringList& extra, const QString& kind = QStringLiteral("cluster"),
                const QString& table = QStringLiteral("dune.tab")) {
    const QString out = dir + QStringLiteral("/tree.svg");
    QFile::remove(out);
    if (test::runBatch(QStringList{QStringLiteral("draw"), kind, QStringLiteral(TAMIX_EXAMPLES "/") + table,
                                   QStringLiteral("--method"), QStringLiteral("Wa"), QStringLiteral("-o"), out} +
                       extra)
            .code != 0)
        return QByteArray();
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

}  // namespace

void GroupColoursTest::drawClusterGroupsHoldsKColours() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(paletteColours(draw(dir.path(), {})), 0);
    for (int k = 1; k <= kGroupPaletteSize; ++k) {
        const QByteArray svg = draw(dir.path(), {QStringLiteral("--groups"), QString::number(k)});
        QVERIFY2(!svg.isEmpty(), qPrintable(QStringLiteral("K = %1").arg(k)));
        QCOMPARE(paletteColours(svg), k);
    }
    // More groups than colours: every colour, cycled.
    QCOMPARE(paletteColours(draw(dir.path(), {QStringLiteral("--groups"), QStringLiteral("12")})), kGroupPaletteSize);
    // The classic layout keeps its black drawing.
    QCOMPARE(paletteColours(draw(dir.path(), {QStringLiteral("--groups"), QStringLiteral("4"),
                                              QStringLiteral("--layout"), QStringLiteral("classic")})),
             0);
}

void GroupColoursTest::drawPcaGroupsHoldsKColours() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pca = QStringLiteral("pca"), iris = QStringLiteral("iris.tab");
    const QByteArray plain = draw(dir.path(), {}, pca, iris);
    QVERIFY(!plain.isEmpty());
    QCOMPARE(paletteColours(plain), 0);
    QVERIFY(!plain.contains("Groups of"));
    for (int k : {2, 3, 5}) {
        const QByteArray svg = draw(dir.path(), {QStringLiteral("--groups"), QString::number(k)}, pca, iris);
        const QByteArray table = draw(dir.path(), {QStringLiteral("--groups"), QString::number(k)},
                                      QStringLiteral("table"), iris);
        QCOMPARE(paletteColours(table), k);
        QVERIFY(table.contains("Groups of iris:rWaSq at "));
        QVERIFY2(!svg.isEmpty(), qPrintable(QStringLiteral("K = %1").arg(k)));
        QCOMPARE(paletteColours(svg), k);
        QVERIFY(svg.contains("Groups of iris:rWaSq at "));
    }
    // A cut by height colours as well; the classic layout stays black and has no legend.
    const QByteArray byHeight = draw(dir.path(), {QStringLiteral("--cut"), QStringLiteral("40")}, pca, iris);
    QVERIFY(byHeight.contains("Groups of iris:rWaSq at 40"));
    QVERIFY(paletteColours(byHeight) >= 2);
    const QByteArray classic = draw(dir.path(),
                                    {QStringLiteral("--groups"), QStringLiteral("3"), QStringLiteral("--layout"),
                                     QStringLiteral("classic")},
                                    pca, iris);
    QVERIFY(!classic.isEmpty());
    QCOMPARE(paletteColours(classic), 0);
    QVERIFY(!classic.contains("Groups of"));
}

QTEST_MAIN(GroupColoursTest)
#include "group_colours_test.moc"
