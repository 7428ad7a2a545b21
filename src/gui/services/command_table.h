#pragma once
// What the user sees of every command: the menu text (with its mnemonic and, after a tab, the
// shortcut shown beside it), the prompt the status bar shows while the item is highlighted, the
// toolbar tip, and the keys of the accelerator table.
//
// And what each part of the program does with the commands it handles: the active view, the
// main window and the application each keep one row per command, with the action and the rule
// for how its item shows side by side. A command goes along that route to the first part whose
// row takes it now; an item no part takes is grey.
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
// The command whose menu item reads `text`, written as the menu shows it without the mnemonic's
// "&" and the shortcut: case does not matter, a leading menu path ("Graph > Ward") and a
// closing "..." may be given or left out. nullptr when no item, or more than one, reads so.
const CommandInfo* commandByMenuText(const QString& text);
// The keys of the accelerator table that run the command (empty for most).
QList<QKeySequence> acceleratorsFor(CommandId id);

// One command of one part of the program (the Owner): `when`, if given, says whether the part
// takes the command now (a Graph command needs an active window), `run` carries it out and
// `state` gives how its item shows.
template <typename Owner>
struct CommandHandler {
    CommandId id;
    bool (*when)(const Owner& owner);
    void (*run)(Owner& owner, CommandId id);
    CommandState (*state)(const Owner& owner, CommandId id);
};

// The row of `handlers` that takes `id` now, nullptr when none does.
template <typename Owner>
const CommandHandler<Owner>* handlerFor(std::span<const CommandHandler<Owner>> handlers, const Owner& owner,
                                        CommandId id) {
    for (const CommandHandler<Owner>& h : handlers)
        if (h.id == id) return !h.when || h.when(owner) ? &h : nullptr;
    return nullptr;
}

// Runs the command when a row takes it; false when none does.
template <typename Owner>
bool runHandler(std::span<const CommandHandler<Owner>> handlers, Owner& owner, CommandId id) {
    const CommandHandler<Owner>* h = handlerFor(handlers, owner, id);
    if (!h) return false;
    h->run(owner, id);
    return true;
}

// Sets how the item shows when a row takes the command; false, leaving state, when none does.
template <typename Owner>
bool handlerState(std::span<const CommandHandler<Owner>> handlers, const Owner& owner, CommandId id,
                  CommandState& state) {
    const CommandHandler<Owner>* h = handlerFor(handlers, owner, id);
    if (!h) return false;
    state = h->state(owner, id);
    return true;
}

// The state rule of the items that are always enabled and never marked.
template <typename Owner>
CommandState enabledItem(const Owner&, CommandId) {
    return CommandState{};
}

// The message pane's text when no menu item is highlighted.
inline constexpr const char* kIdlePrompt = "For Help, press F1";
// The main window's caption.
inline constexpr const char* kAppTitle = "TAMIX";

}  // namespace tamix
