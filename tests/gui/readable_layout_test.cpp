// The readable layout of tamix-batch draw, read back from its SVG: for tables of 2, 10, 150 and
// 2,000 objects the dendrogram and the table graphic have no two texts that overlap (boxes from
// the font metrics Qt reports) and none outside the page, so the axis numbers are inside too,
// also with --groups 3, where the table graphic adds its legend line;
// with --height auto every label is shown; on the default 180 x 100 mm page the iris
// dendrogram shows at least 30 labels, its axis numbered and titled.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "support/batch_runs.h"
#include "support/svg_texts.h"

using namespace tamix::test;

namespace {

// A table of n objects whose values spread them into groups.
QString writeTable(const QString& dir, int n) {
    return writeObjectTable(dir + QStringLiteral("/objects_%1.tab").arg(n), n, [](int i) {
        return QByteArray::number(i % 5) + "\t" + QByteArray::number((i * 37) % 101) + "\t" +
               QByteArray::number((i * 11) % 13 + 0.5);
    });
}

}  // namespace

class ReadableLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void noOverlapsAndNothingOutside_data();
    void noOverlapsAndNothingOutside();
    void irisOnTheDefaultPage();
    void heightAutoRefusesWhatTheFileCannotHold();
    void heightAutoHoldsTheLegendsLineOnlyWhenItIsDrawn();
    void everyStrategyAndKindOfMeasure();
    void manyObjectsAreShadedRows();

private:
    QTemporaryDir m_dir;
};

void ReadableLayoutTest::noOverlapsAndNothingOutside_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("kind");
    for (const int n : {2, 10, 150, 2000})
        for (const char* kind : {"cluster", "table"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind).arg(n))) << n << QString::fromLatin1(kind);
}

void ReadableLayoutTest::noOverlapsAndNothingOutside() {
    QFETCH(int, n);
    QFETCH(QString, kind);
    const QString table = n == 150 ? QStringLiteral(TAMIX_EXAMPLES "/iris.tab") : writeTable(m_dir.path(), n);
    QVERIFY(!table.isEmpty());
    const QStringList labels = labelsOf(table);
    QCOMPARE(labels.size(), n);
    const QStringList method{"--method", "Wa"};

    struct Page {
        const char* name;
        QStringList args;
        bool everyLabel;
    };
    const Page pages[] = {
        {"default page", {}, n <= 10},
        {"auto height", {"--height", "auto"}, true},
        {"small page", {"--width", "60", "--height", "40"}, n <= 2},
        {"groups in colour", {"--groups", "3"}, n <= 10},
        {"groups, auto height", {"--height", "auto", "--groups", "3"}, true},
        {"groups on a small page", {"--width", "60", "--height", "40", "--groups", "3"}, false},
    };
    for (const Page& page : pages) {
        // Two objects make no three groups.
        if (n < 3 && page.args.contains(QStringLiteral("--groups"))) continue;
        const QString out = m_dir.filePath(QStringLiteral("%1_%2_%3.svg").arg(kind).arg(n).arg(page.name));
        const Drawing d = drawSvg(QStringList{kind, table} + method + page.args, out);
        QVERIFY2(d.code == 0, d.err.constData());
        QVERIFY2(d.svg.valid, page.name);
        const auto overlaps = d.svg.overlaps();
        QVERIFY2(overlaps.empty(), qPrintable(QString::fromLatin1(page.name) + ": " + d.svg.describe(overlaps)));
        const auto outside = d.svg.outside();
        QVERIFY2(outside.empty(), qPrintable(QString::fromLatin1(page.name) + ": " + d.svg.describe(outside)));
        const int shown = d.svg.shown(labels);
        if (page.everyLabel)
            QVERIFY2(shown == n, qPrintable(QStringLiteral("%1: %2 of %3").arg(page.name).arg(shown).arg(n)));
        // Labels left out are said to be.
        const bool noted = std::any_of(d.svg.texts.begin(), d.svg.texts.end(),
                                       [](const SvgText& t) { return t.text.endsWith(QLatin1String(" shown")); });
        QCOMPARE(noted, shown < n);
        // The table graphic's legend, where the page is wide enough for it.
        if (kind == QLatin1String("table") && page.args.contains(QStringLiteral("--groups")) &&
            !page.args.contains(QStringLiteral("--width")))
            QVERIFY2(std::count_if(d.svg.texts.begin(), d.svg.texts.end(),
                                   [](const SvgText& t) { return t.text.startsWith(QLatin1String("Groups of ")); }) ==
                         1,
                     page.name);
        if (kind == QLatin1String("cluster")) {
            const int numbers = static_cast<int>(
                std::count_if(d.svg.texts.begin(), d.svg.texts.end(),
                              [](const SvgText& t) { return isNumber(t.text) && !t.text.isEmpty(); }));
            QVERIFY2(numbers >= 1, page.name);
            QVERIFY(d.svg.count(QStringLiteral("Squared Euclidic distance")) == 1);
        }
    }
}

void ReadableLayoutTest::irisOnTheDefaultPage() {
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    const QStringList labels = labelsOf(iris);
    const Drawing d = drawSvg({"cluster", iris, "--method", "Wa", "--transform", "Sc"}, m_dir.filePath("iris.svg"));
    QCOMPARE(d.code, 0);
    int shown = 0;
    for (const QString& label : labels) shown += d.svg.count(label);
    QVERIFY2(shown >= 30, qPrintable(QString::number(shown)));
    QVERIFY(d.svg.overlaps().empty());
    QVERIFY(d.svg.outside().empty());
    int numbers = 0;
    for (const SvgText& t : d.svg.texts) numbers += isNumber(t.text);
    QVERIFY2(numbers >= 3, qPrintable(QString::number(numbers)));
    QVERIFY(d.svg.count(QStringLiteral("1 label in %1 shown").arg((150 + shown - 1) / shown)) == 1 ||
            d.svg.count(QStringLiteral("1 label in %1 shown").arg(150 / shown)) == 1);
    // The title names what the heights are: the presence/absence coefficients are computed as
    // distances, the correlation as a similarity.
    const QString dune = QStringLiteral(TAMIX_EXAMPLES "/dune.tab");
    const Drawing j = drawSvg({"cluster", dune, "--coefficient", "Ja", "--transform", "Pa", "--method", "Av"},
                              m_dir.filePath("dune.svg"));
    QCOMPARE(j.code, 0);
    QCOMPARE(j.svg.count(QStringLiteral("Jaccard distance")), 1);
    const Drawing c = drawSvg({"cluster", dune, "--coefficient", "Co", "--method", "Av"},
                              m_dir.filePath("dune_co.svg"));
    QCOMPARE(c.code, 0);
    QCOMPARE(c.svg.count(QStringLiteral("Correlation similarity")), 1);
    QVERIFY(c.svg.overlaps().empty());
    QVERIFY(c.svg.outside().empty());
}

// 2,000 labels at 3 mm need a page about 7 m tall: an SVG holds it, a PDF page does not.
void ReadableLayoutTest::heightAutoRefusesWhatTheFileCannotHold() {
    const QString table = writeTable(m_dir.path(), 2000);
    const QString pdf = m_dir.filePath("tall.pdf");
    const BatchRun r = runBatch({"draw", "table", table, "--height", "auto", "-o", pdf});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("PDF page holds at most 5080 mm"), r.err.constData());
    QVERIFY(!QFile::exists(pdf));
}

// --height auto gives the groups' legend a line when the page is wide enough to draw it (in a
// smaller font where it must be); a legend too wide even then is left out, and the height is
// that of the table without groups.
void ReadableLayoutTest::heightAutoHoldsTheLegendsLineOnlyWhenItIsDrawn() {
    const QString table = writeTable(m_dir.path(), 10);
    struct Case {
        const char* name;
        const char* width;  // mm
        bool legendDrawn;
    };
    const Case cases[] = {
        {"a wide page", "180", true},
        {"a narrow page draws it smaller", "30", true},
        {"a page narrower than the legend at its smallest size", "10", false},
    };
    for (const Case& c : cases) {
        const QStringList args{"table", table, "--method", "Wa", "--height", "auto", "--width", c.width};
        const Drawing plain = drawSvg(args, m_dir.filePath("plain.svg"));
        const Drawing groups = drawSvg(args + QStringList{"--groups", "3"}, m_dir.filePath("groups.svg"));
        QVERIFY2(plain.code == 0 && plain.svg.valid, plain.err.constData());
        QVERIFY2(groups.code == 0 && groups.svg.valid, groups.err.constData());
        const bool legend = std::any_of(groups.svg.texts.begin(), groups.svg.texts.end(), [](const SvgText& t) {
            return t.text.startsWith(QLatin1String("Groups of "));
        });
        QVERIFY2(legend == c.legendDrawn, c.name);
        const double extra = groups.svg.page.height() - plain.svg.page.height();
        if (c.legendDrawn) {
            // One line of the legend's font and its gap: more than the text is high, less than two.
            const auto it = std::find_if(groups.svg.texts.begin(), groups.svg.texts.end(), [](const SvgText& t) {
                return t.text.startsWith(QLatin1String("Groups of "));
            });
            QVERIFY2(
                extra >= it->box.height() && extra < 2 * it->box.height() + 1,
                qPrintable(
                    QStringLiteral("%1: %2 more for a text %3 high").arg(c.name).arg(extra).arg(it->box.height())));
        } else {
            QVERIFY2(extra == 0.0, qPrintable(QStringLiteral("%1: %2 more").arg(c.name).arg(extra)));
        }
        // Every label still has its row within the page's height (a page this narrow cuts the
        // long labels at the side, which is not what is measured here).
        for (const SvgText& t : groups.svg.texts)
            QVERIFY2(t.box.top() >= groups.svg.page.top() - 0.5 && t.box.bottom() <= groups.svg.page.bottom() + 0.5,
                     qPrintable(QStringLiteral("%1: '%2' below the page").arg(c.name, t.text)));
    }
}

// Inversions (centroid, median) and similarities turn the axis round; it stays readable.
void ReadableLayoutTest::everyStrategyAndKindOfMeasure() {
    const QString dune = QStringLiteral(TAMIX_EXAMPLES "/dune.tab");
    const QStringList cases[] = {
        {"--method", "Si"},
        {"--method", "Ce"},
        {"--method", "Me"},
        {"--method", "Fl"},
        {"--method", "Av", "--coefficient", "Cv"},
        {"--method", "Co", "--coefficient", "Ps", "--cut", "40"},
    };
    for (const QStringList& args : cases) {
        const Drawing d = drawSvg(QStringList{"cluster", dune} + args, m_dir.filePath("strategy.svg"));
        QVERIFY2(d.code == 0, d.err.constData());
        QVERIFY2(d.svg.overlaps().empty(), qPrintable(args.join(' ') + ": " + d.svg.describe(d.svg.overlaps())));
        QVERIFY2(d.svg.outside().empty(), qPrintable(args.join(' ') + ": " + d.svg.describe(d.svg.outside())));
    }
}

QTEST_MAIN(ReadableLayoutTest)
// 2,000 objects on the default page, as a PNG: the rows of the table graphic each stand for
// several objects and are shaded, not a black area of overdrawn bars. Down the column of a
// descriptor that rises with the object's place the shade darkens step by step, from a light
// grey at the top to black at the bottom.
void ReadableLayoutTest::manyObjectsAreShadedRows() {
    const int n = 2000;
    const QString table = writeObjectTable(m_dir.filePath("rising.tab"), n, [n](int i) {
        return QByteArray::number(i) + "\t" + QByteArray::number(n - i) + "\t1";
    });
    const QString png = m_dir.filePath("rising.png");
    const BatchRun r = runBatch({"draw", "table", table, "-o", png});
    QVERIFY2(r.code == 0, r.err.constData());
    const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    // The cells: the longest run of ink across the middle row.
    const int mid = image.height() / 2;
    int runStart = 0, bestStart = 0, bestLength = 0;
    for (int x = 0; x <= image.width(); ++x) {
        const bool ink = x < image.width() && qGray(image.pixel(x, mid)) < 250;
        if (!ink) {
            if (x - runStart > bestLength) {
                bestLength = x - runStart;
                bestStart = runStart;
            }
            runStart = x + 1;
        }
    }
    QVERIFY2(bestLength > image.width() / 3, qPrintable(QString::number(bestLength)));
    // Three columns of cells; the middle of the first.
    const int x = bestStart + bestLength / 6;
    QVector<int> greys;  // the shades down the column, one entry per run of equal pixels
    int black = 0, cells = 0;
    for (int y = 0; y < image.height(); ++y) {
        const int g = qGray(image.pixel(x, y));
        if (g >= 250) {
            if (!greys.isEmpty() && y > mid) break;  // the end of the rows
            continue;
        }
        ++cells;
        black += g < 16;
        if (greys.isEmpty() || greys.back() != g) greys.push_back(g);
    }
    QVERIFY(cells > image.height() / 2);
    QVERIFY2(black < cells / 4, qPrintable(QStringLiteral("%1 of %2 black").arg(black).arg(cells)));
    QVERIFY2(greys.size() >= 6, qPrintable(QString::number(greys.size())));
    for (int k = 1; k < greys.size(); ++k)
        QVERIFY2(greys[k] < greys[k - 1],
                 qPrintable(QStringLiteral("shade %1 after %2").arg(greys[k]).arg(greys[k - 1])));
    QVERIFY(greys.front() > 180);
    QVERIFY(greys.back() < 40);
}

#include "readable_layout_test.moc"
