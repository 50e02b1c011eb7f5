// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

class QPrinter;
class vekMainFrame;
class vekMDIChild;
class vekPrintout;

// The printer object: one for the program, made on first use (a print command or the enabling
// of one) for the system's default printer.
QPrinter& ThePrinter();
// At shutdown.
void DeletePrinter();
// A printer of the system is set up to print on.
bool PrinterUsable();
// When the system's default printer is another than the printer object's, the printer object
// is made anew for it. Asked when the File menu opens and before each print command.
void CheckDefaultPrinter();

// The printout of an MDI child: the console's numbered pages or an instrument window's record
// pages; nullptr for anything else.
std::unique_ptr<vekPrintout> ChildPrintout(vekMDIChild* child, const std::string& title);

// File|Print to PDF of the active child into `path`, on the printer object's paper → 0 or -1.
int PrintChildToPdf(vekMDIChild* child, const std::string& path);

// Any printout into a PDF file at `path`, on the printer object's paper → 0 or -1 (reported).
int PrintoutToPdf(vekPrintout& printout, const std::string& path, const std::string& title);

// Print (24337), Print Setup (24338), Print Preview (24340), Print Graph (11842) and Print to
// PDF (11849).
void ConnectPrintCommands(vekMainFrame* frame);
