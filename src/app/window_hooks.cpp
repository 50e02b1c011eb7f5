// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_hooks.h"

#include <QApplication>

#include "base/hooks.h"

// Registers two captureless callbacks with the base code; Qt stacks override cursors, so a busy
// call needs one matching restore.
void InstallWindowHooks() {
  SetCursorHook([](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  });
  SetModalCheck([] { return QApplication::activeModalWidget() != nullptr; });
}
