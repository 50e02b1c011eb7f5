// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPushButton>
#include <string>

class vekStatic;
struct ItemButton;

// An item's edit button: a plain push button that carries the item's edit configuration (its
// kind, input picture, command and extra text). Its object name is its control number.
class vekButton : public QPushButton {
  Q_OBJECT
 public:
  vekButton(QWidget* parent, int control);

  // Sets the visible flag and the edit configuration.
  void Configure(char kind, const std::string& picture, const std::string& command, const std::string& extra,
                 vekStatic* item);
  // The configuration of the item model's button; shows or hides the button.
  void Show(const ItemButton& button, vekStatic* item);

  int control;
  bool visible_flag = false;
  char kind = 'B';
  std::string picture;
  std::string command;
  std::string extra;
  vekStatic* item = nullptr;  // the item it edits, owned by the window
};
