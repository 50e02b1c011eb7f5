// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Installs the window side of the widget-free code's hooks: Qt's wait cursor, and whether a modal
// dialog is up (messages then also come as a box above it). Start-up does it once.
void InstallWindowHooks();
