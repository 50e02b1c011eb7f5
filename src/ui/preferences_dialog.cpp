// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/preferences_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QVBoxLayout>
#include <cstdlib>

#include "base/display_text.h"
#include "base/messages.h"
#include "session/line_jobs.h"
#include "settings/preferences.h"
#include "mqtt/mqtt_start.h"
#include "settings/mqtt_settings.h"
#include "ui/mqtt_dialog.h"

namespace {
// Shows the program's preferences and stores them when the user accepts; a second dialog, 2200, is
// served through separate methods. Controls are known by number: Build300 creates and numbers
// them, SetupWindow fills them from the globals prefs, modem_commands and mqtt_settings, and
// CanClose reads them back under the same numbers. A new setting therefore needs matching lines in
// these methods, and in SetDefaults if the Default button is to reset it. Edits made here stay in
// the controls until CanClose has passed the field checks.
ModemCommands& Modem() { return modem_commands; }
}  // namespace

// The controls must exist before SetupWindow looks them up by number. Another resource_id builds
// nothing, and SetupWindow reports it.
vekPreferencesDialog::vekPreferencesDialog(QWidget* parent, int resource_id) : vekDialog(parent, resource_id) {
  if (resource_id == 300) Build300();
  if (resource_id == 2200) Build2200();
  SetupWindow();
}

// SetupWindow, SetDefaults and CanClose use the results of Check and Radio without a null test, so
// each number they name must have been built as that kind of control.
QCheckBox* vekPreferencesDialog::Check(int id) const { return Control<QCheckBox>(id); }
QRadioButton* vekPreferencesDialog::Radio(int id) const { return Control<QRadioButton>(id); }
QLineEdit* vekPreferencesDialog::Edit(int id) const { return Control<QLineEdit>(id); }

// Laid out to fit a 1366 x 768 screen, and a 1920 x 1080 one at scale factor 2 (960 x 540): three
// columns, pairs of radio buttons side by side, and the Ethernet group under the Modem group.
void vekPreferencesDialog::Build300() {
  setWindowTitle("Preferences");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(8, 6, 8, 6);
  top->setSpacing(4);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(6);
  top->addLayout(columns);

  auto group = [this](const char* title, QLayout* inner) {
    auto* g = new QGroupBox(title, this);
    inner->setContentsMargins(6, 2, 6, 4);
    inner->setSpacing(2);
    // Setting the layout also makes the box the parent of the widgets in it, whatever parent they
    // were created with.
    g->setLayout(inner);
    return g;
  };
  auto check = [this](int id, const char* text) {
    auto* c = new QCheckBox(text, this);
    Number(c, id);
    return c;
  };
  // Radio buttons of one setting exclude each other, whatever box they stand in; they stand in a
  // row, or in a grid of `per_row`.
  auto radios = [this](std::initializer_list<std::pair<int, const char*>> items, int per_row = 2) {
    auto* row = new QGridLayout;
    row->setSpacing(2);
    row->setHorizontalSpacing(10);
    auto* bg = new QButtonGroup(this);
    int i = 0;
    for (auto [id, text] : items) {
      auto* r = new QRadioButton(text, this);
      Number(r, id);
      bg->addButton(r);
      // The running index gives the cell: with two to a row the third button, i = 2, lands in row
      // 1, column 0, so "Large" starts the second line of sizes.
      row->addWidget(r, i / per_row, i % per_row);
      ++i;
    }
    return row;
  };
  auto edit = [this](int id, int max_chars) {
    auto* e = new QLineEdit(this);
    Number(e, id);
    e->setMaxLength(max_chars);
    return e;
  };
  // A titled part of a group: its title, and its controls indented below it.
  auto subgroup = [this](const char* title) {
    auto* part = new QWidget(this);
    auto* outer = new QVBoxLayout(part);
    outer->setContentsMargins(0, 2, 0, 2);
    outer->setSpacing(0);
    outer->addWidget(new QLabel(title, part));
    auto* l = new QVBoxLayout;
    l->setContentsMargins(10, 0, 0, 0);
    l->setSpacing(0);
    outer->addLayout(l);
    // The caller adds controls to the layout and must put the part itself into its group.
    return std::make_pair(part, l);
  };
  auto pair = [](QWidget* a, QWidget* b) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(a);
    row->addWidget(b);
    row->addStretch();
    return row;
  };

  // General
  auto* general = new QVBoxLayout;
  {
    auto [g, l] = subgroup("Automatic");
    l->addLayout(pair(check(301, "Connect"), check(305, "Hangup")));
    general->addWidget(g);
  }
  {
    auto [g, l] = subgroup("Console Log");
    l->addWidget(check(102, "Enable"));
    l->addLayout(radios({{307, "Create"}, {308, "Append"}}));
    general->addWidget(g);
  }
  {
    auto [g, l] = subgroup("Messages");
    l->addLayout(pair(check(310, "Warning"), check(311, "Error")));
    l->addLayout(radios({{312, "Console"}, {313, "Pop Up"}}));
    general->addWidget(g);
  }
  {
    auto [g, l] = subgroup("Report Traffic");
    l->addLayout(pair(check(314, "Modem"), check(315, "Instrument")));
    general->addWidget(g);
  }
  general->addStretch();
  columns->addWidget(group("General", general));

  // Modem, and Ethernet in the room below it
  auto* middle = new QVBoxLayout;
  middle->setSpacing(4);
  auto* modem = new QGridLayout;
  // The unit also selects the field's shape in the loop below: "ASCII" or "seconds" gives a short
  // number field, an empty text a wide one.
  const struct {
    int id;
    const char* label;
    int max_chars;
    const char* unit;
  } modem_fields[] = {{203, "Command Prefix", 3, ""},   {204, "Command Suffix", 15, "ASCII"},
                      {206, "Reset String", 19, ""},    {207, "Init String", 39, ""},
                      {208, "Dial String", 19, ""},     {209, "Hangup String", 19, ""},
                      {211, "Dialing Timeout", 15, "seconds"}};
  int row = 0;
  for (const auto& f : modem_fields) {
    modem->addWidget(new QLabel(f.label, this), row, 0);
    QLineEdit* field = edit(f.id, f.max_chars);
    if (*f.unit) {
      // A number: a short field with its unit beside it.
      field->setFixedWidth(field->fontMetrics().horizontalAdvance("00000") + 14);
      auto* with_unit = new QHBoxLayout;
      with_unit->addWidget(field);
      with_unit->addWidget(new QLabel(f.unit, this));
      with_unit->addStretch();
      modem->addLayout(with_unit, row, 1);
    } else {
      // Wide enough to show the usual initialisation string whole.
      field->setMinimumWidth(field->fontMetrics().horizontalAdvance("&F X4 V1 E0 F1 L2 M1 S0=0 &C1 &D2") + 10);
      modem->addWidget(field, row, 1);
    }
    ++row;
  }
  middle->addWidget(group("Modem", modem));
  auto* net = new QGridLayout;
  net->addWidget(new QLabel("ESC 8832", this), 0, 0);
  net->addWidget(check(306, "Enable"), 0, 1);
  net->addWidget(new QLabel("IP addr", this), 1, 0);
  net->addWidget(edit(104, 64), 1, 1);
  net->addWidget(new QLabel("Direct TCP/IP", this), 2, 0);
  net->addWidget(check(126, "Enable"), 2, 1);
  middle->addWidget(group("Ethernet", net));
  auto* mqtt = new QHBoxLayout;
  mqtt->addWidget(check(330, "Publish to MQTT"));
  mqtt->addWidget(CommandButton("Broker...", 331));
  middle->addWidget(group("MQTT", mqtt));
  middle->addStretch();
  // Stretch 1, against 0 for the other two columns, gives the middle one the spare width for its
  // long modem strings.
  columns->addLayout(middle, 1);

  // Instrument
  auto* inst = new QVBoxLayout;
  {
    auto [g, l] = subgroup("Size");
    l->addLayout(radios({{501, "Small"}, {502, "Medium"}, {503, "Large"}, {504, "Full"}}));
    inst->addWidget(g);
  }
  {
    auto [g, l] = subgroup("Log File");
    l->addWidget(check(505, "Enable"));
    l->addLayout(radios({{506, "Create"}, {507, "Append"}}));
    inst->addWidget(g);
  }
  auto* numbers = new QGridLayout;
  numbers->setContentsMargins(6, 2, 0, 2);
  numbers->setVerticalSpacing(2);
  const struct {
    int id;
    const char* label;
    const char* unit;
  } inst_fields[] = {{515, "Msg Sep", "ASCII"}, {516, "Terminator", "ASCII"}, {514, "Timeout", "msec"},
                     {508, "Scrn Ref every", "sec"}};
  // The counter is used again: it ends at 4, the line on which Remote Display is then placed.
  row = 0;
  for (const auto& f : inst_fields) {
    numbers->addWidget(new QLabel(f.label, this), row, 0);
    QLineEdit* field = edit(f.id, 15);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance("00000") + 14);
    numbers->addWidget(field, row, 1);
    numbers->addWidget(new QLabel(f.unit, this), row, 2);
    ++row;
  }
  numbers->addWidget(new QLabel("Remote Display", this), row, 0);
  numbers->addWidget(check(103, "Enable"), row, 1, 1, 2);
  inst->addLayout(numbers);
  {
    auto [g, l] = subgroup("Data Record Loading");
    l->addWidget(check(511, "Save to file"));
    l->addLayout(radios({{512, "Create"}, {513, "Append"}}));
    inst->addWidget(g);
  }
  auto* raw = new QHBoxLayout;
  raw->setContentsMargins(6, 0, 0, 0);
  raw->addWidget(check(107, "Raw Flags"));
  inst->addLayout(raw);
  inst->addStretch();
  columns->addWidget(group("Instrument", inst));

  // The ranges fit what CanClose stores: suffix, separator and terminator each go into a single
  // byte, where 256 would turn into 0.
  checks_.Number(Edit(204), "Command Suffix", 0, 255, "ASCII");
  checks_.Number(Edit(211), "Dialing Timeout", 0, 999, "seconds");
  checks_.Number(Edit(515), "Msg Sep", 0, 255, "ASCII");
  // Replies end at the terminator: 0 would end none of them.
  checks_.Number(Edit(516), "Terminator", 1, 255, "ASCII");
  checks_.Number(Edit(514), "Timeout", 0, 60000, "msec");
  checks_.Number(Edit(508), "Scrn Ref every", 5, 60000, "sec", true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CommandButton("Default", 321));
  buttons->addStretch();
  buttons->addWidget(CommandButton("OK", 1));
  buttons->addWidget(CommandButton("Cancel", 2));
  buttons->addWidget(CommandButton("Help", 9));
  top->addLayout(buttons);
}

void vekPreferencesDialog::SetText(int id, const std::string& text) {
  if (QLineEdit* e = Edit(id)) {
    e->setText(DisplayText(text));
    e->setCursorPosition(0);  // show the start of a long text
  }
}

void vekPreferencesDialog::SetNumber(int id, unsigned long value) { SetText(id, std::to_string(value)); }

// The limit cuts the converted bytes, not the field's text, and a number without a field reads as
// empty.
std::string vekPreferencesDialog::Text(int id, size_t max_chars) const {
  QLineEdit* e = Edit(id);
  return e ? BytesFromDisplay(e->text()).substr(0, max_chars) : std::string();
}

long vekPreferencesDialog::ReadNumber(int id) const { return FieldChecks::Value(Edit(id)); }

// Fills the controls from the stored settings. Where one flag chooses between two radio buttons,
// only the chosen one is set: their button group clears the other.
void vekPreferencesDialog::SetupWindow() {
  if (ResourceId() != 300 && ResourceId() != 2200) {
    ErrorMsg("Unknown dialog type: %d in PreferencesDialog::SetupWindow", ResourceId());
    return;
  }
  if (ResourceId() == 2200) {
    Setup2200();
    return;
  }
  const Preferences& p = prefs;
  const ModemCommands& m = Modem();
  Check(301)->setChecked(p.autoinit_port);
  Check(305)->setChecked(p.autohangup_modem);
  Check(102)->setChecked(p.logfile_enable);
  Radio(p.logfile_create ? 307 : 308)->setChecked(true);
  Check(310)->setChecked(p.warning_flag);
  Check(311)->setChecked(p.error_flag);
  Radio(p.force_window_output ? 313 : 312)->setChecked(true);
  Check(314)->setChecked(p.report_modem_traffic);
  Check(315)->setChecked(p.report_inst_traffic);
  SetText(203, m.modem_prefix);
  // The cast to an unsigned byte matters where char is signed: byte 200 would otherwise be -56 and
  // widen to a huge number. An empty suffix shows as 0, which CanClose turns back into an empty
  // one.
  SetNumber(204, m.modem_suffix.empty() ? 0 : static_cast<uint8_t>(m.modem_suffix[0]));
  SetText(206, m.modem_reset);
  SetText(207, m.modem_init);
  SetText(208, m.modem_dial);
  SetText(209, m.modem_hangup);
  SetNumber(211, p.modem_dial_timeout);
  // Sizes 0-3 map to buttons 501-504, so 2 checks 503, "Large". A stored value outside them falls
  // back to 0, "Small": 7 would otherwise lead to 508, which is the refresh field and no radio
  // button.
  const int size = p.inst_dialog_size >= 0 && p.inst_dialog_size <= 3 ? p.inst_dialog_size : 0;
  Radio(501 + size)->setChecked(true);
  Check(505)->setChecked(p.inst_logfile_enable);
  Radio(p.inst_logfile_create ? 506 : 507)->setChecked(true);
  SetNumber(515, p.inst_separator);
  SetNumber(516, p.inst_terminator);
  SetNumber(514, p.inst_timeout);
  SetNumber(508, p.inst_refresh_interval);
  Check(103)->setChecked(p.screen_enable);
  Check(511)->setChecked(p.inst_datafile_enable);
  Radio(p.inst_datafile_create ? 512 : 513)->setChecked(true);
  Check(107)->setChecked(p.rawflags);
  Check(306)->setChecked(p.esc8832_enable);
  SetText(104, p.esc8832_ip_addr);
  Check(126)->setChecked(p.tcpip_enable);
  Check(330)->setChecked(mqtt_settings.enable);
  // On a first run the defaults replace what was just loaded, in the controls only. The flag is
  // cleared here whether or not the user accepts, so a later opening in the same session shows the
  // stored values.
  if (prefs.first_run) {
    SetDefaults();
    prefs.first_run = 0;
  }
}

// Changes the controls only; prefs keeps its values until CanClose stores the new ones. The MQTT
// box 330 is left as it is.
void vekPreferencesDialog::SetDefaults() {
  Check(301)->setChecked(false);
  Check(305)->setChecked(true);
  Check(102)->setChecked(false);
  Radio(307)->setChecked(true);
  Check(310)->setChecked(true);
  Check(311)->setChecked(true);
  Radio(312)->setChecked(true);
  Check(314)->setChecked(false);
  Check(315)->setChecked(false);
  SetText(203, "AT");
  // 13 is the carriage return in ASCII; CanClose stores it as a suffix of one character.
  SetNumber(204, 13);
  SetText(206, "Z");
  SetText(207, "&F X4 V1 E0 F1 L2 M1 S0=0 &C1 &D2");
  SetText(208, "DT ");
  SetText(209, "~+++~~ATH0");
  SetNumber(211, 30);
  Radio(504)->setChecked(true);
  Check(505)->setChecked(false);
  Radio(506)->setChecked(true);
  SetNumber(508, 15);
  SetNumber(515, 10);
  SetNumber(516, 13);
  SetNumber(514, 2000);
  Check(511)->setChecked(false);
  Radio(512)->setChecked(true);
  Check(306)->setChecked(false);
  SetText(104, "");
  Check(126)->setChecked(false);
  Check(103)->setChecked(true);
  Check(107)->setChecked(false);
}

void vekPreferencesDialog::Command(int command) {
  switch (command) {
    case 321: SetDefaults(); return;
    case 2235: CmEdit(); return;
    case 2236: CmNew(); return;
    case 2237: CmDelete(); return;
    case 2238: CmEditOk(); return;
    case 331: {
      vekMqttDialog broker(this);
      // 1 is OK. The broker dialog has then already stored its own enable flag in mqtt_settings,
      // so box 330 must follow it: a stale tick would be written back over that flag when this
      // dialog is accepted.
      if (broker.Execute() == 1) Check(330)->setChecked(mqtt_settings.enable);
      return;
    }
    case 2239: CmEditCancel(); return;
    default: break;
  }
  // The commands handled above have returned by now; the others, such as OK, Cancel and Help, go
  // to the base class.
  vekDialog::Command(command);
}

// Works in three stages: refuse, copy the controls into the globals, then save and pass the
// changes on. The casts of numbers below rely on the field checks having passed, so no copying may
// move ahead of them.
bool vekPreferencesDialog::CanClose() {
  if (ResourceId() == 2200) return CanClose2200();
  if (ResourceId() != 300) {
    ErrorMsg("Unknown dialog type: %d in PreferencesDialog::BreakdownWindow", ResourceId());
    return false;
  }
  // Nothing is stored unless every field is acceptable.
  if (!checks_.Check(windowTitle())) return false;
  Preferences& p = prefs;
  ModemCommands& m = Modem();
  // A tick is stored as exactly 1 or 0. For a Create and Append pair, reading "Create" is enough:
  // "Append" is stored as 0.
  auto flag = [this](int id) -> uint8_t { return Check(id)->isChecked() ? 1 : 0; };
  auto radio = [this](int id) -> uint8_t { return Radio(id)->isChecked() ? 1 : 0; };

  p.autoinit_port = flag(301);
  p.autohangup_modem = flag(305);
  p.logfile_enable = flag(102);
  p.logfile_create = radio(307);
  p.warning_flag = flag(310);
  p.error_flag = flag(311);
  // "Console" gives 0 and "Pop Up" 1; with neither checked the result is 0 as well.
  p.force_window_output = radio(312) ? 0 : radio(313);
  p.report_modem_traffic = flag(314);
  p.report_inst_traffic = flag(315);

  m.modem_prefix = Text(203, 3);
  const long suffix = ReadNumber(204);
  // 0 means no suffix and gives an empty text, while 13 gives the single carriage return
  // character.
  m.modem_suffix = suffix ? std::string(1, static_cast<char>(suffix)) : std::string();
  m.modem_reset = Text(206, kModemCommandCap - 1);
  m.modem_init = Text(207, kModemInitCap - 1);
  m.modem_dial = Text(208, kModemCommandCap - 1);
  m.modem_hangup = Text(209, kModemCommandCap - 1);
  p.modem_dial_timeout = static_cast<uint32_t>(ReadNumber(211));

  p.inst_dialog_size = small;
  // The reverse of the mapping in SetupWindow: with 503 checked, i = 2 is stored.
  for (int i = 0; i < 4; ++i)
    if (radio(501 + i)) p.inst_dialog_size = i;
  p.inst_logfile_enable = flag(505);
  p.inst_logfile_create = radio(506);
  p.inst_refresh_interval = static_cast<uint32_t>(ReadNumber(508));
  p.screen_enable = flag(103);
  p.rawflags = flag(107);
  p.inst_separator = static_cast<uint8_t>(ReadNumber(515));
  p.inst_terminator = static_cast<uint8_t>(ReadNumber(516));
  p.inst_timeout = static_cast<uint32_t>(ReadNumber(514));

  p.inst_datafile_enable = flag(511);
  p.inst_datafile_create = radio(512);
  p.esc8832_enable = flag(306);
  p.esc8832_ip_addr = Text(104, kEsc8832AddrCap - 1);
  p.tcpip_enable = flag(126);

  const uint8_t mqtt = flag(330);
  // Compared before the next line overwrites the old value. After an accepted broker dialog the
  // two are equal unless the box was changed again, so the settings it applied are not applied a
  // second time.
  const bool mqtt_changed = mqtt != mqtt_settings.enable;
  mqtt_settings.enable = mqtt;

  // Comes after the last copy, so that the globals hold the whole new set when they are saved.
  SavePreferences(kIniFile);
  // The modem's new command strings reach it on the line's thread.
  PostLineSettings();
  if (mqtt_changed) ApplyMqttSettings();
  return true;
}
