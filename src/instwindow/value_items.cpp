// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/value_items.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "ui/scheme_colours.h"
#include "ui/vek_button.h"
#include "ui/vek_static.h"

// Builds a two-column table of items that this widget paints itself, each beside a real push
// button. What is shown flows one way: a layout or a values record goes into model_, and from
// there into the statics that paintEvent draws. Code that changes Items() directly has to call
// RepaintItem to make the change visible. Place works out the geometry from the font and the
// current width again on each resize, and the scroll area takes over when the window is smaller
// than the table.
vekValueItems::vekValueItems(QWidget* parent, const QFont& font) : QWidget(parent), font_(font) {
  setObjectName("items");
  setFont(font_);
  setAutoFillBackground(true);
  FollowScheme();
  for (int i = 0; i < kFullItems; i++) {
    statics_[static_cast<size_t>(i)] = std::make_unique<vekStatic>(1801 + i, this);
    statics_[static_cast<size_t>(i)]->SetFont(&font_);
    auto* button = new vekButton(this, kFirstItemButton + i);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    button->setText(QString::fromUtf8("\u2026"));
    button->setToolTip("Change this value");
    connect(button, &QPushButton::clicked, this, [this, i] { emit ButtonPressed(kFirstItemButton + i); });
    buttons_[static_cast<size_t>(i)] = button;
  }
  // Every row keeps its height (the scroller scrolls them); the columns narrow to a short text.
  setMinimumSize(2 * (QFontMetrics(font_).horizontalAdvance(QString(12, 'M')) + ButtonWidth()) + 16,
                 sizeHint().height());
  Place();
}

// Defined here because the header only declares vekStatic, and unique_ptr needs the complete type
// to delete it.
vekValueItems::~vekValueItems() = default;

void vekValueItems::FollowScheme() {
  QPalette panel = palette();
  panel.setColor(QPalette::Window, ColoursFor(QApplication::palette()).panel);
  setPalette(panel);
}

// setPalette raises PaletteChange, not ApplicationPaletteChange, so FollowScheme does not come
// back through here.
void vekValueItems::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ApplicationPaletteChange) FollowScheme();
}

vekValueItemsScroller::vekValueItemsScroller(vekValueItems* items, QWidget* parent) : QScrollArea(parent) {
  setObjectName("itemsScroller");
  setWidget(items);
  // The items widen with the viewport but never go below their minimum size; under that the scroll
  // bars appear.
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize vekValueItemsScroller::sizeHint() const {
  // The whole table when there is room for it.
  return widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
}

QSize vekValueItemsScroller::minimumSizeHint() const {
  const int rows = 5;
  // The 4 extra pixels of the items' height vanish in the division: 22 rows of 18 make 400, and
  // 400 / 22 gives 18.
  const int row = widget()->sizeHint().height() / (kFullItems / 2);
  return {widget()->minimumWidth() / 2, rows * row};
}

int vekValueItems::RowHeight() const { return QFontMetrics(font_).height() + 2; }
int vekValueItems::ButtonWidth() const { return RowHeight() + 4; }

QSize vekValueItems::sizeHint() const {
  const int columns_width = 2 * (QFontMetrics(font_).horizontalAdvance(QString(30, 'M')) + ButtonWidth()) + 16;
  return {columns_width, RowHeight() * (kFullItems / 2) + 4};
}

void vekValueItems::Place() {
  // The two columns of the hidden headings 1800 and 1899, each with room for the buttons.
  const int h = RowHeight(), b = ButtonWidth(), gap = 12;
  // With a row height of 18, b is 22, and a width of 512 gives 250 - 22 = 228: the columns span 2
  // to 230 and 264 to 492, and the last button ends at 512. Below the floor of 40 the columns no
  // longer follow the width.
  const int column = std::max((width() - gap) / 2 - b, 40);
  const ItemRect left{2, 2, 2 + column, 2 + h};
  const ItemRect right{left.right + b + gap, 2, left.right + b + gap + column, 2 + h};
  for (int i = 0; i < kFullItems; i++) {
    const ItemRect r = ItemLayout(i, kFullItems, left, right);
    statics_[static_cast<size_t>(i)]->SetRect(r.left, r.top, r.right, r.bottom);
    buttons_[static_cast<size_t>(i)]->setGeometry(r.right + 2, r.top, b - 4, h);
  }
}

void vekValueItems::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Place();
}

void vekValueItems::paintEvent(QPaintEvent* e) {
  QPainter dc(this);
  for (const auto& item : statics_)
    if (item->rect.intersects(e->rect())) item->Paint(dc, true, item->rect);
}

void vekValueItems::ApplyLayout(const ScreenItems& items) {
  model_ = items;
  for (int i = 0; i < kFullItems; i++) {
    vekStatic& item = *statics_[static_cast<size_t>(i)];
    item.Show(model_.items[static_cast<size_t>(i)]);
    buttons_[static_cast<size_t>(i)]->Show(model_.buttons[static_cast<size_t>(i)], &item);
    item.Redraw(true);
  }
}

void vekValueItems::ApplyValues(const ERecValues& values) {
  // A record that is not valid leaves the last values showing.
  if (!values.valid) return;
  const ItemChanges changed = ParseBinERecResponse(values, model_);
  for (int i = 0; i < kFullItems; i++)
    if (changed.test(static_cast<size_t>(i))) RepaintItem(i);
}

void vekValueItems::RepaintItem(int index) {
  if (index < 0 || index >= kFullItems) return;
  vekStatic& item = *statics_[static_cast<size_t>(index)];
  item.Show(model_.items[static_cast<size_t>(index)]);
  item.Redraw(false);
}

// An index out of range gives an empty rectangle at the widget's top left corner. The right and
// bottom edges are built from width and height because QRect::right() is one less than left plus
// width.
ChoicePlace vekValueItems::ChoicePlaceOf(int index) {
  const QRect r = index >= 0 && index < kFullItems ? statics_[static_cast<size_t>(index)]->rect : QRect();
  const QPoint top_left = mapToGlobal(r.topLeft());
  const QWidget* top = window();
  const int bottom = top->mapToGlobal(QPoint(0, top->height())).y();
  return ChoicePlaceAt(ItemRect{top_left.x(), top_left.y(), top_left.x() + r.width(), top_left.y() + r.height()},
                       bottom);
}
