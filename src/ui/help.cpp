// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "base/user_questions.h"

namespace {
void SayNotShown(const std::string& path, const std::string& why) {
  Ask().MessageBox("The help could not be shown: " + why + ".\n\nOpen this file in a web browser:\n" + path, "Help",
                   MB_OK, MB_ICONWARNING);
}

void OpenInBrowser(const std::string& target) {
  const std::string path = target.substr(0, target.find('#'));
  if (!QFileInfo::exists(QString::fromStdString(path))) {
    SayNotShown(path, "the file is missing");
    return;
  }
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  if (path.size() < target.size()) url.setFragment(QString::fromStdString(target.substr(path.size() + 1)));
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(url)) SayNotShown(path, "no web browser was found");
    return;
  }
  // xdg-open tells by its exit code whether a browser took the page. It is not waited for, and
  // the process object has no owner: a browser it starts must outlive the program.
  auto* p = new QProcess;
  QObject::connect(p, &QProcess::errorOccurred, [p, path](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    SayNotShown(path, "xdg-open could not be started");
    p->deleteLater();
  });
  QObject::connect(p, &QProcess::finished, [p, path](int code, QProcess::ExitStatus status) {
    // 3 is xdg-open's "no program found for it".
    if (status != QProcess::NormalExit)
      SayNotShown(path, "xdg-open failed");
    else if (code == 3)
      SayNotShown(path, "no web browser was found");
    else if (code != 0)
      SayNotShown(path, "xdg-open ended with code " + std::to_string(code));
    p->deleteLater();
  });
  p->start(opener, {url.toString()});
}
HelpOpener help_opener = OpenInBrowser;
}  // namespace

std::string HelpIndexPath() {
  const QString installed = QCoreApplication::applicationDirPath() + "/../share/help/C/tavox/index.html";
  if (QFileInfo::exists(installed)) return QFileInfo(installed).canonicalFilePath().toStdString();
  return TAVOX_SOURCE_HELP "/index.html";
}

void OpenHelp(const std::string& section) {
  help_opener(section.empty() ? HelpIndexPath() : HelpIndexPath() + "#" + section);
}

std::string HelpSectionOf(int resource_id) {
  switch (resource_id) {
    case 300: return "preferences";
    case 2200: return "connect";
    case 1750: return "load-records";
    case 350: return "mqtt";
    default: break;
  }
  // The Graph Selection dialogs, one for each number of columns.
  if (resource_id > 2400 && resource_id <= 2416) return "graph-select";
  return {};
}

void SetHelpOpener(HelpOpener opener) { help_opener = opener ? opener : OpenInBrowser; }
