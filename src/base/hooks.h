#pragma once

// What the widget-free code may ask of the program's window side without knowing it.

// The wait cursor of work the window thread itself does; nests. The program installs Qt's
// override cursor; without a GUI it does nothing.
void BeginWaitCursor();
void EndWaitCursor();
using CursorHook = void (*)(bool busy);
void SetCursorHook(CursorHook hook);
