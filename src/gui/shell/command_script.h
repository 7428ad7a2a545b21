#pragma once
// Menu commands run from the command line (tamix --screenshot OUT.png --command "Ward" ...),
// so that a picture of the desktop program can show an analysis window: each command is run
// as its menu item would be, once the analysis of the command before it has finished.
#include <functional>

#include <QString>
#include <QStringList>

namespace tamix {

class CMainFrame;

// The first of `texts` that names no menu item (commandByMenuText), or an empty text.
QString unknownMenuText(const QStringList& texts);

// Runs the commands named by `texts` one after another in `frame`, from the event loop, each
// when no window computes any more, and calls `done` once the last one's analysis has finished:
// with an empty text, or with the message for a command that is grey at its turn, whereupon
// the rest are not run.
void runCommandScript(CMainFrame& frame, const QStringList& texts, std::function<void(const QString& failure)> done);

}  // namespace tamix
