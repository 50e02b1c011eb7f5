// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Device path of each COM number 1..8: the [Ports] keys com1..com8 of tavox.ini.
inline constexpr int kComPorts = 8;
extern std::string com_device_path[kComPorts];

// Puts back the built-in paths /dev/ttyS0 ... /dev/ttyS7.
void ResetComDevicePaths();

// The device of COM n (1..8; any other number is COM1). The environment variable
// TAVOX_COM<n>, when set and not empty, takes precedence over the table.
std::string ComDevicePath(int com_port);
