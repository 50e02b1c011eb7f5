// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rec_input_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDate>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "base/display_text.h"
#include "instrument/models.h"

namespace {
// The length limits the stored text in bytes before it is converted, and then the characters that
// can be typed.
QLineEdit* Edit(QWidget* parent, int id, const std::string& text, int length) {
  auto* e = new QLineEdit(DisplayText(text.substr(0, static_cast<size_t>(length))), parent);
  vekDialog::Number(e, id);
  e->setMaxLength(length);
  return e;
}

// The group id equals the control number, so a click hands ChooseKind the number it compares with.
QRadioButton* Radio(QWidget* parent, int id, const char* text, QButtonGroup* group) {
  auto* r = new QRadioButton(text, parent);
  vekDialog::Number(r, id);
  group->addButton(r, id);
  return r;
}
}  // namespace

// Builds the fields, registers their checks, sets the opening state and connects the signals last.
// The values are held by reference and must outlive the dialog.
vekRecInputDialog::vekRecInputDialog(QWidget* parent, RecInputValues& values, bool allow_time, int inst_type)
    : vekDialog(parent, 1750), values_(values), allow_time_(allow_time) {
  setWindowTitle("Specify Data Records");
  auto* top = new QVBoxLayout(this);
  // Kind and mode need separate groups: radio buttons with one parent otherwise exclude each
  // other, and choosing a kind would clear the mode.
  auto* kinds = new QButtonGroup(this);
  auto* modes = new QButtonGroup(this);

  auto* fetch = new QHBoxLayout;
  fetch->addWidget(new QLabel("Fetch", this));
  count_ = Edit(this, 1702, values.count, 7);
  fetch->addWidget(count_);
  long_ = Radio(this, 1705, "long records", kinds);
  short_ = Radio(this, 1706, "short records", kinds);
  filter_ = Radio(this, 1707, "filter records", kinds);
  fetch->addWidget(long_);
  fetch->addWidget(short_);
  fetch->addWidget(filter_);
  top->addLayout(fetch);

  auto* grid = new QGridLayout;
  by_back_ = Radio(this, 1907, "starting", modes);
  back_ = Edit(this, 102, values.records_back, 14);
  grid->addWidget(by_back_, 0, 0);
  grid->addWidget(back_, 0, 1);
  grid->addWidget(new QLabel("records back.", this), 0, 2);
  by_time_ = Radio(this, 1908, "", modes);
  at_label_ = new QLabel("starting at", this);
  Number(at_label_, 199);
  // With no stored time the field shows the expected form, which fills its 14 characters exactly.
  time_ = Edit(this, 1701, values.start_time.empty() ? std::string("hh:mm mm-dd-yy") : values.start_time, 14);
  auto* at = new QHBoxLayout;
  at->addWidget(by_time_);
  at->addWidget(at_label_);
  grid->addLayout(at, 1, 0);
  grid->addWidget(time_, 1, 1);
  realtime_ = Radio(this, 104, "  Real time", modes);
  grid->addWidget(realtime_, 2, 0);
  top->addLayout(grid);

  auto* file = new QHBoxLayout;
  save_ = new QCheckBox("Save to file", this);
  Number(save_, 1703);
  save_->setChecked(values.save);
  file_ = Edit(this, 1704, values.filename, 127);
  file->addWidget(save_);
  file->addWidget(file_, 1);
  top->addLayout(file);
  csv_ = new QCheckBox("Also save as CSV", this);
  Number(csv_, 1709);
  csv_->setChecked(values.csv);
  csv_->setToolTip("Writes the same records beside the data file, as a .csv file for spreadsheets.");
  top->addWidget(csv_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CommandButton("OK", 1));
  buttons->addWidget(CommandButton("Cancel", 2));
  buttons->addWidget(CommandButton("Help", 9));
  top->addLayout(buttons);

  // The pattern also matches "a" and "al", the steps of typing "all"; the function accepts only a
  // finished value. "0" and an empty field fail it.
  checks_.Text(count_, "Fetch", "a|al|all|[0-9]{0,7}", "\"all\" or a number of records from 1 to 9999999",
               [](const QString& t) {
                 bool ok = false;
                 return t.compare("all", Qt::CaseInsensitive) == 0 || (t.toLong(&ok) >= 1 && ok);
               });
  checks_.Number(back_, "Records back", 1, 9999999);
  checks_.Text(time_, "Starting at", "[0-9: -]{0,14}", "a time as hh:mm mm-dd-yy, for example 14:05 07-03-26",
               [](const QString& t) {
                 static const QRegularExpression form("^(\\d{1,2}):(\\d{2}) (\\d{1,2})-(\\d{1,2})-(\\d{2})$");
                 const QRegularExpressionMatch m = form.match(t);
                 if (!m.hasMatch()) return false;
                 const int n[5] = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                   m.captured(4).toInt(), m.captured(5).toInt()};
                 // The order is hour, minute, month, day, year. "14:05 07-03-26" gives 14, 5, 7,
                 // 3, 26, which is 3 July 2026; "10:00 02-29-25" fails because 2025 has no 29
                 // February. Years fall in 2000 to 2099.
                 return n[0] < 24 && n[1] < 60 && QDate(2000 + n[4], n[2], n[3]).isValid();
               });

  // Opening: the mode, then what the instrument allows, then the kind.
  (values.start_at_time ? by_time_ : values.realtime ? realtime_ : by_back_)->setChecked(true);
  if (!allow_time_) {
    at_label_->setEnabled(false);
    by_time_->setEnabled(false);
    filter_->setEnabled(false);
    time_->clear();
  }
  if (!HasFilterRecords(inst_type)) {
    // Hiding alone would not do: the choice of the opening kind tests isEnabled().
    filter_->setEnabled(false);
    filter_->hide();
  }
  // Long wins over filter, and filter counts only while it is still offered. Stored filter records
  // on an instrument without them open as short records.
  ChooseKind(values.long_recs ? 1705 : values.filter_recs && filter_->isEnabled() ? 1707 : 1706);
  ApplyMode();

  connect(kinds, &QButtonGroup::idClicked, this, [this](int id) {
    // The kind goes first because it can change the mode: choosing filter records during real time
    // moves the mode to records back, and ApplyMode then opens the fields for that.
    ChooseKind(id);
    ApplyMode();
  });
  connect(modes, &QButtonGroup::idClicked, this, [this](int) { ApplyMode(); });
  // toggled also fires when ChooseKind ticks the box. Only the enabled state follows it; the CSV
  // tick itself is kept.
  connect(save_, &QCheckBox::toggled, csv_, &QWidget::setEnabled);
  // The signal was connected after the opening state was set, so the first state is applied by
  // hand.
  csv_->setEnabled(save_->isChecked());
}

// Checks the button of the kind and limits the modes it can be combined with; a number other than
// 1705 or 1707 means short records. setChecked does not raise idClicked, so this does not call
// itself again.
void vekRecInputDialog::ChooseKind(int id) {
  const bool filter = id == 1707;
  (id == 1705 ? long_ : filter ? filter_ : short_)->setChecked(true);
  // Filter records come whole from the instrument into a file: no start time, no real time.
  // The start time stays off for instruments that cannot be asked by time.
  const bool timed = !filter && allow_time_;
  at_label_->setEnabled(timed);
  by_time_->setEnabled(timed);
  time_->setEnabled(timed && by_time_->isChecked());
  realtime_->setEnabled(!filter);
  if (filter) {
    save_->setChecked(true);
    // The checked mode may be one that was just disabled, so the selection moves to the one left.
    if (!by_back_->isChecked()) by_back_->setChecked(true);
  }
}

// Opens the fields that the checked mode uses. It reads what ChooseKind enabled, so it runs after
// it.
void vekRecInputDialog::ApplyMode() {
  if (realtime_->isChecked()) {
    // Real time goes with long records only; short is disabled below for as long as the mode
    // lasts.
    if (!long_->isChecked()) ChooseKind(1705);
    count_->setEnabled(false);
    back_->setEnabled(false);
    time_->setEnabled(false);
    short_->setEnabled(false);
    // Going on would enable the count and the short records again.
    return;
  }
  const bool at_time = by_time_->isChecked();
  back_->setEnabled(!at_time);
  // by_time_ is disabled for filter records and for instruments without start times, and the field
  // must then stay closed even if that button is checked.
  time_->setEnabled(at_time && by_time_->isEnabled());
  count_->setEnabled(true);
  short_->setEnabled(true);
}

void vekRecInputDialog::Command(int command) {
  // A failed check on OK returns before anything is written, so the caller's values stay whole and
  // the dialog stays open.
  if (command == 1 && !checks_.Check(windowTitle())) return;
  if (command == 1) {
    // The limits are applied again after conversion, as the field counted characters and these
    // strings count bytes.
    values_.records_back = BytesFromDisplay(back_->text()).substr(0, 14);
    values_.start_time = BytesFromDisplay(time_->text()).substr(0, 14);
    values_.count = BytesFromDisplay(count_->text()).substr(0, 7);
    values_.filename = BytesFromDisplay(file_->text()).substr(0, 127);
    values_.save = save_->isChecked();
    values_.long_recs = long_->isChecked();
    values_.short_recs = short_->isChecked();
    values_.filter_recs = filter_->isChecked();
    // Start time and real time both false means records back, which has no flag of its own.
    values_.start_at_time = by_time_->isChecked();
    values_.realtime = realtime_->isChecked();
    values_.csv = csv_->isChecked();
  }
  // Comes after the values are stored, so they are complete when the base class acts on the
  // command.
  vekDialog::Command(command);
}
