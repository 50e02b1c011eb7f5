// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "instrument/item_texts.h"
#include "instrument/record_set.h"
#include "instrument/screen_image.h"
#include "instwindow/screen_picture.h"
#include "session/inst_session.h"
#include "session/polling.h"
#include "session/value_operations.h"
#include "ui/graph_traces.h"

class MqttInstPublisher;
class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class LineWatch;
class QStackedLayout;
class ScreenTextView;
class StaticBitmap;
class vekGraph;
class vekScrollBar;
class vekTerminal;
class vekValueItems;

// Panel sizes; 5 asks for the preference inst_dialog_size.
enum InstSize : int { vekSmall = 0, vekMedium = 1, vekLarge = 2, vekFull = 3, vekFamilyFull = 4 };

// One instrument's window: its front panel (keys, the instrument's screen as text or picture,
// busy lamp), the terminal, and in full size the value items, graph, scroll bar and gauge. The
// instrument itself lives on its link's thread: every exchange is a job of the window's
// session, and what comes back is shown from copies. The window never waits.
class vekInstDialog : public QWidget, public vekItemTexts {
  Q_OBJECT
 public:
  // An instrument found by a polling or connect run, already identified and interrogated.
  vekInstDialog(int size, FoundInstrument found, QWidget* parent = nullptr);
  ~vekInstDialog() override;

  // Fonts and the first title; the caption goes to the frame.
  void Init(const std::string& title);
  // Applies what interrogation learnt: titles, terminal prompt.
  void ApplyInterrogation(const Interrogation& what);
  // The instrument's titles in the window and as the frame's caption.
  void ShowTitles();
  // Shows a screen read; a picture already made by ScreenPicture for the control saves making it
  // here. A picture equal to the one shown draws nothing.
  void Show(const ScreenRead& screen, const QImage& picture = {});

  // --- Value items (full size).
  // A layout from interrogation or a stale-layout reread, and the values read with it.
  void ApplyValueRead(const ValueRead& read);
  // The items (nullptr below full size).
  vekValueItems* ValueItems() const { return items_; }
  // The data service's "ERecFields" and "ERec": the items' names and the values of `erec`.
  std::string ItemNamesText(const RecordSet& erec) override;
  std::string ItemValuesText(const RecordSet& erec) override;
  std::string ItemKinds() override;

  // --- Records and the graph (full size).
  // A store's copy, made on the link's thread after new rows: the window keeps
  // it and shows it in the graph by mode (GraphUpdateMode of ui/graph_traces.h).
  void ShowRecords(std::shared_ptr<const RecordSet> copy, int mode);
  // The window's copy of the long (true) or short store; nullptr before any records.
  const RecordSet* RecordsCopy(bool long_records) const;
  // The gauge below the graph: 0-100 while a download runs; -1 hides it.
  void SetGauge(int percent);
  // The full-size window's graph; nullptr in smaller sizes.
  vekGraph* Graph() const { return graph_; }
  vekScrollBar* GraphScrollBar() const { return scroll_bar_; }
  GraphTraceTable& Traces() { return traces_; }
  // Keys 140, 145, 146, 147 and the scroll bar; unchanged when `enable` is as last time, unless
  // `force`.
  void EnableGraphKeys(bool enable, bool force);
  // Key 137: the graph or the terminal in the display area → 0, or -1 without a graph.
  int SwapDisplays();
  // Key 147: the graph over the whole window, or back.
  void EnlargeOrRestore();
  // The scroll bar moved (ScrollCode).
  void EvHScroll(int code);
  // Printing shows the enlarged graph: → which changes were made (bit 0 enlarged, bit 1
  // swapped), for UndoPrintState afterwards.
  int PreparePrintState();
  void UndoPrintState(int changes);
  bool Enlarged() const { return !normal_layout; }

  // --- Timers.
  void EnableRefreshTimer(uint32_t seconds);
  void EnableRealtimeTimer(uint32_t seconds);
  void ResetRefreshTimer();
  void StartTimers();
  void EvTimer();

  // --- The panel's commands.
  int ButtonPress(int id);
  void ToggleConsole();
  // Refresh now (the Refresh command): values, then the screen, into the main reply buffer.
  void Refresh();
  // The instrument's traffic log on or off.
  void ToggleLogFile();
  bool InstLogOpen() const { return log_open_; }

  // --- Closing.
  void CmCancel();  // Escape: asks, then closes
  bool CanClose();
  // What this window is doing that closing it would stop, in words ("a record download",
  // "real-time recording ..."); empty when nothing.
  std::string RunningWork();
  // The program's close question was answered Yes: the window stops its work and closes
  // without asking again.
  void StopWorkForClose();
  void EvClose();
  void CloseLinks();

  // What the frame and the runs need to know.
  int Size() const { return size; }
  int Address() const { return address_; }
  const std::string& IpAddress() const { return ip_address_; }
  int Model() const { return model_; }
  bool Family() const { return family_; }
  // Its line is lost for now ("disconnected").
  bool LineAway() const;
  // The link's state and the time of the last reading, for the status bar.
  std::string LinkState() const;
  bool OnTcpip() const { return on_tcpip_; }
  bool OnEsc8832() const { return on_esc8832_; }
  bool Busy() const { return session_.Busy(); }
  const std::string& LongTitle() const { return long_title_; }
  const std::string& Caption() const { return caption_; }
  const std::string& ScreenText() const { return last_screen_text; }
  const ScreenImage& Screen() const { return screen_image_; }
  InstSession& Session() { return session_; }
  // Runs a job of this window; `done` runs on the window thread afterwards while the window lives.
  void PostJob(InstSession::Job job, std::function<void()> done = {});

  // Who the printed record pages are from.
  const std::string& InstName() const { return inst_name_; }
  bool LayoutCapable() const { return layout_capable_; }

  // Members the timers and the idle refresh work with.
  int size;
  bool console_shown = false;
  bool update_pending = false;
  bool identify_pending = false;
  // Its line came back: the instrument is identified and put in remote mode again, as a new
  // window does, before the refreshes go on; kept until that succeeds.
  bool restart_pending = false;
  int keepalive_count = -1;
  bool loading = false;
  bool close_confirmed = false;
  uint8_t display_font;
  uint8_t window_font;
  bool timers_started = true;
  uint32_t refresh_count = 0;
  uint32_t refresh_interval = 60000;
  bool refresh_enable = false;
  bool refresh_running = false;
  uint32_t realtime_count = 0;
  uint32_t realtime_interval = 60000;
  bool realtime_enable = false;
  std::string last_screen_text;
  bool graph_displayed = false;
  bool normal_layout = false;
  std::string data_filename = "tavox-inst.dat";

  // The time of this window's previous EvTimer call; 0 before the first.
  uint32_t previous_tick = 0;
  // The running download's own token: the close question's Yes cancels it and nothing else.
  CancelGroup download_cancel;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Build();
  void BuildPanel(QWidget* panel, bool wide);
  void BuildFull();
  void ScheduleIdle();
  void IdleRefresh();
  void SetBusyLamp();
  void LightBusyLamp(bool lit);
  int ScreenScale() const;
  void SendTerminalCommand(const std::string& text);
  QWidget* Frame() const;
  void InterrogateFull();
  void ItemButtonPress(int control);
  void ShowGraphKeys(bool shown);
  void SetPanelVisible(bool visible);

  InstSession session_;
  int address_;
  std::string ip_address_;
  int model_;
  bool family_;
  bool on_tcpip_;
  bool on_esc8832_ = false;
  bool log_open_ = false;
  bool idle_scheduled_ = false;
  bool refresh_in_flight_ = false;
  std::string long_title_;
  std::string caption_;
  ScreenImage screen_image_{};
  std::shared_ptr<const ScreenImage> shown_screen_;  // as read; never changed once shown
  bool lamp_lit_ = false;
  int jobs_ = 0;
  std::string inst_name_;       // for the printed pages
  bool layout_capable_ = false;

  QLabel* title_ = nullptr;       // 122
  ScreenTextView* display_text_ = nullptr;  // 132
  StaticBitmap* screen_bitmap_ = nullptr;  // 150
  QFrame* busy_lamp_ = nullptr;    // 135
  QCheckBox* console_box_ = nullptr;  // 133
  vekTerminal* terminal_ = nullptr;   // 134
  vekGraph* graph_ = nullptr;         // 138
  vekScrollBar* scroll_bar_ = nullptr;  // 148
  std::array<QPushButton*, 4> graph_keys_{};  // 140, 145, 146, 147
  QPushButton* swap_key_ = nullptr;    // 137
  QLabel* enlarged_title_ = nullptr;   // 139
  QWidget* panel_ = nullptr;           // 123 and the keys
  QWidget* heading_ = nullptr;         // 121, 122
  QStackedLayout* display_area_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  vekValueItems* items_ = nullptr;
  GraphTraceTable traces_;
  std::shared_ptr<const RecordSet> lrec_copy_, srec_copy_;
  std::shared_ptr<const RecordSet> graphed_;  // the copy the graph reads in place
  int graph_keys_enabled_ = -1;
  bool topic_registered_ = false;
  std::shared_ptr<vekInst> inst_;  // for the data-service topic only; exchanges are jobs
  std::unique_ptr<MqttInstPublisher> mqtt_;  // the same data for an MQTT broker
  // "disconnected" while the line is lost, and bringing it back (line_watch.h).
  std::unique_ptr<LineWatch> line_watch_;

 public:
  const LineWatch& Line() const { return *line_watch_; }
};
