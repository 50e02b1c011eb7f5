// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_questions.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "base/display_text.h"
#include "ui/dialog_box.h"
#include "ui/line_input_dialog.h"
#include "ui/title_fit.h"

// The box is filled first; exec() then blocks in its own event loop until it is answered, and the
// Qt button is turned into the ID callers compare with.
int QtUserQuestions::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                MsgIcon icon) {
  // Above a modal dialog when one is up, so that it shows where the user is looking.
  QMessageBox box(QApplication::activeModalWidget());
  box.setWindowTitle(DisplayText(caption));
  box.setText(DisplayText(text));
  switch (icon) {
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    default: break;
  }
  switch (buttons) {
    case MB_OK: box.setStandardButtons(QMessageBox::Ok); break;
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
  }
  FitTitle(box);
  // Escape or the window's close button picks the rejecting button: No with MB_YESNO, Cancel where
  // there is one, OK where it stands alone.
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    default: return IDCANCEL;
  }
}

// An empty string from the check means no objection. As in InputCheckedLine, value changes on OK
// alone.
bool QtUserQuestions::InputLine(const std::string& caption, const std::string& prompt, std::string& value) {
  // The program's own line dialog, which is as wide as its title needs; any text is taken.
  return InputCheckedLine(caption, prompt, value, [](const std::string&) { return std::string(); });
}

bool QtUserQuestions::InputCheckedLine(const std::string& caption, const std::string& prompt, std::string& value,
                                       const LineCheck& check) {
  vekLineInputDialog d(QApplication::activeWindow(), DisplayText(caption), DisplayText(prompt), DisplayText(value),
                       check);
  // After a cancel the typed text is dropped and the caller's value stays as it was.
  if (d.Execute() != IDOK) return false;
  // The field was filled through DisplayText, so its text takes the way back to bytes before the
  // caller gets it.
  value = BytesFromDisplay(d.Text());
  return true;
}

bool QtUserQuestions::ChooseFile(FileChoice& choice) {
  QStringList filters;
  for (const auto& f : choice.filters) filters << QString::fromStdString(f);
  // A known path wins over the directory: with path "/a/b.cfg" and directory "/c" the dialog
  // starts at "/a/b.cfg".
  const QString start = QString::fromStdString(choice.path.empty() ? choice.directory : choice.path);
  // Goes in as the filter to preselect and comes out as the one the user left selected.
  QString selected = QString::fromStdString(choice.filter);
  // Qt takes the filters as one string: "Text (*.txt)" and "All (*)" join to "Text (*.txt);;All
  // (*)". The save dialog asks before an existing file is taken.
  QString path = choice.save
                     ? QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(choice.caption),
                                                    start, filters.join(";;"), &selected)
                     : QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(choice.caption),
                                                    start, filters.join(";;"), &selected);
  // Qt returns an empty path on Cancel; leaving here keeps the caller's path and filter.
  if (path.isEmpty()) return false;
  choice.path = path.toLocal8Bit().toStdString();
  choice.filter = selected.toStdString();
  return true;
}

bool QtUserQuestions::ChooseOne(const std::vector<std::string>& choices, int& chosen, const ChoicePlace& place) {
  return ChooseWithDialogBox(QApplication::activeWindow(), choices, chosen, place);
}
