// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStyle>

#include "app/colour_scheme.h"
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
