/*
 * Runs the batch executable to its end, blocking the caller, and turns the outcome into bytes a
 * test can compare.
 */
#include "support/batch_runs.h"

#include <QProcess>

namespace tamix::test {

BatchRun runBatch(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAMIX_BATCH_EXE), args);
    BatchRun r;
    // A failed start or a timeout returns the defaults: code -1 and both outputs empty.
    if (!p.waitForFinished(120000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QByteArray batchReport(const QStringList& args) {
    const BatchRun r = runBatch(args);
    if (r.code != 0) return QByteArray("tamix-batch failed: ") + r.err;
    return r.out;
}

}  // namespace tamix::test
