// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/print_commands.h"

#include <unistd.h>

#include <QApplication>
#include <cctype>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "app/commands.h"
#include "app/console_window.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "base/display_text.h"
#include "base/messages.h"
#include "base/user_file.h"
#include "base/user_questions.h"
#include "base/work_dir.h"
#include "instwindow/inst_dialog.h"
#include "instwindow/inst_print.h"
#include "ui/console_pages.h"
#include "ui/print_preview.h"
#include "ui/printout.h"

namespace {
// Made on first use by ThePrinter() and shared by printing, preview and page setup. A reference to
// it ends with each reset, so it should not be kept across CheckDefaultPrinter() or
// DeletePrinter().
std::unique_ptr<QPrinter> printer;

std::string Caption(vekMDIChild* child) { return BytesFromDisplay(child->windowTitle()); }

// A file name made of the caption: what the caption holds besides letters, digits, '-' and '.'
// becomes '_', so an instrument's name can never lead the file elsewhere.
std::string PdfName(const std::string& caption) {
  std::string name;
  // The test against 0x80 drops bytes that some locales count as letters. "Pump #2" becomes
  // "Pump__2.pdf"; "../log" turns into ".._log", loses its leading dots below and ends as
  // "_log.pdf".
  for (unsigned char c : caption) name += (std::isalnum(c) || c == '-' || c == '.') && c < 0x80 ? char(c) : '_';
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  return (name.empty() ? "tavox" : name) + ".pdf";
}

QWidget* DialogParent(vekMainFrame* frame) {
  // From the preview the main window is hidden: the dialogs belong to the preview then.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return frame;
}

void Print(vekMainFrame* frame) {
  // Comes before ThePrinter() is used, since a change of the default printer replaces the object.
  CheckDefaultPrinter();
  vekMDIChild* child = frame->Client()->ActiveChild();
  if (!child) return;
  auto printout = ChildPrintout(child, Caption(child));
  if (printout) PrintPrintout(ThePrinter(), *printout, DialogParent(frame), true);
}

void PrintPreview(vekMainFrame* frame) {
  CheckDefaultPrinter();
  vekMDIChild* child = frame->Client()->ActiveChild();
  if (!child) return;
  auto printout = ChildPrintout(child, "Print Preview");
  if (!printout) return;
  // Printing from the preview runs the normal print command, so it looks up the active child again
  // and builds a new printout with the caption as its title.
  RunPrintPreview(frame, ThePrinter(), *printout, [frame] { frame->Execute(CM_FILEPRINT); });
}

// Asks where the PDF of the active child goes: the working directory, named after its caption.
bool ChoosePdf(vekMDIChild* child, std::string& path) {
  FileChoice choice;
  choice.save = true;
  choice.caption = "Print to PDF";
  choice.directory = tavox_path;
  choice.filters = {"PDF files (*.pdf)"};
  // The directory and the name are joined without a separator, so tavox_path has to end with one.
  choice.path = tavox_path + PdfName(Caption(child));
  // When the choice is declined, `path` stays untouched and callers must not go on to print.
  if (!Ask().ChooseFile(choice)) return false;
  path = choice.path;
  return true;
}

void PrintGraph(vekMainFrame* frame) {
  CheckDefaultPrinter();
  vekMDIChild* child = frame->Client()->ActiveChild();
  vekInstDialog* window = child ? child->InstWindow() : nullptr;
  if (!window) {
    Ask().MessageBox("Did not have child window", "Internal error", MB_OK, MB_ICONERROR);
    return;
  }
  // Null means this window has no graph, which is told to the user before any printer is looked
  // for.
  auto printout = InstGraphPrintout(*window);
  if (!printout) {
    ErrorMsg("\"%s\" has no graph to print: only a full-size instrument window shows one.", Caption(child).c_str());
    return;
  }
  if (PrinterUsable()) {
    PrintPrintout(ThePrinter(), *printout, DialogParent(frame), true);
    return;
  }
  // Without a printer the graph goes into a PDF file, as File | Print to PDF does.
  std::string path;
  // The status line appears only when a file was chosen and printing returned 0; a declined choice
  // ends quietly.
  if (ChoosePdf(child, path) && PrintoutToPdf(*printout, path, Caption(child)) == 0)
    StatusMsg("Printed to \"%s\".", path.c_str());
}

void PrintSetup(vekMainFrame* frame) {
  CheckDefaultPrinter();
  QPageSetupDialog dialog(&ThePrinter(), DialogParent(frame));
  dialog.exec();
}

void PrintToPdf(vekMainFrame* frame) {
  vekMDIChild* child = frame->Client()->ActiveChild();
  std::string path;
  if (!child || !ChoosePdf(child, path)) return;
  if (PrintChildToPdf(child, path) == 0) StatusMsg("Printed to \"%s\".", path.c_str());
}
}  // namespace

QPrinter& ThePrinter() {
  if (!printer) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    DebugMsg("Printer \"%s\"", printer->printerName().toLocal8Bit().constData());
  }
  return *printer;
}

// Lets the printer go at a chosen moment instead of during static destruction.
void DeletePrinter() { printer.reset(); }

// QPrinter turns to PDF output when the system has no printer, so isValid() alone does not prove
// there is a real one. The native format and a name are needed too.
bool PrinterUsable() {
  QPrinter& p = ThePrinter();
  return p.isValid() && p.outputFormat() == QPrinter::NativeFormat && !p.printerName().isEmpty();
}

// Without a printer object there is nothing to renew, as ThePrinter() will start from the current
// default. When the name differs, a new object is made, and the page layout set on the old one
// goes with it.
void CheckDefaultPrinter() {
  if (!printer) return;
  const QString name = QPrinterInfo::defaultPrinterName();
  if (name == printer->printerName()) return;
  DebugMsg("Default printer now \"%s\"", name.toLocal8Bit().constData());
  printer.reset();
  ThePrinter();
}

// The caller owns the result. It is null without a child, or when the child hosts neither a
// console nor an instrument window, so callers test it before printing.
std::unique_ptr<vekPrintout> ChildPrintout(vekMDIChild* child, const std::string& title) {
  if (!child) return nullptr;
  if (vekConsole* console = child->Console())
    return std::make_unique<TApxPrintout>(title, std::make_unique<ConsolePages>(ConsoleLinesCopy(console->Store())));
  if (vekInstDialog* window = child->InstWindow())
    return std::make_unique<TApxPrintout>(title, InstRecordPages(*window));
  return nullptr;
}

int PrintChildToPdf(vekMDIChild* child, const std::string& path) {
  auto printout = ChildPrintout(child, Caption(child));
  if (!printout) return -1;
  return PrintoutToPdf(*printout, path, Caption(child));
}

int PrintoutToPdf(vekPrintout& printout, const std::string& path, const std::string& title) {
  // A separate printer object is used, so that the PDF format and file name do not stick to the
  // shared one; only the page layout is taken over from it.
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  // The paper of Print Setup.
  pdf.setPageLayout(ThePrinter().pageLayout());
  // Printed beside the chosen file and put in its place once whole: a failure keeps the old one.
  std::string why;
  const std::string temp = UserTempFile(path, &why);
  if (temp.empty()) return ErrorMsg("Unable to print to \"%s\": %s", path.c_str(), why.c_str());
  pdf.setOutputFileName(QString::fromLocal8Bit(temp));
  pdf.setDocName(DisplayText(title));
  // No dialog parent is passed. On failure the half-written temporary file is removed, and the
  // chosen path has not been touched yet.
  if (PrintPrintout(pdf, printout, nullptr, false) != 0) {
    unlink(temp.c_str());
    return -1;
  }
  // ErrorMsg returns -1, so a failed replacement reaches the caller as an error just like a failed
  // print.
  if (!PlaceUserFile(temp, path, &why)) return ErrorMsg("Unable to print to \"%s\": %s", path.c_str(), why.c_str());
  InfoMsg("Printed to %s", FullPath(path).c_str());
  return 0;
}

void ConnectPrintCommands(vekMainFrame* frame) {
  frame->SetHandler(CM_FILEPRINT, [frame] { Print(frame); });
  frame->SetHandler(CM_FILEPRINTPREVIEW, [frame] { PrintPreview(frame); });
  frame->SetHandler(CM_FILEPRINTERSETUP, [frame] { PrintSetup(frame); });
  frame->SetHandler(CM_PRINTGRAPH, [frame] { PrintGraph(frame); });
  frame->SetHandler(CM_PRINTTOPDF, [frame] { PrintToPdf(frame); });
  // The system tells of no printer change here: the File menu asks when it opens.
  if (QMenu* file = frame->Popup("&File"))
    QObject::connect(file, &QMenu::aboutToShow, frame, [frame] {
      // The printer is renewed before PrepareMenus() runs, so the menu is prepared with the
      // current default printer already in place.
      CheckDefaultPrinter();
      frame->PrepareMenus();
    });
}
