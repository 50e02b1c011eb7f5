// SPDX-License-Identifier: GPL-3.0-or-later
// The Communications Settings dialog (2200): the Preferences dialog's class with another
// resource number, showing and editing the dialing directory.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/display_text.h"
#include "base/colours.h"
#include "base/messages.h"
#include "base/fixed_text.h"
#include "base/user_questions.h"
#include "links/port.h"
#include "settings/com_ports.h"
#include "session/line_jobs.h"
#include "settings/directory.h"
#include "settings/preferences.h"
#include "settings/serial_devices.h"
#include "ui/preferences_dialog.h"

namespace {
// Shows the dialing directory one location at a time and lets the user edit, add and delete
// locations. Build2200 creates the controls once and Setup2200 fills the lists; after that
// ShowSelected copies a directory entry into the controls and CmEditOk copies them back. The
// location list is sorted by name, so each item carries its directory slot as data and the list
// index must not be used as a slot. Edits change the directory in memory, and CanClose2200 writes
// it out, guided by `changes` and `ports_changed`.
const int kBauds[] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200};

// Each entry field: its control, its label and the label's twin.
struct Field {
  // The label has the number control - 2 and its twin control - 1: for Com, 2204, they are 2202
  // and 2203. Build2200 assigns the numbers this way and SetFieldsEnabled finds the labels by
  // them.
  int control;
  const char* label;
};
const Field kFields[] = {{2204, "Com"},          {2207, "Baud Rate"},    {2210, "Len"},
                         {2213, "Stop"},         {2216, "Parity"},       {2219, "Handshake"},
                         {2222, "Enable Modem"}, {2225, "Phone Number"}, {2228, "Autodial"},
                         {2231, "Polling Config"}, {2234, "Autopoll"}};

// The lists offer the items they were filled with; one more, when there is one, shows the
// selected location's own value that the dialog does not offer (300 baud, 7 data bits, parity E,
// COM 12): connecting uses it.
const char* const kOffered = "offered";

void ShowValue(QComboBox* list, int value, const QString& text) {
  // The count of offered items must be stored after the list is filled; without it this reads 0
  // and the loop below empties the list. With the 8 baud rates, a location at 300 baud adds a
  // ninth item, and the next location, at 9600, removes it again and selects index 4.
  const int offered = list->property(kOffered).toInt();
  while (list->count() > offered) list->removeItem(list->count() - 1);
  int at = list->findData(value);
  if (at < 0) {
    list->addItem(text, value);
    at = list->count() - 1;
  }
  list->setCurrentIndex(at);
}

// The stack that holds a label and its twin in one place.
QStackedWidget* LabelPlace(QWidget* label) { return qobject_cast<QStackedWidget*>(label->parentWidget()); }

// "2 (/dev/ttyUSB0)", "3 (FTDI FT232R USB UART A50285BI on ttyUSB1)".
// A COM number whose device this machine does not have says so.
QString ComText(int n) {
  const std::string path = ComDevicePath(n);
  const QString text = QString("%1 (%2)").arg(n).arg(QString::fromStdString(SerialDeviceLabel(path)));
  return SerialDevicePresentHere(path) ? text : text + " - not present";
}

std::string PollingText(const DirectoryEntry& e) {
  std::string text;
  // The addresses end at -1 or after 100 places, whichever comes first: 1, 2, 5, -1 gives "1 2 5".
  for (int i = 0; i < 100 && e.polling_configuration[i] != -1; ++i) {
    if (!text.empty()) text += ' ';
    text += std::to_string(e.polling_configuration[i]);
  }
  return text;
}
}  // namespace

QComboBox* vekPreferencesDialog::List(int id) const { return Control<QComboBox>(id); }

void vekPreferencesDialog::Build2200() {
  setWindowTitle("Communications Settings");
  const QColor disabled = palette().color(QPalette::Disabled, QPalette::WindowText);
  // When the system draws disabled text in the same light grey the twins use as background,
  // SetFieldsEnabled shows the twin, in darker grey, instead of disabling the label.
  dark_gray_needed = disabled == QColor(LightGrey.r, LightGrey.g, LightGrey.b);
  DebugMsg("dark_gray_needed: %d", dark_gray_needed ? 1 : 0);

  auto* top = new QVBoxLayout(this);
  auto* where = new QGridLayout;
  where->addWidget(new QLabel("Location", this), 0, 0);
  // The list and the name field share one place; edit mode turns the page.
  location_place_ = new QStackedWidget(this);
  auto* locations = new QComboBox(location_place_);
  Number(locations, 2201);
  locations->setMinimumWidth(260);
  auto* name = new QLineEdit(location_place_);
  Number(name, 2240);
  name->setMaxLength(64);
  location_place_->addWidget(locations);
  location_place_->addWidget(name);
  location_place_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  where->addWidget(location_place_, 0, 1, 1, 3);
  top->addLayout(where);
  // `activated` comes only from a choice the user makes. Code that changes the selection, such as
  // FillLocations, does not trigger it and has to call ShowSelected when the fields must follow.
  connect(locations, &QComboBox::activated, this, [this] { ShowSelected(); });

  auto* grid = new QGridLayout;
  int row = 0, col = 0;
  for (const Field& f : kFields) {
    // The label and its twin share one place; the twin stays readable while the field is disabled.
    auto* place = new QStackedWidget(this);
    auto* plain = new QLabel(f.label, place);
    auto* twin = new QLabel(f.label, place);
    Number(plain, f.control - 2);
    Number(twin, f.control - 1);
    twin->setAutoFillBackground(true);
    QPalette tp = twin->palette();
    tp.setColor(QPalette::WindowText, QColor(Grey.r, Grey.g, Grey.b));
    tp.setColor(QPalette::Window, QColor(LightGrey.r, LightGrey.g, LightGrey.b));
    twin->setPalette(tp);
    place->addWidget(plain);
    place->addWidget(twin);
    QWidget* control;
    if (f.control == 2222 || f.control == 2228 || f.control == 2234) {
      control = new QCheckBox(this);
    } else if (f.control == 2225 || f.control == 2231) {
      auto* e = new QLineEdit(this);
      e->setMaxLength(127);
      control = e;
    } else {
      control = new QComboBox(this);
    }
    Number(control, f.control);
    // The pattern limits the characters, and the function judges the list as a whole. CmEditOk
    // runs this check before it stores anything.
    if (f.control == 2231)
      checks_.Text(static_cast<QLineEdit*>(control), f.label, "[0-9 ]*",
                   "addresses from 0 to 127 separated by blanks, at most 99 of them",
                   [](const QString& t) { return PollingListProblem(t.toStdString()).empty(); });
    place->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(place, row, col * 2);
    grid->addWidget(control, row, col * 2 + 1);
    // Two fields to a row: Com and Baud Rate share row 0, Autodial and Polling Config row 4, and
    // Autopoll stands alone in row 5.
    if (++col == 2 || f.control == 2225 || f.control == 2231) {
      col = 0;
      ++row;
    }
  }
  top->addLayout(grid);

  auto* edit_buttons = new QHBoxLayout;
  for (auto [id, text] : {std::pair{2235, "Edit"}, {2236, "New"}, {2237, "Delete"}, {2238, "OK"}, {2239, "Cancel"}})
    edit_buttons->addWidget(CommandButton(text, id));
  edit_buttons->addStretch();
  top->addLayout(edit_buttons);

  auto* question = new QHBoxLayout;
  question->addWidget(new QLabel("Connect to selected location?", this));
  question->addStretch();
  question->addWidget(CommandButton("Yes", 6));
  question->addWidget(CommandButton("No", 7));
  question->addWidget(CommandButton("Help", 9));
  top->addLayout(question);
  Control<QPushButton>(6)->setDefault(true);
}

void vekPreferencesDialog::FillLocations(int select_slot) {
  QComboBox* list = List(2201);
  list->clear();
  // Used slots are taken to be packed from 0, so the first empty one ends the directory; the other
  // loops over the table rely on this too.
  for (int i = 0; i < kDirectorySlots && dialing_directory[i]; ++i) {
    const QString name = DisplayText(dialing_directory[i]->location);
    int at = 0;
    while (at < list->count() && list->itemText(at) < name) ++at;
    // Inserted in name order with the slot as data: slot 0 "Main" and slot 1 "Airport" give the
    // items Airport (1) and Main (0).
    list->insertItem(at, name, i);
  }
  // Chosen by slot, because the insertions above shift the indexes. A slot that is not in the list
  // leaves nothing selected.
  list->setCurrentIndex(list->findData(select_slot));
}

// COM 1..8 with their devices, then the serial devices of this machine that no COM number names
// yet; choosing one of those gives the location a COM number for it.
void vekPreferencesDialog::FillComList() {
  QComboBox* list = List(2204);
  list->clear();
  // These items carry a number as data, while the devices below carry their path as a string.
  // ComPortForChoice tells the two apart by that type.
  for (int n = 1; n <= kComPorts; ++n) list->addItem(ComText(n), n);
  for (const SerialDeviceName& device : ListSerialDevices()) {
    bool named = false;
    for (int n = 1; n <= kComPorts; ++n) named = named || ComDevicePath(n) == device.path;
    if (!named) list->addItem(QString::fromStdString(device.label), QString::fromStdString(device.path));
  }
  // Stored after the last item is added, so that ShowValue keeps the device items too.
  list->setProperty(kOffered, list->count());
}

// The COM number for what the COM list shows. A device without one takes the location's own
// number when no other location uses it, else the first number no location uses.
int vekPreferencesDialog::ComPortForChoice(int slot) {
  const QVariant choice = List(2204)->currentData();
  DirectoryEntry& e = *dialing_directory[slot];
  // A numbered item is the answer as it stands; only a device without a number goes on to change
  // the COM assignments.
  if (choice.typeId() != QMetaType::QString) return choice.toInt();
  auto used = [slot](int n) {
    for (int i = 0; i < kDirectorySlots && dialing_directory[i]; ++i)
      if (i != slot && dialing_directory[i]->com_port == n) return true;
    return false;
  };
  // Reads the location's number from before the edit, so CmEditOk must not overwrite com_port
  // before this returns. If the location has COM3 to itself, COM3 is given to the new device; if
  // another location shares COM3, the search below takes the lowest free number. A number outside
  // 1..kComPorts, such as COM 12, is not reused.
  int n = e.com_port >= 1 && e.com_port <= kComPorts && !used(e.com_port) ? e.com_port : 0;
  for (int k = 1; n == 0 && k <= kComPorts; ++k)
    if (!used(k)) n = k;
  const std::string device = choice.toString().toStdString();
  if (n == 0) {
    // With no number free, the location's own is taken over, or COM1 when its own is out of range.
    // That redirects other locations on the same number, hence the warning.
    n = e.com_port >= 1 && e.com_port <= kComPorts ? e.com_port : 1;
    WarningMsg("Every COM number is used by a location: COM%d now names %s for all that use it.", n, device.c_str());
  }
  // COM numbers start at 1, the table at 0.
  com_device_path[n - 1] = device;
  // Makes CmEditOk rebuild the COM list and CanClose2200 save the preferences.
  ports_changed = true;
  StatusMsg("COM%d is %s.", n, device.c_str());
  return n;
}

int vekPreferencesDialog::SelectedSlot() const {
  QComboBox* list = List(2201);
  return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

void vekPreferencesDialog::Setup2200() {
  // Slot 0 is selected when no location bears the remembered name.
  int remembered = 0;
  for (int i = 0; i < kDirectorySlots && dialing_directory[i]; ++i)
    if (dialing_directory[i]->location == prefs.directory_entry) {
      remembered = i;
      break;
    }
  for (int id : {2201, 2204, 2207, 2210, 2213, 2216, 2219}) List(id)->clear();
  FillLocations(remembered);
  FillComList();
  for (int baud : kBauds) List(2207)->addItem(QString::number(baud), baud);
  List(2210)->addItem("8", 8);
  List(2213)->addItem("1", 1);
  // "N" and "None" stand for themselves: a location keeps its own parity and handshake when edited.
  List(2216)->addItem("N", 'N');
  List(2219)->addItem("None", 0);
  // Must come before ShowSelected, whose ShowValue calls depend on these counts. List 2204 is left
  // out because FillComList stores its own.
  for (int id : {2207, 2210, 2213, 2216, 2219}) List(id)->setProperty(kOffered, List(id)->count());
  ViewMode();
  ShowSelected();
}

void vekPreferencesDialog::ShowSelected() {
  QComboBox* list = List(2201);
  if (list->currentIndex() < 0) {
    // On an empty list this selects nothing, so the slot below is still -1 and the method ends
    // with the error message.
    list->setCurrentIndex(0);
    WarningMsg("Nothing was selected!");
  }
  const int slot = SelectedSlot();
  selected = list->currentIndex();
  if (slot < 0) {
    ErrorMsg("Bad entry number!  Please contact VEK.");
    return;
  }
  if (slot >= kDirectorySlots || !dialing_directory[slot]) {
    ErrorMsg("Null dialing_directory entry (%d)!  Please contact VEK.", slot);
    return;
  }
  const DirectoryEntry& e = *dialing_directory[slot];
  // Each list shows what connecting will use.
  ShowValue(List(2204), e.com_port, ComText(e.com_port));
  ShowValue(List(2207), e.baud_rate, QString::number(e.baud_rate));
  ShowValue(List(2210), e.data_bits, QString::number(e.data_bits));
  ShowValue(List(2213), e.stop_bits, QString::number(e.stop_bits));
  ShowValue(List(2216), e.parity, QString(QChar::fromLatin1(e.parity)));
  ShowValue(List(2219), e.hand_shake, HandShakeName(e.hand_shake));
  Control<QCheckBox>(2222)->setChecked(e.modem_flag);
  Control<QCheckBox>(2228)->setChecked(e.autodial_modem);
  Control<QCheckBox>(2234)->setChecked(e.autopoll_inst);
  Control<QLineEdit>(2225)->setText(DisplayText(e.phone_number));
  Control<QLineEdit>(2231)->setText(QString::fromStdString(PollingText(e)));
}

void vekPreferencesDialog::SetFieldsEnabled(bool on) {
  for (const Field& f : kFields) {
    Control<QWidget>(f.control)->setEnabled(on);
    if (dark_gray_needed) {
      // Both labels lie in one stack, so turning the page swaps them without moving the layout.
      QWidget* plain = Control<QWidget>(f.control - 2);
      LabelPlace(plain)->setCurrentWidget(on ? plain : Control<QWidget>(f.control - 1));
    } else {
      Control<QWidget>(f.control - 2)->setEnabled(on);
    }
  }
}

// Puts the dialog back to browsing: list instead of name field, fields disabled, and Edit, New and
// Delete in place of OK and Cancel. It leaves the field contents alone, so callers that need them
// renewed call ShowSelected as well.
void vekPreferencesDialog::ViewMode() {
  location_place_->setCurrentWidget(List(2201));
  List(2201)->setEnabled(true);
  SetFieldsEnabled(false);
  for (int id : {2235, 2236, 2237}) Control<QWidget>(id)->show();
  for (int id : {2238, 2239}) Control<QWidget>(id)->hide();
  List(2201)->setFocus();
  editing = 0;
}

void vekPreferencesDialog::CmEdit() {
  editing = 1;
  // Counted when the edit opens; CmEditCancel takes it back, while CmEditOk lets it stand so that
  // closing saves the directory.
  ++changes;
  QLineEdit* name = Control<QLineEdit>(2240);
  name->setText(List(2201)->currentText());
  location_place_->setCurrentWidget(name);
  name->selectAll();
  name->setFocus();
  SetFieldsEnabled(true);
  for (int id : {2235, 2236, 2237}) Control<QWidget>(id)->hide();
  for (int id : {2238, 2239}) Control<QWidget>(id)->show();
}

bool vekPreferencesDialog::CmEditOk() {
  // The edit stays open on a field that is not acceptable.
  if (editing && !checks_.Check(windowTitle())) return false;
  if (editing) {
    // Read before FillLocations, which clears the list this comes from.
    const int slot = SelectedSlot();
    if (slot >= 0 && slot < kDirectorySlots && dialing_directory[slot]) {
      DirectoryEntry& e = *dialing_directory[slot];
      e.location = BytesFromDisplay(Control<QLineEdit>(2240)->text()).substr(0, kLocationCap - 1);
      e.com_port = ComPortForChoice(slot);
      e.baud_rate = List(2207)->currentData().toInt();
      e.data_bits = List(2210)->currentData().toInt();
      e.stop_bits = List(2213)->currentData().toInt();
      e.parity = static_cast<char>(List(2216)->currentData().toInt());
      e.hand_shake = List(2219)->currentData().toInt();
      e.modem_flag = Control<QCheckBox>(2222)->isChecked();
      e.autodial_modem = Control<QCheckBox>(2228)->isChecked();
      e.autopoll_inst = Control<QCheckBox>(2234)->isChecked();
      e.phone_number = BytesFromDisplay(Control<QLineEdit>(2225)->text()).substr(0, kPhoneNumberCap - 1);
      const std::string polls = BytesFromDisplay(Control<QLineEdit>(2231)->text()).substr(0, 127);
      ParsePollingList(polls.c_str(), e.polling_configuration);
      // The new name may sort elsewhere, so the list is rebuilt and the same slot selected again.
      FillLocations(slot);
      if (ports_changed) {
        // Rebuilding clears the selection, and a device just given a number is now listed under
        // it, so the location's port has to be shown again.
        FillComList();
        ShowValue(List(2204), e.com_port, ComText(e.com_port));
      }
      // Shows the list as it was stored, which replaces the user's own spacing.
      Control<QLineEdit>(2231)->setText(QString::fromStdString(PollingText(e)));
    }
  }
  ViewMode();
  return true;
}

// The directory entry was not touched while the fields were open, so reading it again with
// ShowSelected undoes what was typed.
void vekPreferencesDialog::CmEditCancel() {
  editing = 0;
  --changes;
  ViewMode();
  ShowSelected();
}

// Adds the entry, selects it and shows its values, but stays out of edit mode; the user presses
// Edit to change it.
void vekPreferencesDialog::CmNew() {
  const int slot = AddDirectoryEntry();
  if (slot < 0) return;  // the table is full: said so, nothing changed
  ++changes;
  editing = 0;
  FillLocations(slot);
  List(2201)->setFocus();
  ShowSelected();
}

void vekPreferencesDialog::CmDelete() {
  const int slot = SelectedSlot();
  if (slot < 0) return;
  char text[200];
  snprintf(text, sizeof text, "\n\n  Delete %s?", BytesFromDisplay(List(2201)->currentText()).c_str());
  if (Ask().MessageBox(text, "", MB_YESNO, MB_ICONQUESTION) != IDYES) return;
  ++changes;
  editing = 0;
  DeleteDirectoryEntry(slot);
  const int n = DirectoryCount();
  if (n > 0) {
    // After a deletion the last remaining slot is selected: with 4 locations left, slot 3.
    FillLocations(n - 1);
  } else {
    // Deleting the last location puts a new one in its place, so that the list has something to
    // select.
    CmNew();
  }
  List(2201)->setFocus();
  ShowSelected();
}

bool vekPreferencesDialog::CanClose2200() {
  // Closing during an edit accepts it first; a field that fails its check keeps the dialog open,
  // and nothing below runs.
  if (editing && !CmEditOk()) return false;
  const int slot = SelectedSlot();
  if (slot >= 0 && slot < kDirectorySlots && dialing_directory[slot]) {
    // The name is remembered, not the slot, and Setup2200 looks it up again the next time.
    prefs.directory_entry = CutText(dialing_directory[slot]->location, kDirectoryEntryCap);
    ApplyDirectoryEntry(slot);
    PostLineSettings();
  }
  if (ports_changed) SavePreferences(kIniFile);
  // Not zero after an accepted edit, a new location or a deletion; an edit that was cancelled has
  // taken its count back.
  if (changes != 0) SaveDirectory(kIniFile);
  return true;
}
