#pragma once

class vekMainFrame;

// The Instrument menu's commands on the active instrument window: Set Timer, Refresh, Log File
// and the four sizes.
void CmSetTimer(vekMainFrame* frame);
void CmRefresh(vekMainFrame* frame);
void CmInstLogFile(vekMainFrame* frame);
void CmResize(vekMainFrame* frame, int command);
// File | Save Graph: the active full-size window's graph as PNG or SVG.
void CmSaveGraph(vekMainFrame* frame);

void ConnectInstrumentCommands(vekMainFrame* frame);
