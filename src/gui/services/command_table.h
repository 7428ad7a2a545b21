#pragma once
// What the user sees of every command: the menu text (with its mnemonic and, after a tab, the
// shortcut shown beside it), the prompt the status bar shows while the item is highlighted, the
// toolbar tip, and the keys of the accelerator table.
#include <span>

#include <QKeySequence>
#include <QList>
#include <QString>

#include "core/app/option_commands.h"

namespace tamix {

struct CommandInfo {
    CommandId id;
    const char* text;    // menu text, verbatim
    const char* prompt;  // status bar prompt
    const char* tip;     // toolbar tip, empty for commands without a button
};

std::span<const CommandInfo> allCommands();
const CommandInfo& commandInfo(CommandId id);
// The keys of the accelerator table that run the command (empty for most).
QList<QKeySequence> acceleratorsFor(CommandId id);

// The message pane's text when no menu item is highlighted.
inline constexpr const char* kIdlePrompt = "For Help, press F1";
// The main window's caption.
inline constexpr const char* kAppTitle = "TAMIX";

}  // namespace tamix
