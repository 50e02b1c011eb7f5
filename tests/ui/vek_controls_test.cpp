// SPDX-License-Identifier: GPL-3.0-or-later
// The drawn value item and the item button.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "instrument/screen_items.h"
#include "ui/vek_button.h"
#include "ui/vek_static.h"

namespace {
// Paints value items into small off-screen images and judges them by their pixels, while text,
// rectangle and button state are read straight from the fields. Canvas starts out magenta and an
// erasing paint is expected to leave kBackground, so Only can tell an untouched image from a
// cleared one. Neither the items nor the button need a parent window; each test sets the
// rectangle, texts and flags its checks depend on before it paints or shows anything.
const QColor kBackground(192, 192, 192);

// The item drawn into a fresh image that shows magenta where nothing was drawn.
QImage Canvas() {
  QImage image(200, 20, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  return image;
}
// The painter lives only for this call, so painting has ended before the caller reads pixels or
// paints again.
void Paint(vekStatic& item, QImage& image, bool erase) {
  QPainter p(&image);
  item.Paint(p, erase, item.rect);
}
bool Only(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++)
      if (image.pixelColor(x, y) != colour) return false;
  return true;
}
}  // namespace

TEST(VekStatic, AShorterValueLeavesNoTraceOfTheOldOne) {
  vekStatic item(1801, nullptr);
  item.SetRect(0, 0, 200, 20);
  item.hidden = false;
  item.has_name = item.has_value = true;
  item.SetName("Flow");
  item.SetValue("12.5");
  QImage image = Canvas();
  Paint(item, image, true);
  item.SetValue("7");
  // Erase is false here, so the longer "12.5" can only vanish if the item clears its own text
  // area.
  Paint(item, image, false);  // a refresh paints over the old text

  QImage fresh = Canvas();
  Paint(item, fresh, true);
  EXPECT_EQ(image, fresh);
  EXPECT_FALSE(Only(fresh, kBackground));  // something was drawn
}

TEST(VekStatic, AHiddenItemShowsOnlyItsBackground) {
  vekStatic item(1801, nullptr);
  item.SetRect(0, 0, 200, 20);
  item.SetName("Flow");
  item.SetValue("7");
  item.has_name = item.has_value = true;
  QImage image = Canvas();
  // Without erase a hidden item must not touch a single pixel; with it, the whole 200 x 20 canvas
  // turns to background.
  Paint(item, image, false);
  EXPECT_TRUE(Only(image, Qt::magenta));
  Paint(item, image, true);
  EXPECT_TRUE(Only(image, kBackground));
}

TEST(VekStatic, TextsAreCutAndLoseAFinalLineEnd) {
  vekStatic item(1801, nullptr);
  item.SetName("Gas units\r");
  EXPECT_EQ(item.name, "Gas units");
  item.SetName(std::string(30, 'n'));
  EXPECT_EQ(item.name, std::string(20, 'n'));
  char buffer[8];
  // The result counts the characters copied, not the 20 stored: 8 bytes hold 7 and the terminator.
  EXPECT_EQ(item.GetName(buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "nnnnnnn");
  item.SetValue("ppm\n");
  char big[40];
  EXPECT_EQ(item.GetValue(big, sizeof big), 3);
  EXPECT_STREQ(big, "ppm");

  item.SetRect(10, 20, 110, 40);
  // A right and bottom of -1 move the item and keep its size: 110 - 10 = 100 wide, 40 - 20 = 20
  // high.
  item.SetRect(5, 6, -1, -1);
  EXPECT_EQ(item.rect, QRect(5, 6, 100, 20));

  ScreenItem model;
  model.name = "CO conc";
  model.value = "1.5";
  model.value_colour = Red;
  model.hidden = false;
  model.has_name = model.has_value = true;
  item.Show(model);
  EXPECT_EQ(item.value, "1.5");
  EXPECT_EQ(item.value_colour, Red);
  EXPECT_FALSE(item.hidden);
}

TEST(VekButton, CarriesTheEditConfigurationOfItsItem) {
  vekButton button(nullptr, 2003);
  EXPECT_EQ(button.objectName(), "2003");
  EXPECT_FALSE(button.visible_flag);
  vekStatic item(1803, nullptr);
  ItemButton model;
  model.visible = true;
  model.kind = 'T';
  model.command = "set mode %s";
  model.extra = "more";
  button.Show(model, &item);
  EXPECT_TRUE(button.visible_flag);
  EXPECT_FALSE(button.isHidden());
  EXPECT_EQ(button.kind, 'T');
  EXPECT_EQ(button.command, "set mode %s");
  EXPECT_EQ(button.extra, "more");
  EXPECT_EQ(button.item, &item);
  // A default model must hide a button that was already shown.
  button.Show(ItemButton{}, &item);
  EXPECT_FALSE(button.visible_flag);
  EXPECT_TRUE(button.isHidden());
}
