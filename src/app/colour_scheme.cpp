// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/colour_scheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleHints>

#include "app/main_frame.h"
#include "app/mdi.h"
#include "base/messages.h"

namespace {
const char* const kPortal = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kSettings = "org.freedesktop.portal.Settings";

// What the platform gave before the program darkened it, to go back to.
bool darkened = false;
QPalette platform_palette;
QString platform_style;

bool IsDark(const QPalette& p) { return p.color(QPalette::Window).lightness() < 128; }

QPalette DarkPalette() {
  QPalette p;
  const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), disabled(128, 128, 128);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(255, 80, 80));
  p.setColor(QPalette::Light, QColor(70, 70, 74));
  p.setColor(QPalette::Midlight, QColor(60, 60, 64));
  p.setColor(QPalette::Mid, QColor(40, 40, 42));
  p.setColor(QPalette::Dark, QColor(25, 25, 26));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  p.setColor(QPalette::Link, QColor(100, 170, 255));
  p.setColor(QPalette::LinkVisited, QColor(170, 130, 255));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  return p;
}

// Fusion outlines check boxes and radio buttons a shade darker than the window: on a dark window
// an unticked one is dark on dark. This style gives them a light rim.
class MarkedIndicatorStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) return;
    if (option->palette.color(QPalette::Window).lightness() >= 128) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor rim = option->palette.color(QPalette::WindowText);
    if (!(option->state & State_Enabled)) rim = option->palette.color(QPalette::Disabled, QPalette::WindowText);
    painter->setPen(QPen(rim, 1));
    painter->setBrush(Qt::NoBrush);
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton) painter->drawEllipse(r);
    else painter->drawRoundedRect(r, 1.5, 1.5);
    painter->restore();
  }
};

// The portal's Read answers a variant inside a variant.
unsigned PortalNumber(QVariant v) {
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
  return v.toUInt();
}
}  // namespace

namespace {
// Pictures drawn for one scheme are drawn again for the other.
void RedrawPictures() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* frame = dynamic_cast<vekMainFrame*>(w)) {
      frame->DrawToolIcons();
      // The work area keeps the brush it was made with unless told.
      frame->Client()->setBackground(QApplication::palette().brush(QPalette::Dark));
    }
}
}  // namespace

ColourScheme SchemeFromPortal(unsigned value) {
  switch (value) {
    case 1: return ColourScheme::kDark;
    case 2: return ColourScheme::kLight;
    default: return ColourScheme::kNoPreference;
  }
}

void ApplyColourScheme(ColourScheme scheme) {
  if (scheme == ColourScheme::kDark && !darkened && !IsDark(QApplication::palette())) {
    DebugMsg("Following the desktop's dark colour scheme");
    platform_palette = QApplication::palette();
    platform_style = QApplication::style()->name();
    darkened = true;
    // Fusion draws with the palette it is given; some platform styles do not.
    QApplication::setStyle(new MarkedIndicatorStyle(QStyleFactory::create("Fusion")));
    QApplication::setPalette(DarkPalette());
    RedrawPictures();
  } else if (scheme != ColourScheme::kDark && darkened) {
    DebugMsg("Following the desktop's light colour scheme");
    darkened = false;
    if (QStyle* style = QStyleFactory::create(platform_style)) QApplication::setStyle(style);
    QApplication::setPalette(platform_palette);
    RedrawPictures();
  }
}

void ColourSchemeFollower::SettingChanged(const QDBusMessage& change) {
  const QList<QVariant> args = change.arguments();
  if (args.size() == 3 && args[0].toString() == "org.freedesktop.appearance" && args[1].toString() == "color-scheme")
    ApplyColourScheme(SchemeFromPortal(PortalNumber(args[2])));
}

void FollowDesktopColourScheme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  // Qt follows the desktop itself here; nothing to add.
  return;
#else
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  auto* follower = new ColourSchemeFollower(qApp);
  if (!bus.connect(kPortal, kPortalPath, kSettings, "SettingChanged", follower, SLOT(SettingChanged(QDBusMessage))))
    DebugMsg("The desktop portal's setting changes cannot be followed: %s", qPrintable(bus.lastError().message()));
  QDBusMessage read = QDBusMessage::createMethodCall(kPortal, kPortalPath, kSettings, "Read");
  read << QString("org.freedesktop.appearance") << QString("color-scheme");
  // A desktop without the portal answers with an error at once; the window does not wait.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), follower);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, follower, [](QDBusPendingCallWatcher* w) {
    const QDBusMessage reply = w->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      ApplyColourScheme(SchemeFromPortal(PortalNumber(reply.arguments().at(0))));
    w->deleteLater();
  });
#endif
}
