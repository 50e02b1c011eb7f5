#pragma once
#include "ui/dialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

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

 protected:
  void Command(int command) override;

 private:
  void Build300();
  QCheckBox* Check(int id) const;
  QRadioButton* Radio(int id) const;
  QLineEdit* Edit(int id) const;
  void SetText(int id, const std::string& text);
  void SetNumber(int id, unsigned long value);
  std::string Text(int id, size_t max_chars) const;
  long ReadNumber(int id) const;
};
