// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/hooks.h"

#include <atomic>

namespace {
std::atomic<CursorHook> cursor_hook{nullptr};
std::atomic<ModalCheck> modal_check{nullptr};
std::atomic<ConsoleOpener> console_opener{nullptr};
int wait_depth = 0;
}  // namespace

void BeginWaitCursor() {
  // Only the step from 0 to 1 calls the hook; nested calls just count.
  if (wait_depth++ == 0 && cursor_hook) cursor_hook.load()(true);
}
void EndWaitCursor() {
  // An End without a Begin is ignored; a depth of -1 would make the next Begin miss the hook.
  if (wait_depth > 0 && --wait_depth == 0 && cursor_hook) cursor_hook.load()(false);
}
void SetCursorHook(CursorHook hook) { cursor_hook = hook; }
void SetModalCheck(ModalCheck check) { modal_check = check; }
bool ModalDialogUp() {
  // One load, so the null test and the call use the same pointer.
  ModalCheck check = modal_check;
  return check && check();
}

void SetConsoleOpener(ConsoleOpener opener) { console_opener = opener; }
bool ReopenConsole() {
  ConsoleOpener opener = console_opener;
  return opener && opener();
}
