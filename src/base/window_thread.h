// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

// The window thread owns everything the user sees. Work from other threads (a link's jobs)
// reaches it through these. Without a Qt application (tools, core tests) the calling thread
// stands in for it.

bool OnWindowThread();

// Runs `fn` on the window thread: at once when called there, else queued behind everything
// posted before it, in order.
void RunOnWindowThread(std::function<void()> fn);

// Runs `fn` on the window thread behind everything posted before it, later even when called
// there; at once when there is no Qt application (nothing would run it later).
void PostToWindowThread(std::function<void()> fn);

// Runs `fn` on the window thread and waits until it has run (a question asked from a job).
// Returns false without running it when the program is ending.
bool RunOnWindowThreadAndWait(const std::function<void()>& fn);

// Set once the program is closing: waits for the window thread give up.
void SetWindowThreadClosing(bool closing);
