// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

// The program's command numbers: menu items, accelerators and tool bar buttons send these.
enum Command : int {
  CM_CANCEL = 2,
  CM_YES = 6,
  CM_NO = 7,
  CM_HELPBUTTON = 9,
  CM_FILECONSOLE = 3101,
  CM_SELECTCONSOLE = 3102,
  CM_CONSOLELOG = 3103,
  CM_PREFERENCES = 3104,
  CM_COMMCONNECT = 3201,
  CM_DIAL = 3202,
  CM_REDIAL = 3203,
  CM_HANGUP = 3204,
  CM_RESET = 3205,
  CM_STATUS = 3301,
  CM_BREAK = 3302,
  CM_TOGGLEDTR = 3303,
  CM_TOGGLERTS = 3304,
  CM_CLEARRX = 3305,
  CM_CLEARTX = 3306,
  CM_POLLCONFIG = 3402,
  CM_POLLALL = 3403,
  CM_SETCONFIG = 3404,
  CM_EDITCONFIG = 3405,
  CM_SETTIMER = 3406,
  CM_REFRESH = 3407,
  CM_LOADRECORDS = 3408,
  CM_AUTOLREC = 3409,
  CM_INSTLOGFILE = 3410,
  CM_SIZESMALL = 3601,
  CM_SIZEMEDIUM = 3602,
  CM_SIZELARGE = 3603,
  CM_SIZEFULL = 3604,
  CM_HELP = 3701,
  CM_ABOUT = 3702,
  CM_PRINTGRAPH = 11842,
  CM_IPADDRESSES = 11843,
  CM_TCPCONNECT = 11844,
  CM_FIRMWARETCPIP = 11845,
  CM_RESTORECONFIG = 11846,
  CM_FIRMWARESERIAL = 11847,
  CM_BACKUPCONFIG = 11848,
  // File|Print to PDF: the active window's pages into a PDF file, no printer needed.
  CM_PRINTTOPDF = 11849,
  CM_SAVEGRAPH = 11850,
  // Instrument|Open Data Folder: the working directory in the desktop's file manager.
  CM_OPENDATAFOLDER = 11851,
  CM_EXIT = 24310,
  CM_FILEPRINT = 24337,
  CM_FILEPRINTERSETUP = 24338,
  CM_FILEPRINTPREVIEW = 24340,
  CM_CASCADECHILDREN = 24361,
  CM_TILECHILDREN = 24362,
  CM_ARRANGEICONS = 24364,
  CM_CLOSEINSTRUMENTS = 24365,
  CM_ICONIFYINSTRUMENTS = 24366,
};

// One entry of the menu resource: an item, a separator (id 0, no text) or a pop-up with items.
struct MenuEntry {
  int id = 0;
  std::string text;
  bool grayed = false;
  int hint_id = 0;  // pop-ups: the string resource of their hint
  std::vector<MenuEntry> items;
  bool IsPopup() const { return !items.empty(); }
  bool IsSeparator() const { return id == 0 && items.empty(); }
};

// The menu bar (resource 514), in order.
const std::vector<MenuEntry>& MainMenu();

// Accelerators (resource 514): plain lower-case letters; the first binding of a letter acts.
struct Accelerator {
  char key;
  int command;
};
const std::vector<Accelerator>& Accelerators();
// The command a key acts on, or 0.
int AcceleratorCommand(char key);

// Tool bar: bitmap number and command; bitmap 0 is a separator.
struct ToolButton {
  int bitmap;
  int command;
};
const std::vector<ToolButton>& ToolBarButtons();

// The status-bar hint of a command or pop-up, or an empty text.
std::string CommandHint(int id);
