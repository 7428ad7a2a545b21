#include "gui/shell/command_script.h"

#include <memory>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include "gui/document/analysis_view.h"
#include "gui/services/command_table.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tamix_frame.h"

namespace tamix {
namespace {

// How often the script looks whether the windows' analyses have finished.
constexpr int kPollMilliseconds = 50;

bool anyWindowComputes(const CMainFrame& frame) {
    for (QMdiSubWindow* w : frame.mdiArea()->subWindowList()) {
        const auto* f = qobject_cast<CTamixFrame*>(w);
        if (f && f->view() && f->view()->computing()) return true;
    }
    return false;
}

struct Script {
    QPointer<CMainFrame> frame;
    QStringList texts;
    int next = 0;
    std::function<void(const QString&)> done;
};

void step(const std::shared_ptr<Script>& s) {
    if (!s->frame) return;
    CMainFrame& frame = *s->frame;
    // A window's analysis starts once it is shown and lets events run while it computes: the
    // next command waits for it, as a user would.
    if (anyWindowComputes(frame)) {
        QTimer::singleShot(kPollMilliseconds, &frame, [s] { step(s); });
        return;
    }
    if (s->next == s->texts.size()) {
        s->done(QString());
        return;
    }
    const QString& text = s->texts[s->next++];
    const CommandInfo* info = commandByMenuText(text);
    frame.updateActions();
    QAction* action = info ? frame.action(info->id) : nullptr;
    if (!action || !action->isEnabled()) {
        s->done(QStringLiteral("\"%1\" cannot be chosen now").arg(text));
        return;
    }
    frame.runCommand(info->id);
    QTimer::singleShot(0, &frame, [s] { step(s); });
}

}  // namespace

QString unknownMenuText(const QStringList& texts) {
    for (const QString& t : texts)
        if (!commandByMenuText(t)) return t;
    return QString();
}

void runCommandScript(CMainFrame& frame, const QStringList& texts, std::function<void(const QString& failure)> done) {
    auto s = std::make_shared<Script>(Script{&frame, texts, 0, std::move(done)});
    QTimer::singleShot(0, &frame, [s] { step(s); });
}

}  // namespace tamix
