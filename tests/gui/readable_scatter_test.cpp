// The readable scatter plot of tamix-batch draw pca, read back from its SVG: for tables of 2, 10,
// 150 and 2,000 objects no two texts overlap (boxes from the font metrics Qt reports) and none
// leaves the page, so the axis numbers are inside too; the axes carry numbers and titles with
// their shares; labels left out are counted in the corner note; on the default 180 x 100 mm
// page the iris ordination, untransformed, centred and standardised, shows at least 45 labels
// (a crowded page shrinks them, down to 1.5 mm); the descriptors' arrows are labelled without
// overlaps as well.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "support/svg_texts.h"

using namespace tamix::test;

namespace {

// n objects spread over both axes.
QString writeTable(const QString& dir, int n) {
    return writeObjectTable(dir + QStringLiteral("/scatter_%1.tab").arg(n), n, [](int i) {
        return QByteArray::number((i * 37) % 101) + "\t" + QByteArray::number((i * 53) % 89) + "\t" +
               QByteArray::number((i * 11) % 13 + 0.5);
    });
}

Drawing draw(const QStringList& args, const QString& out) { return drawSvg(QStringList{"pca"} + args, out); }

}  // namespace

class ReadableScatterTest : public QObject {
    Q_OBJECT

private slots:
    void noOverlapsAndNothingOutside_data();
    void noOverlapsAndNothingOutside();
    void irisOnTheDefaultPage();

private:
    QTemporaryDir m_dir;
};

void ReadableScatterTest::noOverlapsAndNothingOutside_data() {
    QTest::addColumn<int>("n");
    for (const int n : {2, 10, 150, 2000}) QTest::newRow(qPrintable(QString::number(n))) << n;
}

void ReadableScatterTest::noOverlapsAndNothingOutside() {
    QFETCH(int, n);
    const QString table = n == 150 ? QStringLiteral(TAMIX_EXAMPLES "/iris.tab") : writeTable(m_dir.path(), n);
    QVERIFY(!table.isEmpty());
    const QStringList labels = labelsOf(table);
    QCOMPARE(labels.size(), n);
    struct Page {
        const char* name;
        QStringList args;
        bool roomy;  // room for every label of a few objects
    };
    const Page pages[] = {
        {"default page", {"--transform", "Sc"}, true},
        {"biplot", {"--transform", "Sc", "--descriptors"}, true},
        {"small page", {"--width", "60", "--height", "40"}, false},
        {"groups in colour", {"--transform", "Sc", "--groups", "3", "--method", "Wa"}, true},
        {"groups on a small page", {"--width", "60", "--height", "40", "--groups", "3", "--method", "Wa"}, false},
        {"tall page, large font", {"--width", "80", "--height", "200", "--font", "DejaVu Sans,14"}, false},
    };
    for (const Page& page : pages) {
        // Two objects make no more than one group above height 0.
        if (n < 3 && page.args.contains(QStringLiteral("--groups"))) continue;
        const QString out = m_dir.filePath(QStringLiteral("pca_%1_%2.svg").arg(n).arg(page.name));
        const Drawing d = draw(QStringList{table} + page.args, out);
        QVERIFY2(d.code == 0, d.err.constData());
        QVERIFY2(d.svg.valid, page.name);
        const auto overlaps = d.svg.overlaps();
        QVERIFY2(overlaps.empty(), qPrintable(QString::fromLatin1(page.name) + ": " + d.svg.describe(overlaps)));
        const auto outside = d.svg.outside();
        QVERIFY2(outside.empty(), qPrintable(QString::fromLatin1(page.name) + ": " + d.svg.describe(outside)));

        // The axes numbered (a short one on a small page may have a single number) and titled
        // with their shares.
        const int numbers = static_cast<int>(
            std::count_if(d.svg.texts.begin(), d.svg.texts.end(), [](const SvgText& t) { return isNumber(t.text); }));
        QVERIFY2(numbers >= 3, qPrintable(QString::fromLatin1(page.name) + ": " + QString::number(numbers)));
        const QRegularExpression title(QStringLiteral("^Axis [12] \\(\\d+\\.\\d\\d %\\)$"));
        QCOMPARE(std::count_if(d.svg.texts.begin(), d.svg.texts.end(),
                               [&](const SvgText& t) { return title.match(t.text).hasMatch(); }),
                 2);

        // Labels left out are counted in the note; a few objects all show theirs.
        const int shown = d.svg.shown(labels);
        if (n <= 10 && page.roomy) QCOMPARE(shown, n);
        const QString note = QStringLiteral("%1 of %2 labels shown").arg(shown).arg(n);
        QCOMPARE(d.svg.count(note), shown < n ? 1 : 0);
        if (page.args.contains(QStringLiteral("--groups"))) {
            const auto legend = std::count_if(d.svg.texts.begin(), d.svg.texts.end(), [](const SvgText& t) {
                return t.text.startsWith(QStringLiteral("Groups of ")) && t.text.contains(QStringLiteral(":rWaSq")) &&
                       t.text.contains(QStringLiteral(" at "));
            });
            // A small page gives the plot the legend's line.
            QVERIFY2(legend == (page.roomy ? 1 : 0), page.name);
        }
        if (page.args.contains(QStringLiteral("--descriptors")) && n == 150)
            for (const char* name : {"Sepal.Length", "Sepal.Width", "Petal.Length", "Petal.Width"})
                QVERIFY2(d.svg.count(QString::fromLatin1(name)) == 1, name);
    }
}

void ReadableScatterTest::irisOnTheDefaultPage() {
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    const QStringList labels = labelsOf(iris);
    struct Case {
        const char* name;
        QStringList args;
        const char* axis1;  // the titles with the shares, where the case checks them
        const char* axis2;
    };
    const Case cases[] = {
        {"untransformed", {}, nullptr, nullptr},
        {"centred", {"--transform", "Cc"}, nullptr, nullptr},
        {"standardised", {"--transform", "Sc"}, "Axis 1 (72.96 %)", "Axis 2 (22.85 %)"},
    };
    for (const Case& c : cases) {
        const Drawing d = draw(QStringList{iris} + c.args, m_dir.filePath(QStringLiteral("iris_%1.svg").arg(c.name)));
        QCOMPARE(d.code, 0);
        const int shown = d.svg.shown(labels);
        qInfo("%s iris: %d of 150 labels", c.name, shown);
        QVERIFY2(shown >= 45, qPrintable(QString::fromLatin1(c.name) + ": " + QString::number(shown)));
        QCOMPARE(d.svg.count(QStringLiteral("%1 of 150 labels shown").arg(shown)), 1);
        if (c.axis1) {
            QCOMPARE(d.svg.count(QString::fromLatin1(c.axis1)), 1);
            QCOMPARE(d.svg.count(QString::fromLatin1(c.axis2)), 1);
        }
        QVERIFY2(d.svg.overlaps().empty(), c.name);
        QVERIFY2(d.svg.outside().empty(), c.name);
        // Crowded labels shrink no further than 1.5 mm (15 units of 0.1 mm).
        for (const SvgText& t : d.svg.texts)
            if (labels.contains(t.text)) QVERIFY2(t.fontSize >= 14.5, qPrintable(t.text));
    }
}

QTEST_MAIN(ReadableScatterTest)
#include "readable_scatter_test.moc"
