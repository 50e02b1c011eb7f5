// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ui/dialog.h"
#include "ui/field_checks.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;

// The Preferences dialog (300): every setting of [General], [Modem] and [Instrument], with the
// range checks of the numbers typed.
class vekPreferencesDialog : public vekDialog {
  Q_OBJECT
 public:
  vekPreferencesDialog(QWidget* parent, int resource_id);

  void SetupWindow();
  void SetDefaults();
  bool CanClose() override;

  bool dark_gray_needed = false;

  // Communications Settings (2200): the dialing directory's locations.
  uint8_t editing = 0;
  int32_t changes = 0;
  int32_t selected = -1;
  // A location was given a serial device that no COM number named yet: [Ports] is saved too.
  bool ports_changed = false;
  void ShowSelected();
  void ViewMode();
  void CmEdit();
  void CmNew();
  void CmDelete();
  bool CmEditOk();  // false: a field is not acceptable, the edit goes on
  void CmEditCancel();

 protected:
  void Command(int command) override;

 private:
  void Build300();
  void Build2200();
  void Setup2200();
  bool CanClose2200();
  void FillLocations(int select_slot);
  void FillComList();
  int ComPortForChoice(int slot);
  int SelectedSlot() const;
  void SetFieldsEnabled(bool on);
  QComboBox* List(int id) const;
  QStackedWidget* location_place_ = nullptr;
  FieldChecks checks_;
  QCheckBox* Check(int id) const;
  QRadioButton* Radio(int id) const;
  QLineEdit* Edit(int id) const;
  void SetText(int id, const std::string& text);
  void SetNumber(int id, unsigned long value);
  std::string Text(int id, size_t max_chars) const;
  long ReadNumber(int id) const;
};
