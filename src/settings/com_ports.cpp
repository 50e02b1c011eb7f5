// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/com_ports.h"

#include <cstdlib>

// Maps a COM number to a device path; the table counts from 0, so COM 3 is entry 2.
std::string com_device_path[kComPorts] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3",
                                           "/dev/ttyS4", "/dev/ttyS5", "/dev/ttyS6", "/dev/ttyS7"};

void ResetComDevicePaths() {
  for (int i = 0; i < kComPorts; i++) com_device_path[i] = "/dev/ttyS" + std::to_string(i);
}

std::string ComDevicePath(int com_port) {
  // Done before the variable's name is built, so COM 0 or 9 also looks at TAVOX_COM1.
  if (com_port < 1 || com_port > kComPorts) com_port = 1;
  std::string var = "TAVOX_COM" + std::to_string(com_port);
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  return com_device_path[com_port - 1];
}
