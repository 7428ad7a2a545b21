#pragma once
// Runs of tamix-batch for the QtTests that hold the desktop program's output against it, or
// drive the batch tool's own drawing.
//
//   const BatchRun r = runBatch({"draw", "cluster", dune, "-o", svg});
//   QVERIFY2(r.code == 0, r.err.constData());
//   QCOMPARE(desktopReport, batchReport({"compare", dune}));
#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace tamix::test {

// What one run did: its exit code (-1 when it did not finish within two minutes or crashed),
// its standard output and its standard error.
struct BatchRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// tamix-batch ARGS in the environment `env` (this test's own unless given).
BatchRun runBatch(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The report tamix-batch ARGS writes to standard output; when the run fails, a line saying so
// with its standard error, which no report equals.
QByteArray batchReport(const QStringList& args);

}  // namespace tamix::test
