/*
 * Turns the event loop by hand, so tests decide when deletions and commands happen.
 */
#include "support/gui_steps.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "support/shell_session.h"

namespace tamix::test {

void settle() {
    for (int i = 0; i < 3; ++i) {
        // processEvents alone can leave deferred deletions pending; repeating catches those posted
        // by earlier passes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void chooseInEventLoop(ShellSession& s, CommandId command) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        s.run(command);
        loop.quit();
    });
    loop.exec();
}

}  // namespace tamix::test
