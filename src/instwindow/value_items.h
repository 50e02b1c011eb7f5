// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QScrollArea>
#include <QWidget>
#include <array>
#include <memory>

#include "instrument/erec_values.h"
#include "instrument/item_edit.h"
#include "instrument/screen_items.h"

class vekButton;
class vekStatic;

// The full-size window's value items: 44 name/value pairs in two columns, each with its edit
// button at the right, painted by this widget from the window's copy of the items. What the
// items show comes from the instrument's screen description and its last extended record.
class vekValueItems : public QWidget, public ItemEditView {
  Q_OBJECT
 public:
  explicit vekValueItems(QWidget* parent, const QFont& font);
  ~vekValueItems() override;

  // A new layout: every item and button as the description says, redrawn with background.
  void ApplyLayout(const ScreenItems& items);
  // New values: the items whose text or colour changed are repainted.
  void ApplyValues(const ERecValues& values);
  ScreenItems& Items() { return model_; }
  const ScreenItems& Items() const { return model_; }
  const vekStatic& Item(int index) const { return *statics_[static_cast<size_t>(index)]; }
  vekButton* Button(int index) const { return buttons_[static_cast<size_t>(index)]; }

  // ItemEditView.
  void RepaintItem(int index) override;
  ChoicePlace ChoicePlaceOf(int index) override;
  void FocusTerminal() override { emit FocusTerminalAsked(); }

  QSize sizeHint() const override;

 signals:
  // An item's edit button was pressed (2001 ...).
  void ButtonPressed(int control);
  void FocusTerminalAsked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Place();
  // The panel's colour for the palette in force.
  void FollowScheme();
  int RowHeight() const;
  int ButtonWidth() const;

  QFont font_;
  ScreenItems model_;
  std::array<std::unique_ptr<vekStatic>, kFullItems> statics_;
  std::array<vekButton*, kFullItems> buttons_{};
};

// The items in a window smaller than their table: they scroll rather than squeeze, and a few
// rows stay in sight however small the window gets.
class vekValueItemsScroller : public QScrollArea {
 public:
  vekValueItemsScroller(vekValueItems* items, QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};
