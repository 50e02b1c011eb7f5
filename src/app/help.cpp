/*
 * Finds the first page of the HTML help and passes its path to a replaceable opener, by default
 * the desktop's handler for local files.
 */
#include "app/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
void OpenInBrowser(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}
HelpOpener help_opener = OpenInBrowser;
}  // namespace

std::string HelpIndexPath() {
  const QString installed = QCoreApplication::applicationDirPath() + "/../share/tavox/help/index.html";
  // The canonical path has no "/../" left in it.
  if (QFileInfo::exists(installed)) return QFileInfo(installed).canonicalFilePath().toStdString();
  return TAVOX_SOURCE_HELP "/index.html";
}

void OpenHelp() { help_opener(HelpIndexPath()); }

void SetHelpOpener(HelpOpener opener) { help_opener = opener ? opener : OpenInBrowser; }
