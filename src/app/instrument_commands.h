// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

class QUrl;
class vekMainFrame;

// How Open Data Folder hands a folder to the desktop (QDesktopServices::openUrl); tests replace it.
extern bool (*open_data_folder)(const QUrl& folder);

// The Instrument menu's commands on the active instrument window: Set Timer, Refresh, Log File
// and the four sizes.
void CmSetTimer(vekMainFrame* frame);
void CmRefresh(vekMainFrame* frame);
void CmInstLogFile(vekMainFrame* frame);
void CmResize(vekMainFrame* frame, int command);
// File | Save Graph: the active full-size window's graph as PNG or SVG.
void CmSaveGraph(vekMainFrame* frame);
// Load Records: the Specify Data Records dialog, then the download it asks for.
void CmLoadRecords(vekMainFrame* frame);
// The whole long-record memory, progressively, with the remembered file choice.
void CmAutoLoadRecords(vekMainFrame* frame);
// The data file's name for an instrument at a moment: "NAME mmddyy hhmm.dat" without the
// characters a file name should not hold.
std::string DataFileName(const std::string& inst_name, const struct tm& when);

void ConnectInstrumentCommands(vekMainFrame* frame);
