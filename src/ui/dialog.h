// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

class QAbstractButton;

// Base of every dialog: knows its resource number, centres itself on the screen and handles the
// Yes (6), No (7) and Help (9) buttons the same way everywhere. Controls carry their resource
// numbers as object names, so they are found by number.
class vekDialog : public QDialog {
  Q_OBJECT
 public:
  vekDialog(QWidget* parent, int resource_id);
  int ResourceId() const { return resource_id_; }

  // Runs the dialog modally; the result is the command that closed it (1 OK, 2 Cancel, 6, 7).
  int Execute();
  // Moves the dialog, without resizing, so that its centre is at the screen's centre.
  void CentreOnScreen();

  // The control with a resource number, or null.
  template <typename T>
  T* Control(int id) const {
    return findChild<T*>(QString::number(id));
  }
  // Gives a widget its resource number.
  static void Number(QWidget* w, int id);

  // Whether the dialog may close with OK, Yes or No; dialogs override it to check their fields.
  virtual bool CanClose() { return true; }
  // Ends the dialog with a command after CanClose agrees.
  void CloseWith(int command);

 protected:
  // A push button that sends a command (1, 2, 6, 7, 9 or the dialog's own) when clicked.
  QPushButton* CommandButton(const QString& text, int command);
  virtual void Command(int command);
  void showEvent(QShowEvent* e) override;
  void reject() override;
  bool centre_ = true;

 private:
  int resource_id_;
  bool centred_ = false;
};
