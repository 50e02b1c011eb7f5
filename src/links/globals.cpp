// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/modem.h"
#include "links/port.h"
#include "links/sock_manager.h"

// Defines the program-wide port, modem and socket manager pointers, null at start.
vekPort* the_port = nullptr;
vekModem* the_modem = nullptr;
vekSockManager* sock_manager = nullptr;
