// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands.h"

#include <map>

namespace {
// The braces fill MenuEntry by position (id, text, grayed, hint_id, items), so the struct's fields
// can't be reordered without changing this line and Popup. An item leaves hint_id at 0 because its
// hint is found under its own id.
MenuEntry Item(int id, const char* text, bool grayed = false) { return {id, text, grayed, 0, {}}; }
// A default entry has id 0 and no items, which is exactly what IsSeparator tests.
MenuEntry Separator() { return {}; }
// A pop-up also has id 0, so only its non-empty list tells it from a separator; built with an
// empty list it would count as one.
MenuEntry Popup(const char* text, int hint, std::vector<MenuEntry> items) { return {0, text, false, hint, std::move(items)}; }
}  // namespace

const std::vector<MenuEntry>& MainMenu() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The ids are plain numbers that must agree with the Command enum; the compiler doesn't
  // check that. A pop-up with hint 0 has no row in CommandHint and so shows an empty hint.
  static const std::vector<MenuEntry> menu = {
      Popup("&File", 65535,
            {Item(3101, "&Console"), Item(3103, "Console &Log"), Item(3104, "Pre&ferences ..."), Separator(),
             Item(24340, "Print Pre&view...", true), Item(24337, "&Print...", true),
             Item(11849, "Print to P&DF..."), Item(11842, "Print &Graph..."), Item(11850, "&Save Graph..."),
             Item(24338, "P&rint Setup...", true), Separator(), Item(24310, "E&xit\tAlt+F4")}),
      Popup("&Comm", 3200,
            {Item(3201, "&Connect ..."), Separator(), Item(3202, "&Dial ..."), Item(3203, "&Redial"),
             Item(3204, "&Hangup"),
             Popup("&Utilities", 3300,
                   {Item(3301, "&Status"), Item(3306, "Clear &TX buffer"), Item(3305, "Clear &RX buffer"),
                    Item(3304, "T&oggle RTS"), Item(3303, "Toggle &DTR"), Item(3302, "&Break")}),
             Separator(), Item(3205, "R&eset")}),
      Popup("&Instrument", 3400,
            {Popup("&Poll Serial", 3401,
                   {Item(3402, "&Configuration"), Item(3403, "&All"), Item(3404, "&Set Config"),
                    Item(3405, "&Edit Config")}),
             Popup("&TCP Connect", 0, {Item(11844, "&Connect"), Item(11843, "&IP Addresses")}), Separator(),
             Item(3406, "Set T&imer ..."), Item(3407, "&Refresh"), Item(3408, "&Load Records ..."),
             Item(3410, "Log &File"), Item(11851, "Open &Data Folder"),
             Popup("&Backup/Restore", 0, {Item(11846, "Restore Config"), Item(11848, "Backup Config")}), Separator(),
             Popup("&Update Firmware", 0, {Item(11845, "&TCPIP"), Item(11847, "&Serial")}), Separator(),
             Popup("&Size", 3600,
                   {Item(3601, "&Small"), Item(3602, "&Medium"), Item(3603, "&Large"), Item(3604, "&Full")})}),
      Popup("&Window", 24360,
            {Item(24361, "&Cascade"), Item(24362, "&Tile"), Item(24364, "Arrange &Icons"), Separator(),
             Item(24366, "Ico&nify Instruments"), Item(24365, "C&lose Instruments"), Separator(),
             Item(3102, "Select C&onsole")}),
      Popup("&Help", 3700, {Item(3701, "&Help ..."), Item(3702, "&About ...")}),
  };
  return menu;
}

const std::vector<Accelerator>& Accelerators() {
  // The order of the rows decides what a repeated letter does. 'c' is listed for 3101, 3201 and
  // 3402, and the lookup stops at 3101; moving a row up can therefore change the command of a
  // letter.
  static const std::vector<Accelerator> table = {
      {'c', 3101}, {'l', 3103}, {'f', 3104}, {'x', 24310}, {'c', 3201}, {'d', 3202}, {'r', 3203},
      {'h', 3204}, {'e', 3205}, {'s', 3301}, {'t', 3306},  {'r', 3305}, {'s', 3304}, {'d', 3303},
      {'b', 3302}, {'c', 3402}, {'a', 3403}, {'s', 3404},  {'e', 3405}, {'t', 3406}, {'r', 3407},
      {'l', 3408}, {'f', 3410}, {'s', 3601}, {'m', 3602},  {'l', 3603}, {'f', 3604},
  };
  return table;
}

// Searches from the front and stops at the first match: 's' gives 3301, although 3304, 3404 and
// 3601 also list it. The comparison is exact, so a capital 'S' finds nothing.
int AcceleratorCommand(char key) {
  for (const Accelerator& a : Accelerators())
    if (a.key == key) return a.command;
  // No value of the Command enum is 0, so a caller can tell "no binding" from a command.
  return 0;
}

const std::vector<ToolButton>& ToolBarButtons() {
  // The bitmap numbers are ids that ResourceIcon draws as tool pictures, from 2700 to 2710. A
  // button with a new number needs a case in Tool in icons.cpp as well. The order here is the
  // order of the buttons and need not follow the numbers: 2710 stands before 2709.
  static const std::vector<ToolButton> buttons = {
      {2700, 3104},  {0, 0},    {2701, 3402}, {2702, 3403}, {0, 0},       {2703, 3201}, {2704, 3204},
      {0, 0},        {2705, 3408}, {2706, 3407}, {0, 0},    {2707, 24337}, {2708, 24340}, {0, 0},
      {2710, 3102},  {0, 0},    {2709, 3701},
  };
  return buttons;
}

std::string CommandHint(int id) {
  // Items are looked up by command number and pop-ups by hint_id in this one map, so a pop-up's
  // hint number must not equal a command number.
  static const std::map<int, const char*> hints = {
      {3101, "Open a console window."},
      {3103, "Open a log file to capture console output."},
      {3104, "Set configuration values for Tavox."},
      {3201, "Setup comm port, modem, and polling parameters."},
      {3202, "Dial phone number."},
      {3203, "Redial last number dialed."},
      {3204, "Force modem to drop line."},
      {3205, "Reset and init port and modem."},
      {3301, "Show serial port status."},
      {3302, "Send break sequence."},
      {3303, "Toggle the value of the DTR line."},
      {3304, "Toggle the value of the RTS line."},
      {3305, "Clear the receive buffer."},
      {3306, "Clear the contents of the transmit buffer."},
      {3402, "Poll the currently set configuration of instruments."},
      {3403, "Poll all possible addresses."},
      {3404, "Set configuration to the currently active instruments."},
      {3405, "Edit the current configuration."},
      {3406, "Set interval for screen updates."},
      {3407, "Refresh instrument display."},
      {3408, "Load datalogger records from the instrument."},
      {3410, "Open (or close) log file to capture all instrument traffic."},
      {11851, "Show the folder of the data files, logs and backups in the file manager."},
      {3601, "Use a small layout on this instrument."},
      {3602, "Use a medium layout on this instrument."},
      {3603, "Use a large layout on this instrument."},
      {3604, "Use a full-screen layout on this instrument."},
      {3701, "Help on using Tavox."},
      {3702, "Version information for this copy of Tavox."},
      {11843, "Set the IP addresses of the connected instruments"},
      {11844, "Connect to instruments using TCP/IP"},
      {11845, "Update the flash memory using Ethernet TCPIP"},
      {11847, "Update the flash memory using RS-232/485"},
      {24310, "Quit Tavox."},
      {24337, "Print the contents of the current window."},
      {24338, "Setup the print characteristics."},
      {11849, "Print the contents of the current window to a PDF file."},
      {24340, "Display full pages as read-only."},
      {24361, "Cascades open windows."},
      {24362, "Tiles open windows."},
      {24364, "Arranges iconic windows along bottom."},
      {24365, "Closes all open instrument windows."},
      {24366, "Minimize instrument windows"},
      {3200, "Setup comm port and modem parameters."},
      {3300, "Comm port utilities."},
      {3400, "Instrument operations."},
      {3401, "Polling/Configuration options."},
      {3600, "Set instrument panel size."},
      {3700, "Help and information about Tavox."},
      {24360, "Window arrangement and selection."},
      {65535, "Application operations."},
  };
  // The map is const, so find is used: operator[] would need to insert a row for an unknown id.
  auto it = hints.find(id);
  // The explicit std::string() gives both arms of the conditional one type; the found literal is
  // converted to match it.
  return it == hints.end() ? std::string() : it->second;
}
