// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStyle>

#include <QPainter>

#include <QAction>

#include "app/colour_scheme.h"
#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/icons.h"
#include "../ui/graph_fixtures.h"
#include "ui/graph.h"
#include "ui/scheme_colours.h"
#include "private_bus.h"
#include "test_support.h"

namespace {
bool PaletteIsDark() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }

// The desktop portal's settings, as far as the colour scheme goes.
class FakePortal : public QObject {
  Q_OBJECT
 public:
  unsigned scheme = 1;
 public slots:
  QDBusVariant Read(const QString& space, const QString& key) {
    if (space == "org.freedesktop.appearance" && key == "color-scheme")
      return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    return QDBusVariant(QVariant());
  }
};

TEST(ColourScheme, PortalNumbers) {
  EXPECT_EQ(ColourScheme::kDark, SchemeFromPortal(1));
  EXPECT_EQ(ColourScheme::kLight, SchemeFromPortal(2));
  EXPECT_EQ(ColourScheme::kNoPreference, SchemeFromPortal(0));
  EXPECT_EQ(ColourScheme::kNoPreference, SchemeFromPortal(7));
}

// Dark darkens a light platform palette; light and no preference give the platform's back.
TEST(ColourScheme, DarkAndBack) {
  ASSERT_FALSE(PaletteIsDark());
  const QColor text = QApplication::palette().color(QPalette::WindowText);
  ApplyColourScheme(ColourScheme::kDark);
  EXPECT_TRUE(PaletteIsDark());
  EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 128);
  ApplyColourScheme(ColourScheme::kDark);
  EXPECT_TRUE(PaletteIsDark());
  ApplyColourScheme(ColourScheme::kNoPreference);
  EXPECT_FALSE(PaletteIsDark());
  EXPECT_EQ(text, QApplication::palette().color(QPalette::WindowText));
  ApplyColourScheme(ColourScheme::kLight);
  EXPECT_FALSE(PaletteIsDark());
}

// Pixels of an image that stand out from `background` (contrast 3, as for graphics).
int Standing(const QImage& image, const QColor& background) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += Contrast(image.pixelColor(x, y), background) >= 3.0;
  return n;
}

// An icon as the tool bar shows it: drawn over the bar's colour.
QImage OnBar(int id, const QColor& bar) {
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(bar);
  QPainter p(&image);
  ResourceIcon(id).paint(&p, image.rect());
  return image;
}

TEST(ColourScheme, UnderTheDarkSchemeEveryTextTheProgramColoursReadsAndTheIconsStandOut) {
  ResetGlobals();
  vekMainFrame frame(true);  // made under the light scheme: its tool bar is drawn anew
  frame.show();
  for (ColourScheme scheme : {ColourScheme::kLight, ColourScheme::kDark}) {
    ApplyColourScheme(scheme);
    const QColor bar = QApplication::palette().color(QPalette::Window);
    for (int id = 2700; id <= 2710; ++id)
      EXPECT_GE(Standing(OnBar(id, bar), bar), 40) << "tool bar icon " << id << (scheme == ColourScheme::kDark ? " dark" : " light");
    for (const ToolButton& b : ToolBarButtons()) {
      if (b.bitmap == 0) continue;
      QImage shown(32, 32, QImage::Format_RGB32);
      shown.fill(bar);
      QPainter p(&shown);
      frame.Action(b.command)->icon().paint(&p, shown.rect());
      p.end();
      EXPECT_GE(Standing(shown, bar), 40) << "tool bar button " << b.bitmap;
    }
  }
  ASSERT_TRUE(PaletteIsDark());
  EXPECT_LT(frame.Client()->background().color().lightness(), 128);  // the work area too
  const SchemeColours colours = ColoursFor(QApplication::palette());
  ASSERT_TRUE(colours.dark);
  for (const ColourPair& pair : ProgramColourPairs(colours))
    EXPECT_GE(Contrast(pair.text, pair.background), 4.5) << pair.what << " " << pair.text.name().toStdString() << " on "
                                                         << pair.background.name().toStdString();
  // Meaning kept: an alarm stays red, a warning blue.
  const QColor red = colours.OnPanel(Red), blue = colours.OnPanel(Blue);
  EXPECT_GT(red.red(), red.blue());
  EXPECT_GT(blue.blue(), blue.red());
  EXPECT_LT(colours.panel.lightness(), 128);

  // The graph on the screen: a dark background, a trace that reads on it.
  vekGraph graph;
  graph.resize(106, 106);
  graph.InitGraph(QFont("DejaVu Sans"));
  RecordSet r = MakeStore({0, 5, 10}, {"V"});
  SetColumn(r, 0, {1, 2, 1});
  graph.SetValues(0, r, 0, 'f', 0);
  graph.SetTraceCount(1, false);
  const QImage shown = graph.grab().toImage();
  const QColor background = shown.pixelColor(30, 45);
  EXPECT_LT(background.lightness(), 100);
  EXPECT_GT(Standing(shown, background), 100);
  // Printed and saved, the graph keeps its white paper.
  EXPECT_EQ(QColor(Qt::white), graph.Image().pixelColor(30, 45));
  ApplyColourScheme(ColourScheme::kNoPreference);
  EXPECT_FALSE(PaletteIsDark());
}

// The program asks the portal at start without waiting, and follows the portal's changes.
TEST(ColourScheme, FollowsTheDesktopPortal) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  GTEST_SKIP() << "Qt follows the desktop by itself";
#endif
  if (PrivateSessionBus().empty()) GTEST_SKIP() << "no dbus-daemon";
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  // The portal is another client of the bus.
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
  ASSERT_TRUE(bus.isConnected());
  FakePortal portal;
  if (!bus.registerService("org.freedesktop.portal.Desktop")) GTEST_SKIP() << "a desktop portal runs on this bus";
  ASSERT_TRUE(bus.registerObject("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", &portal,
                                 QDBusConnection::ExportAllSlots));
  ASSERT_FALSE(PaletteIsDark());
  FollowDesktopColourScheme();
  EXPECT_TRUE(WaitUntil(PaletteIsDark));

  QDBusMessage changed = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                    "SettingChanged");
  changed << QString("org.freedesktop.appearance") << QString("color-scheme") << QVariant::fromValue(QDBusVariant(2u));
  ASSERT_TRUE(bus.send(changed));
  EXPECT_TRUE(WaitUntil([] { return !PaletteIsDark(); }));
  bus.unregisterObject("/org/freedesktop/portal/desktop");
  bus.unregisterService("org.freedesktop.portal.Desktop");
  QDBusConnection::disconnectFromBus("fake-portal");
}
}  // namespace

#include "colour_scheme_test.moc"
