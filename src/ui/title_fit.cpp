// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/title_fit.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWidget>

namespace {
// The window icon, the close, maximise and minimise buttons and the title's margins of the
// usual desktops.
constexpr int kFrameRoom = 160;
}  // namespace

int TitleFitWidth(const QString& title) {
  QFont face = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  face.setBold(true);  // most desktops set the active title bold
  return QFontMetrics(face).horizontalAdvance(title) + kFrameRoom;
}

void FitTitle(QWidget* window) {
  if (!window) return;
  window->setMinimumWidth(std::max(window->minimumWidth(), TitleFitWidth(window->windowTitle())));
}

void FitTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return FitTitle(static_cast<QWidget*>(&box));
  const int width = TitleFitWidth(box.windowTitle()) - 2 * grid->contentsMargins().left();
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}
