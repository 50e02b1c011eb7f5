#include "app/instrument_commands.h"

#include <QPointer>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "base/messages.h"
#include "base/user_questions.h"
#include "base/window_thread.h"
#include "instrument/inst.h"
#include "instwindow/inst_dialog.h"
#include "ui/graph_export.h"
#include "links/tcpip.h"
#include "session/exchange_queue.h"
#include "settings/preferences.h"

namespace {
// The active instrument window, or null after the request's error when the console is active.
vekInstDialog* Target(vekMainFrame* frame, const char* error) {
  vekMDIChild* active = frame->Client()->ActiveChild();
  if (active && active->IsInstrument()) return active->InstWindow();
  ErrorMsg("%s", error);
  return nullptr;
}
}  // namespace

void CmSetTimer(vekMainFrame* frame) {
  DebugMsg("vekApp::CmInstrumentSetTimer()");
  vekInstDialog* w = Target(frame, "Can't send SET_TIMER message to console.");
  if (!w) return;
  std::string text = std::to_string(prefs.inst_refresh_interval);
  if (!Ask().InputLine("Instrument Refresh Time",
                       "Enter a refresh interval (5-60000 sec), or 0 to disable for the current instrument.", text))
    return;
  errno = 0;
  const long interval = strtol(text.substr(0, 31).c_str(), nullptr, 10);
  DebugMsg("new_refresh_interval: %ld", interval);
  if (errno != 0 || !(interval == 0 || (interval >= 5 && interval <= 60000))) {
    ErrorMsg("Bad refresh interval: %ld.  Must be 0 or in the range 5-60000.", interval);
    return;
  }
  prefs.inst_refresh_interval = static_cast<uint32_t>(interval);
  w->EnableRefreshTimer(static_cast<uint32_t>(interval));
}

void CmRefresh(vekMainFrame* frame) {
  if (vekInstDialog* w = Target(frame, "Can't send UPDATE message to console.")) w->Refresh();
}

void CmInstLogFile(vekMainFrame* frame) {
  if (vekInstDialog* w = Target(frame, "Can't send INSTRUMENT_LOGFILE message to console.")) w->ToggleLogFile();
}

void CmResize(vekMainFrame* frame, int command) {
  static const char* const kNames[] = {"small", "medium", "large", "full"};
  const int index = command - CM_SIZESMALL;
  vekMDIChild* active = frame->Client()->ActiveChild();
  if (active && active->Console()) {
    ErrorMsg("Can't send INSTRUMENT RESIZE (%s) message to console.", kNames[index]);
    return;
  }
  if (!active || !active->IsInstrument()) return;
  vekInstDialog* old = active->InstWindow();
  const int size = index == 3 && old->Family() ? vekFamilyFull : index;
  if (size == old->Size()) return;
  const int address = old->Address();
  const std::string ip = old->IpAddress();
  const bool tcp = old->OnTcpip();
  active->CloseWindow(2);

  // The same instrument in a new window: identified and interrogated afresh on its line.
  vekInst::Setup setup = vekInst::SetupFromPreferences();
  if (tcp) setup.link = vekInst::Setup::Link::kTcpip;
  QPointer<vekMainFrame> f(frame);
  const bool screen_enable = prefs.screen_enable != 0;
  auto job = [f, setup, address, ip, size, screen_enable](const JobContext&) {
    auto inst = std::make_shared<vekInst>(setup);
    inst->address = address;
    if (inst->tcp) {
      inst->ip_address = ip;
      std::string host;
      const uint16_t port = inst->tcp->SplitPort(ip, &host);
      inst->tcp->SetAddress(host, port);
    }
    if (IdentifyProgram(*inst, true) == kNoAnswer) return;
    auto found = std::make_shared<FoundInstrument>();
    found->interrogation = Interrogate(*inst);
    found->screen = Update(*inst, false, screen_enable);
    found->inst = std::move(inst);
    RunOnWindowThread([f, found, size] {
      if (!f) return;
      vekMDIChild* child = f->Client()->OpenInstrumentWindow(false, "Resize", size, std::move(*found));
      vekInstDialog* w = child->InstWindow();
      w->Init("Initializing");
      w->ShowTitles();
      w->EnableRefreshTimer(prefs.inst_refresh_interval);
      w->StartTimers();
    });
  };
  if (!tcp && setup.link == vekInst::Setup::Link::kSerial && serial_queue) {
    serial_queue->Post(job);
  } else {
    auto queue = std::make_unique<ExchangeQueue>("resize");
    queue->Post(job);
    ExchangeQueue::Retire(std::move(queue));
  }
}

void CmSaveGraph(vekMainFrame* frame) {
  vekInstDialog* w = Target(frame, "The console has no graph to save.");
  if (!w) return;
  if (!w->Graph()) {
    ErrorMsg("Only a full-size instrument window has a graph: choose Instrument | Size | Full first.");
    return;
  }
  FileChoice choice;
  choice.save = true;
  choice.caption = "Save Graph";
  choice.filters = {"PNG picture (*.png)", "SVG drawing (*.svg)"};
  choice.path = "graph.png";
  if (!Ask().ChooseFile(choice)) return;
  // A name without a known ending gets the picture's.
  std::string path = choice.path;
  const QString lower = QString::fromStdString(path).toLower();
  if (!lower.endsWith(".png") && !lower.endsWith(".svg")) path += ".png";
  if (SaveGraphImage(*w->Graph(), path) == 0) StatusMsg("Graph saved as %s", path.c_str());
}

void ConnectInstrumentCommands(vekMainFrame* f) {
  f->SetHandler(CM_SAVEGRAPH, [f] { CmSaveGraph(f); });
  f->SetHandler(CM_SETTIMER, [f] { CmSetTimer(f); });
  f->SetHandler(CM_REFRESH, [f] { CmRefresh(f); });
  f->SetHandler(CM_INSTLOGFILE, [f] { CmInstLogFile(f); });
  for (int c = CM_SIZESMALL; c <= CM_SIZEFULL; c++) f->SetHandler(c, [f, c] { CmResize(f, c); });
}
