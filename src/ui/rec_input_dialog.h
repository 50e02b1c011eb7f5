// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "ui/dialog.h"
#include "ui/field_checks.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// What the Load Records command asks for; read when the dialog opens, written back on OK.
struct RecInputValues {
  std::string records_back;  // 14
  std::string count;         // 7: a number or "all"
  std::string start_time;    // 14: "hh:mm mm-dd-yy"
  std::string filename;      // 127
  bool save = false;
  bool long_recs = true;
  bool short_recs = false;
  bool filter_recs = false;
  bool start_at_time = false;
  bool realtime = false;
  bool csv = false;  // the same records as CSV beside the data file
};

// Specify Data Records (1750): which records (long, short, filter), from where (records back,
// from a time, or real time), how many, and the data file.
class vekRecInputDialog : public vekDialog {
  Q_OBJECT
 public:
  // `allow_time`: the start-time choice (and filter records) are offered; `inst_type` the model
  // number, which decides whether filter records are offered at all.
  vekRecInputDialog(QWidget* parent, RecInputValues& values, bool allow_time, int inst_type);

 protected:
  void Command(int command) override;

 private:
  void ChooseKind(int id);
  void ApplyMode();
  RecInputValues& values_;
  QLineEdit* count_ = nullptr;    // 1702
  QLineEdit* back_ = nullptr;     // 102
  QLineEdit* time_ = nullptr;     // 1701
  QLineEdit* file_ = nullptr;     // 1704
  QRadioButton* long_ = nullptr;  // 1705
  QRadioButton* short_ = nullptr; // 1706
  QRadioButton* filter_ = nullptr;// 1707
  QRadioButton* by_back_ = nullptr;  // 1907
  QRadioButton* by_time_ = nullptr;  // 1908
  QRadioButton* realtime_ = nullptr; // 104
  QLabel* at_label_ = nullptr;       // 199
  QCheckBox* save_ = nullptr;        // 1703
  QCheckBox* csv_ = nullptr;         // 1709
  bool allow_time_;
  FieldChecks checks_;
};
