#pragma once
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "instrument/screen_image.h"
#include "session/inst_session.h"
#include "session/polling.h"

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollBar;
class StaticBitmap;
class vekTerminal;
class vekGraph;
struct RecordSet;

// Panel sizes; 5 asks for the preference inst_dialog_size.
enum InstSize : int { vekSmall = 0, vekMedium = 1, vekLarge = 2, vekFull = 3, vekFamilyFull = 4 };

// One instrument's window: its front panel (keys, the instrument's screen as text or picture,
// busy lamp), the terminal, and in full size the value items, graph, scroll bar and gauge. The
// instrument itself lives on its link's thread: every exchange is a job of the window's
// session, and what comes back is shown from copies. The window never waits.
class vekInstDialog : public QWidget {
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
  // Shows a screen read.
  void Show(const ScreenRead& screen);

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
  void EvClose();
  void CloseLinks();

  // What the frame and the runs need to know.
  int Size() const { return size; }
  int Address() const { return address_; }
  const std::string& IpAddress() const { return ip_address_; }
  int Model() const { return model_; }
  bool Family() const { return family_; }
  bool OnTcpip() const { return on_tcpip_; }
  bool Busy() const { return session_.Busy(); }
  const std::string& LongTitle() const { return long_title_; }
  const std::string& Caption() const { return caption_; }
  const std::string& ScreenText() const { return last_screen_text; }
  const ScreenImage& Screen() const { return screen_image_; }
  InstSession& Session() { return session_; }
  // Runs a job of this window; `done` runs on the window thread afterwards while the window lives.
  void PostJob(InstSession::Job job, std::function<void()> done = {});

  // --- Printing (inst_print_state.cpp): who the records are from, and the print state of the
  // graph → what was changed, as bits for UndoPrinting.
  const std::string& InstName() const { return inst_name_; }
  bool LayoutCapable() const { return layout_capable_; }
  int PrepareForPrinting();
  void UndoPrinting(int changes);
  const RecordSet* RecordsCopy(bool long_records) const;
  vekGraph* Graph() const;

  // Members the timers and the idle refresh work with.
  int size;
  bool console_shown = false;
  bool update_pending = false;
  bool identify_pending = false;
  int keepalive_count = -1;
  bool loading = false;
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

  // The time of the previous EvTimer call of any instrument window; 0 before the first.
  static uint32_t previous_tick;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Build();
  void BuildPanel(QWidget* panel, bool wide);
  void BuildFull();
  void ScheduleIdle();
  void IdleRefresh();
  void SetBusyLamp();
  void SendTerminalCommand(const std::string& text);
  QWidget* Frame() const;

  InstSession session_;
  int address_;
  std::string ip_address_;
  int model_;
  bool family_;
  bool on_tcpip_;
  bool log_open_ = false;
  bool idle_scheduled_ = false;
  bool refresh_in_flight_ = false;
  std::string long_title_;
  std::string caption_;
  ScreenImage screen_image_{};
  int jobs_ = 0;
  std::string inst_name_;       // for the printed pages
  bool layout_capable_ = false;

  QLabel* title_ = nullptr;       // 122
  QLabel* display_text_ = nullptr;  // 132
  StaticBitmap* screen_bitmap_ = nullptr;  // 150
  QFrame* busy_lamp_ = nullptr;    // 135
  QCheckBox* console_box_ = nullptr;  // 133
  vekTerminal* terminal_ = nullptr;   // 134
  QWidget* graph_area_ = nullptr;     // 138
  QScrollBar* scroll_bar_ = nullptr;  // 148
  QProgressBar* gauge_ = nullptr;
};

// The image the screen picture shows: the bitmap with its four grey levels.
QImage ScreenQImage(const ScreenImage& image);
