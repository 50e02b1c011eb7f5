// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/polling_commands.h"

#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "base/fixed_text.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "base/user_questions.h"
#include "base/window_thread.h"
#include "instwindow/inst_dialog.h"
#include "session/exchange_queue.h"
#include "session/polling.h"
#include "settings/directory.h"
#include "settings/preferences.h"

namespace {
// The four addresses a cleared polling list falls back to.
constexpr int32_t kDefaultPollList[] = {1, 2, 3, 4};

// Runs `body` for a run of new instruments on the thread of the line they are on: the serial
// line's queue, or a queue of the run's own for network links, which ends with the run.
void PostRun(bool serial, ExchangeQueue::Job body, CancelGroup cancel = {}) {
  // A serial run takes its turn with the other jobs of the line. If there is no serial queue, it
  // falls through to a queue of its own.
  if (serial && serial_queue) {
    serial_queue->Post(std::move(body), std::move(cancel));
    return;
  }
  auto queue = std::make_unique<ExchangeQueue>("connect run");
  queue->Post(std::move(body), std::move(cancel));
  // Ownership is handed on, because the local pointer would otherwise destroy the queue on return,
  // with its job hardly begun.
  ExchangeQueue::Retire(std::move(queue));
}

// The running polling run's token: the console's "Cancel polling?" ends that run only.
CancelGroup polling_cancel;

// Hands a found instrument to a new window on the window thread.
FoundCallback OpenFound(QPointer<vekMainFrame> frame, std::string title_format) {
  return [frame, title_format](FoundInstrument found) {
    // Sharing the instrument lets the closure below be copied without copying the instrument; the
    // window finally takes it by move.
    auto shared = std::make_shared<FoundInstrument>(std::move(found));
    RunOnWindowThread([frame, title_format, shared] {
      // The main window may have gone between the answer and this call, and the QPointer is null
      // then. The format must hold exactly one %s for the label, and the title is cut at 159
      // characters.
      if (!frame) return;
      char title[160];
      snprintf(title, sizeof title, title_format.c_str(), shared->label.c_str());
      frame->Client()->OpenInstrumentWindow(false, title, prefs.inst_dialog_size, std::move(*shared));
    });
  };
}

// Goes over every open instrument window, not just those of the run that ended.
void StartAllTimers(vekMainFrame* frame) {
  for (vekInstDialog* w : frame->Client()->InstrumentWindows()) {
    DebugMsg("StartTimer on instrument window %p", static_cast<void*>(w));
    w->EnableRefreshTimer(prefs.inst_refresh_interval);
    w->EnableRealtimeTimer(60);
    w->StartTimers();
  }
}

void ReportFound(int found) {
  InfoMsg("Done.");
  if (found == 1)
    StatusMsg("Found 1 instrument");
  else
    StatusMsg("Found %d instruments", found);
}
}  // namespace

void RunPolling(vekMainFrame* frame, const std::vector<int>& asked) {
  const vekInst::Setup setup = vekInst::SetupFromPreferences();
  // Windows of other links stay as they are; an address of this link that has its window open
  // keeps that window and is not polled again.
  std::vector<int> list;
  std::vector<int> open;
  for (vekInstDialog* w : frame->Client()->InstrumentWindows()) {
    // Serial is told by exclusion: a window on neither TCP/IP nor the ESC link.
    const bool same = setup.link == vekInst::Setup::Link::kSerial     ? !w->OnTcpip() && !w->OnEsc8832()
                      : setup.link == vekInst::Setup::Link::kEsc8832 ? w->OnEsc8832()
                                                                     : w->OnTcpip();
    // Addresses are compared by their low seven bits: 130 & 127 is 2, so asking for 130 is skipped
    // while the window of address 2 is open. An address that stays in the list keeps the value it
    // was asked with.
    if (same) open.push_back(w->Address() & 127);
  }
  for (int a : asked) {
    if (a == -1) break;
    if (std::find(open.begin(), open.end(), a & 127) == open.end()) list.push_back(a);
  }
  // The loop above stopped at the -1 in `asked` without copying it, so the list needs its own end
  // mark.
  list.push_back(-1);
  polling_flag = true;
  polling_cancel = NewCancelGroup();
  InfoMsg("Polling for instruments (press Esc to abort) . . .");
  QPointer<vekMainFrame> f(frame);
  const bool serial = setup.link == vekInst::Setup::Link::kSerial;
  // The list and the setup are captured by value, so the run keeps its starting settings even if
  // the preferences change meanwhile.
  PostRun(serial, [f, list, setup](const JobContext& job) {
    const int found = PollAddresses(list, setup, job, OpenFound(f, "Polling %s"));
    // Queued once PollAddresses has returned, so that the timers are started after the found
    // instruments were handed over. The flag is cleared and the result reported even when the
    // frame is gone.
    RunOnWindowThread([f, found] {
      if (f) StartAllTimers(f);
      polling_flag = false;
      ReportFound(found);
    });
  }, polling_cancel);
}

void CancelPolling() {
  if (polling_cancel) polling_cancel->Cancel();
}

void CmPollAll(vekMainFrame* frame) {
  std::vector<int> all;
  for (int i = 0; i < 100; i++) all.push_back(i);
  all.push_back(-1);
  RunPolling(frame, all);
}

void CmPollConfig(vekMainFrame* frame) {
  RunPolling(frame, std::vector<int>(prefs.poll_list.begin(), prefs.poll_list.end()));
}

void CmSetConfig(vekMainFrame* frame) {
  std::vector<vekInstDialog*> windows = frame->Client()->InstrumentWindows();
  if (windows.empty()) {
    ErrorMsg("You must have at least one instrument open to set the configuration from the current open set.");
    return;
  }
  size_t n = 0;
  for (vekInstDialog* w : windows) {
    // The array has 100 places, so 99 addresses leave index 99 for the closing -1.
    if (n == 99) break;
    prefs.poll_list[n++] = w->Address() & 127;
  }
  prefs.poll_list[n] = -1;
}

// Stops at the first -1, so {1, 2, 3, -1} gives "1 2 3" and a list starting with -1 gives an empty
// text. The last space is removed only when something was written.
std::string PollingListText(const std::array<int32_t, 100>& list) {
  std::string text;
  for (int32_t a : list) {
    if (a == -1) break;
    text += std::to_string(a) + " ";
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// Works in two passes: the tokens are read into `read`, then filtered into `kept`, and `list` is
// overwritten only at the end. "3 3 -5 12x 130" warns about 12x and stores 3, 130, -1.
void ParsePollingText(const std::string& text, std::array<int32_t, 100>& list) {
  if (text.find_first_not_of(' ') == std::string::npos) {
    // Nothing typed keeps the list, unless there is none: then the default list.
    if (list[0] == -1) {
      size_t n = 0;
      for (int32_t a : kDefaultPollList) list[n++] = a;
      list[n] = -1;
    }
    return;
  }
  std::vector<int32_t> read;
  size_t i = 0;
  // The limit counts accepted tokens before duplicates go, so 99 repeats of one address use it up.
  // Rejected tokens do not count.
  while (i < text.size() && read.size() < 99) {
    while (i < text.size() && text[i] == ' ') i++;
    if (i >= text.size()) break;
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    const std::string token = text.substr(i, j - i);
    i = j;
    char* end = nullptr;
    errno = 0;
    const long value = strtol(token.c_str(), &end, 10);
    // Refuses a token without digits, one with anything after the number, and values outside long
    // or int32_t. errno is cleared before the call because strtol does not reset it on success.
    if (end == token.c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
      WarningMsg("\"%s\" is not an address; it is left out of the polling list.", token.c_str());
      continue;
    }
    read.push_back(static_cast<int32_t>(value));
  }
  std::vector<int32_t> kept;
  // The defaults step in only if no token was a number. Text with nothing but numbers below -1
  // gives an empty list instead.
  if (read.empty()) {
    kept.assign(std::begin(kDefaultPollList), std::end(kDefaultPollList));
  } else {
    for (int32_t a : read) {
      // -1 itself passes this filter and acts as an end mark: "5 -1 7" stores 5, -1, 7, -1, and
      // PollingListText then shows only 5.
      if (a < -1) continue;
      if (std::find(kept.begin(), kept.end(), a) == kept.end()) kept.push_back(a);
    }
  }
  size_t n = 0;
  for (int32_t a : kept) list[n++] = a;
  // `kept` holds at most 99 entries, so the end mark always fits.
  list[n] = -1;
}

void CmEditConfig() {
  std::string text = PollingListText(prefs.poll_list);
  // The check cuts the text to the same 301 as the parsing below, so both judge the same
  // characters. Cancelling leaves the list as it was.
  const auto check = [](const std::string& typed) { return PollingListProblem(CutText(typed, 301)); };
  if (!Ask().InputCheckedLine("Polling Configuration", "Enter a series of addresses to use when polling.", text,
                              check))
    return;
  ParsePollingText(CutText(text, 301), prefs.poll_list);
}

void CmTcpConnect(vekMainFrame* frame) {
  // Addresses with a window already are left out: one window per instrument.
  std::string addresses;
  bool skipped = false;
  for (const std::string& address : SplitAddressList(prefs.tcpip_addr.substr(0, 255))) {
    bool open = false;
    // The typed address is cut to kIpAddressSize before it is compared with the window's own.
    for (vekInstDialog* w : frame->Client()->InstrumentWindows())
      open = open || w->IpAddress() == CutText(address, vekInst::kIpAddressSize);
    if (open)
      skipped = true;
    else
      addresses += (addresses.empty() ? "" : " ") + address;
  }
  // Only a list emptied by skipping ends here; one that held no addresses from the start still
  // goes on to the run.
  if (addresses.empty() && skipped) {
    InfoMsg("Every instrument in the address list has its window open already.");
    return;
  }
  vekInst::Setup setup = vekInst::SetupFromPreferences();
  // The preferences may name another link, and this command is for TCP/IP whatever they say.
  setup.link = vekInst::Setup::Link::kTcpip;
  QPointer<vekMainFrame> f(frame);
  // The run gets a queue of its own and no cancel group, so CancelPolling() does not end it.
  PostRun(false, [f, addresses, setup](const JobContext& job) {
    const int found = ConnectAddresses(addresses, setup, job, OpenFound(f, "Connecting to IPaddress %s"));
    RunOnWindowThread([f, found] {
      if (f) StartAllTimers(f);
      ReportFound(found);
    });
  });
}

void CmIpAddresses() {
  std::string text = prefs.tcpip_addr;
  if (!Ask().InputLine("Ethernet Configuration", "Enter a series of IP addresses to use.", text)) return;
  text = CutText(text, 512);
  // Unchanged text returns before the save, so the settings file is written only after a real
  // change.
  if (text == prefs.tcpip_addr) return;
  prefs.tcpip_addr = text;
  SavePreferences("tavox.ini");
}

void ConnectPollingCommands(vekMainFrame* f) {
  f->SetHandler(CM_POLLALL, [f] { CmPollAll(f); });
  f->SetHandler(CM_POLLCONFIG, [f] { CmPollConfig(f); });
  f->SetHandler(CM_SETCONFIG, [f] { CmSetConfig(f); });
  f->SetHandler(CM_EDITCONFIG, [] { CmEditConfig(); });
  f->SetHandler(CM_TCPCONNECT, [f] { CmTcpConnect(f); });
  f->SetHandler(CM_IPADDRESSES, [] { CmIpAddresses(); });
}
