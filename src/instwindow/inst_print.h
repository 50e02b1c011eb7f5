// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

class vekInstDialog;
class vekPrintPages;
class vekPrintout;

// What an instrument window prints.

// Its record pages (File|Print and the preview): copies of its long and short records as they
// are now, so records arriving meanwhile change no page being printed.
std::unique_ptr<vekPrintPages> InstRecordPages(const vekInstDialog& window);

// File|Print Graph: the full-size window's graph under its title, printed with the window in
// its print state (graph shown and enlarged) and put back afterwards; nullptr when the window
// has no graph.
std::unique_ptr<vekPrintout> InstGraphPrintout(vekInstDialog& window);

// The printed graph's title: "Quillon " and the long title, at most 999 characters, the font's
// subscript bytes written as "2", "3", "x", "t".
std::string GraphPrintTitle(const std::string& long_title);
