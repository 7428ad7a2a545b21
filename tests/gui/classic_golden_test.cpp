// The classic layout draws exactly the pictures it always drew: tamix-batch draw of each kind of
// window, as SVG, is compared byte for byte with the files in tests/data/golden, which were
// written by the program before the readable layout existed.
//
// The files depend on the fonts installed (the SVG names the family Qt matched). To refresh
// them after a deliberate change of the classic drawing, run for each case of kCases below
//   build/src/batch/tamix-batch draw KIND examples/TABLE.tab --layout classic ARGS...
//       -o tests/data/golden/NAME.svg
// and say in the commit why the classic picture changed.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/batch_runs.h"

namespace {

struct Case {
    const char* name;  // tests/data/golden/NAME.svg
    const char* kind;
    const char* table;  // in examples/
    QStringList args;
};

const Case kCases[] = {
    {"iris_table", "table", "iris", {}},
    {"iris_cluster", "cluster", "iris", {"--method", "Wa"}},
    {"iris_pca", "pca", "iris", {}},
    {"dune_table", "table", "dune", {}},
    {"dune_cluster", "cluster", "dune", {"--method", "Wa"}},
    {"dune_pca", "pca", "dune", {}},
    {"dune_cluster_cut",
     "cluster",
     "dune",
     {"--method", "Av", "--coefficient", "Ja", "--transform", "Pa", "--cut", "0.5"}},
};

QByteArray slurp(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class ClassicGoldenTest : public QObject {
    Q_OBJECT

private slots:
    void classicSvgUnchanged();
};

void ClassicGoldenTest::classicSvgUnchanged() {
    QTemporaryDir dir;
    for (const Case& c : kCases) {
        const QString out = dir.filePath(QString::fromLatin1(c.name) + ".svg");
        const tamix::test::BatchRun r = tamix::test::runBatch(
            QStringList{"draw", c.kind, QStringLiteral(TAMIX_EXAMPLES "/") + c.table + ".tab", "-o", out, "--layout",
                        "classic"} +
            c.args);
        QVERIFY2(r.code == 0, r.err.constData());
        const QByteArray golden = slurp(QStringLiteral(TAMIX_TEST_DATA "/golden/") + c.name + ".svg");
        QVERIFY2(!golden.isEmpty(), c.name);
        QVERIFY2(slurp(out) == golden, c.name);
    }
}

QTEST_MAIN(ClassicGoldenTest)
#include "classic_golden_test.moc"
