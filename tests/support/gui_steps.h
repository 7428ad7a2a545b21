#pragma once
// Steps of the QtTests that drive the desktop program while its analyses run: letting Qt's
// deferred deletions happen, choosing a command from the event loop, and collecting what a
// step saw that it should not have.
#include <QString>
#include <QStringList>

#include "core/app/option_commands.h"

namespace tamix {
struct ShellSession;
}

namespace tamix::test {

// The deletions of closed windows and documents, which Qt defers to the event loop.
void settle();

// Chooses the command from the event loop, as a menu item is chosen in the desktop program
// (where windows closed meanwhile are deleted as they are there), and returns once it is done.
void chooseInEventLoop(ShellSession& s, CommandId command);

// What a step saw that it should not have; checked when the scenario is over.
struct Faults {
    QStringList seen;
    void expect(bool ok, const QString& what) {
        if (!ok) seen << what;
    }
    QString text() const { return seen.join(QStringLiteral("; ")); }
};

}  // namespace tamix::test
