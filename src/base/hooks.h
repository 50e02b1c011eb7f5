// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the widget-free code may ask of the program's window side without knowing it.

// The wait cursor of work the window thread itself does; nests. The program installs Qt's
// override cursor; without a GUI it does nothing.
void BeginWaitCursor();
void EndWaitCursor();
using CursorHook = void (*)(bool busy);
void SetCursorHook(CursorHook hook);

// Whether a modal dialog is up: the user looks at it, not at the console behind it. The program
// installs Qt's answer; without a GUI no dialog is ever up.
using ModalCheck = bool (*)();
void SetModalCheck(ModalCheck check);
bool ModalDialogUp();

// Opens the console again when a message arrives while it is closed, without taking the focus
// from where the user works; true when a console is then open. Without a GUI there is none.
using ConsoleOpener = bool (*)();
void SetConsoleOpener(ConsoleOpener opener);
bool ReopenConsole();
