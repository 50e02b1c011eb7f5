// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/inst_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "base/clock.h"
#include "base/display_text.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "base/user_questions.h"
#include "base/window_thread.h"
#include "dataservice/dde_server.h"
#include "instrument/inst.h"
#include "instrument/item_edit.h"
#include "instwindow/line_watch.h"
#include "instwindow/record_commands.h"
#include "instwindow/screen_text.h"
#include "instwindow/terminal.h"
#include "instwindow/value_items.h"
#include "session/inst_operations.h"
#include "settings/preferences.h"
#include "ui/fonts.h"
#include "ui/graph.h"
#include "ui/graph_linkage.h"
#include "ui/scroll_bar.h"
#include "ui/static_bitmap.h"
#include "mqtt/inst_publisher.h"


namespace {
// Runs the window of one instrument: it builds the display, the keys and, in the full sizes, the
// graph and value items, and keeps them current. Exchanges with the instrument go through PostJob
// as a pair: a job on the link's thread fills shared result objects, and a completion on the
// window thread shows them. EvTimer raises pending flags, which ScheduleIdle and IdleRefresh turn
// into one refresh job at a time. Closing passes through CanClose, which asks about running work,
// and the destructor withdraws texts and topic before it closes the session.
QFont FontAt(const std::vector<FontEntry>& table, int index, const char* face, int fallback_px) {
  // An index past the end of the table gives its last font. With an empty table and a fallback of
  // 12, the indexes 0, 1, 2 give 12, 14 and 16 pixels.
  if (!table.empty()) return table[std::min<size_t>(static_cast<size_t>(index), table.size() - 1)].font;
  QFont f(face);
  f.setPixelSize(fallback_px + 2 * index);
  return f;
}

// The id becomes the object name, by which BuildPanel finds its keys again to connect them.
QPushButton* Key(QWidget* parent, int id, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::number(id));
  // Reachable with Tab like every control; the style draws the focus.
  b->setFocusPolicy(Qt::TabFocus);
  b->setAutoDefault(false);
  return b;
}
}  // namespace

// Build has to run before the line watch attaches to the controls and before the first answers are
// shown, since ApplyInterrogation and Show write straight into those controls. A requested size of
// 5 takes the size from the preferences.
vekInstDialog::vekInstDialog(int requested_size, FoundInstrument found, QWidget* parent)
    : QWidget(parent),
      size(requested_size == 5 ? prefs.inst_dialog_size : requested_size),
      display_font(requested_size == vekLarge ? 3 : 2),
      window_font(requested_size == vekLarge ? 2 : 1),
      session_(found.inst),
      address_(found.inst->address),
      ip_address_(found.inst->ip_address),
      model_(found.interrogation.inst_model),
      family_(found.interrogation.family),
      on_tcpip_(found.inst->tcp != nullptr),
      inst_name_(found.inst->inst_name),
      layout_capable_(found.inst->layout_capable),
      inst_(found.inst) {
  // A size out of range, whether requested or from the preferences, becomes medium.
  if (size < vekSmall || size > vekFamilyFull) size = vekMedium;
  // Set again because the initialisers looked at the requested size, which may differ from the one
  // now in use.
  display_font = size == vekLarge ? 3 : 2;
  window_font = size == vekLarge ? 2 : 1;
  // The keep-alive runs on TCP/IP links only; identification has just talked to the instrument.
  if (on_tcpip_) keepalive_count = 0;
  log_open_ = found.inst->log_open;
  Build();
  on_esc8832_ = found.inst->OnEsc8832();
  const bool network = found.inst->OnTcpip() || found.inst->OnEsc8832();
  // The watch gets PostJob for its own exchanges, so they queue with the window's jobs and light
  // the busy lamp too.
  line_watch_ = std::make_unique<LineWatch>(this, network ? (ip_address_.empty() ? std::string("the logger") : ip_address_) : "",
                                            [this](InstSession::Job job, std::function<void()> done) {
                                              PostJob(std::move(job), std::move(done));
                                            });
  line_watch_->Attach(static_cast<QBoxLayout*>(heading_->layout()),
                     {panel_->findChild<QWidget*>("123"), findChild<QWidget*>("itemsScroller")});
  ApplyInterrogation(found.interrogation);
  if (found.screen.sent) Show(found.screen);
}

vekInstDialog::~vekInstDialog() {
  mqtt_.reset();  // before the texts its values come from go
  // The instrument may outlive the window while its last jobs end: it must not ask us for texts.
  inst_->SetItemTexts(nullptr);
  if (topic_registered_) inst_->UnregisterTopic();
  CloseLinks();
}

// Gives the subwindow around this widget, however deep it is nested, or null when there is none;
// callers have to test for that.
QWidget* vekInstDialog::Frame() const {
  QWidget* w = parentWidget();
  while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
  return w;
}

void vekInstDialog::Build() {
  setObjectName(QString::number(size >= vekFull ? 2 : 100 + size));
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(6, 6, 6, 6);
  top->setSpacing(4);
  heading_ = new QWidget(this);
  auto* heading = new QHBoxLayout(heading_);
  heading->setContentsMargins(0, 0, 0, 0);
  auto* maker = new QLabel("Quillon", heading_);
  maker->setObjectName("121");
  QFont bold = maker->font();
  bold.setBold(true);
  maker->setFont(bold);
  title_ = new QLabel(heading_);
  title_->setObjectName("122");
  heading->addWidget(maker);
  heading->addWidget(title_, 1);
  top->addWidget(heading_);

  auto* panel = new QWidget(this);
  panel_ = panel;
  // Side by side from Medium on, so that each size is wider than the one before.
  BuildPanel(panel, size != vekSmall);
  // Each size has a terminal. BuildFull moves it into the display area, while the smaller sizes
  // keep it hidden until the Console box is ticked.
  terminal_ = new vekTerminal(this);
  connect(terminal_, &vekTerminal::Command, this, &vekInstDialog::SendTerminalCommand);
  if (size >= vekFull) {
    top->addWidget(panel);
    // Comes after the terminal and the panel are made, because it puts the terminal into its own
    // stack and adds its rows below the panel.
    BuildFull();
  } else {
    top->addWidget(panel);
    top->addWidget(terminal_, 1);
    terminal_->setMinimumHeight(60);
    terminal_->setVisible(false);
  }
}

void vekInstDialog::BuildPanel(QWidget* panel, bool wide) {
  auto* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(panel)) : new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  // The display: the instrument's screen as text, or its picture.
  auto* display = new QFrame(panel);
  display->setObjectName("123");
  display->setFrameShape(QFrame::Panel);
  display->setFrameShadow(QFrame::Sunken);
  auto* stack = new QStackedLayout(display);
  display_text_ = new ScreenTextView(display);
  display_text_->setObjectName("132");
  screen_bitmap_ = new StaticBitmap(display, 150);
  stack->addWidget(display_text_);
  stack->addWidget(screen_bitmap_);
  // The view is chosen here, by family; Show fills the views but does not switch between them.
  stack->setCurrentWidget(family_ ? static_cast<QWidget*>(screen_bitmap_) : display_text_);
  // Scale 1 shows the picture at 160 x 120, half the instrument's screen in each direction, and
  // scale 2 at the full 320 x 240.
  const int scale = size == vekSmall ? 1 : 2;
  // Large text wants more room than Medium, whatever fonts are installed.
  const int text_scale = size == vekLarge ? 3 : scale;
  // As text, small asks for 260 x 60 pixels, large for 380 x 100 and the other sizes for 320 x 80.
  display->setMinimumSize(family_ ? QSize(160 * scale, 120 * scale) : QSize(200 + 60 * text_scale, 40 + 20 * text_scale));
  // The picture itself gets its full size; the frame's border comes on top.
  if (family_) screen_bitmap_->setMinimumSize(kScreenWidth * scale / 2, kScreenHeight * scale / 2);
  display->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(display, 1);

  // The keys: four labelled ones and the arrows, as on the instrument.
  auto* keys = new QGridLayout;
  keys->setSpacing(3);
  keys->addWidget(Key(panel, 124, "RUN"), 0, 0);
  keys->addWidget(Key(panel, 125, " MENU"), 0, 1);
  keys->addWidget(Key(panel, 127, " ENTER"), 1, 0);
  keys->addWidget(Key(panel, 128, " HELP"), 1, 1);
  keys->addWidget(Key(panel, 126, QString(QChar(0x2191))), 0, 3);
  keys->addWidget(Key(panel, 129, QString(QChar(0x2190))), 1, 2);
  keys->addWidget(Key(panel, 131, QString(QChar(0x2192))), 1, 4);
  keys->addWidget(Key(panel, 130, QString(QChar(0x2193))), 2, 3);
  // The ids 124 to 131 have no gap, so one loop connects all eight keys. The handler captures id
  // by value, since the loop variable is gone when a key is pressed.
  for (int id = 124; id <= 131; id++) {
    auto* b = panel->findChild<QPushButton*>(QString::number(id));
    connect(b, &QPushButton::clicked, this, [this, id] { ButtonPress(id); });
    // The arrow keys, 126 and 129 to 131, are narrower than the labelled ones.
    if (id == 126 || id >= 129) b->setFixedWidth(32);
  }
  auto* side = new QVBoxLayout;
  side->addLayout(keys);
  auto* row = new QHBoxLayout;
  // The swap key exists in the full sizes only and the Console box in the others only.
  // SwapDisplays may use swap_key_ without a test because it first checks graph_, which is made
  // for the same sizes.
  if (size >= vekFull) {
    auto* save = Key(panel, 136, "SAVE");
    connect(save, &QPushButton::clicked, this, [this] { ButtonPress(136); });
    auto* swap = Key(panel, 137, "X");
    swap_key_ = swap;
    swap->setToolTip("Swap graph and terminal");
    connect(swap, &QPushButton::clicked, this, [this] { ButtonPress(137); });
    row->addWidget(save);
    row->addWidget(swap);
  } else {
    console_box_ = new QCheckBox("Console", panel);
    console_box_->setObjectName("133");
    console_box_->setFocusPolicy(Qt::NoFocus);
    connect(console_box_, &QCheckBox::clicked, this, [this] { ButtonPress(133); });
    row->addWidget(console_box_);
  }
  row->addStretch(1);
  busy_lamp_ = new QFrame(panel);
  busy_lamp_->setObjectName("135");
  busy_lamp_->setFixedSize(12, 12);
  busy_lamp_->setFrameShape(QFrame::Panel);
  busy_lamp_->setFrameShadow(QFrame::Sunken);
  busy_lamp_->setAutoFillBackground(true);
  busy_lamp_->setToolTip("Lit while the window talks to the instrument");
  // Claiming the lamp is lit makes the next call a real change; otherwise LightBusyLamp would
  // return early and the dark colour would not be set.
  lamp_lit_ = true;
  LightBusyLamp(false);
  row->addWidget(busy_lamp_);
  side->addLayout(row);
  side->addStretch(1);
  layout->addLayout(side);
}

void vekInstDialog::BuildFull() {
  // The cast relies on Build having given this widget a QVBoxLayout.
  auto* top = static_cast<QVBoxLayout*>(layout());
  enlarged_title_ = new QLabel(this);
  enlarged_title_->setObjectName("139");
  enlarged_title_->hide();
  // Index 0 puts this title above the heading. It takes the heading's place while the graph is
  // enlarged and the heading is hidden.
  top->insertWidget(0, enlarged_title_);
  // The value items in two columns, filled from the instrument's screen description; the
  // family's full layout leaves them out (its own screen carries the values).
  if (size == vekFull) {
    items_ = new vekValueItems(this, FontAt(sans_fonts, window_font, "VEKSans", 12));
    connect(items_, &vekValueItems::ButtonPressed, this, [this](int control) { ButtonPress(control); });
    connect(items_, &vekValueItems::FocusTerminalAsked, this, [this] { terminal_->setFocus(); });
    top->addWidget(new vekValueItemsScroller(items_, this));
  }

  // The display area: the graph, or the terminal in its place.
  auto* area = new QWidget(this);
  display_area_ = new QStackedLayout(area);
  graph_ = new vekGraph(area);
  graph_->setObjectName("138");
  graph_->setMinimumHeight(160);
  // Zooming changes the part of the graph in view, so the scroll bar has to follow. The bar is
  // made further down; the handler reads the member when the signal arrives, not now.
  connect(graph_, &vekGraph::Command, this, [this](int command) {
    if (command == vekGraph::kZoomedCommand) SyncScrollbar(*scroll_bar_, *graph_);
  });
  display_area_->addWidget(graph_);
  // Adding the terminal to this stack also makes the area its parent, so it is shown and hidden in
  // turn with the graph.
  display_area_->addWidget(terminal_);
  display_area_->setCurrentWidget(terminal_);
  top->addWidget(area, 1);
  auto* keys = new QHBoxLayout;
  const std::array<std::pair<int, const char*>, 4> captions{
      {{140, " Select"}, {145, "+"}, {146, "\u2212"}, {147, "\u25A1"}}};
  const std::array<const char*, 4> tips{"Choose the traces", "Zoom in", "Zoom out", "Enlarge the graph"};
  // The captions, the tips and graph_keys_ share one order, and EnlargeOrRestore reaches the
  // enlarge key as graph_keys_[3]; a new key must not shift it.
  for (size_t k = 0; k < captions.size(); k++) {
    const int id = captions[k].first;
    auto* b = Key(this, id, QString::fromUtf8(captions[k].second));
    b->setToolTip(tips[k]);
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, id] { ButtonPress(id); });
    keys->addWidget(b);
    graph_keys_[k] = b;
  }
  scroll_bar_ = new vekScrollBar(this);
  scroll_bar_->setObjectName("148");
  scroll_bar_->hide();
  connect(scroll_bar_, &vekScrollBar::Scroll, this, [this](int code) { EvHScroll(code); });
  keys->addWidget(scroll_bar_, 1);
  top->addLayout(keys);
  gauge_ = new QProgressBar(this);
  gauge_->setRange(0, 100);
  gauge_->hide();
  top->addWidget(gauge_);
}

void vekInstDialog::Init(const std::string& title) {
  DebugMsg("vekInstDialog::Init(title: %s)", title.c_str());
  setFont(FontAt(sans_fonts, window_font, "VEKSans", 12));
  if (QWidget* frame = Frame()) frame->setWindowTitle(DisplayText(title));
  title_->setText(DisplayText(title));
  display_text_->setFont(FontAt(fixed_fonts, display_font, "VEKFix", 12));
  terminal_->setFont(FontAt(fixed_fonts, 1, "VEKFix", 12));
  SetBusyLamp();
  if (size >= vekFull) {
    refresh_interval = prefs.inst_refresh_interval;
    realtime_enable = false;
    realtime_interval = 60;
    graph_->InitGraph(FontAt(sans_fonts, 0, "VEKSans", 12));
    // Forced, so that the keys are really disabled even when the remembered state already says so.
    EnableGraphKeys(false, true);
    gauge_->hide();
  }
}

void vekInstDialog::ApplyInterrogation(const Interrogation& what) {
  long_title_ = what.titles.long_title;
  caption_ = what.titles.short_title;
  ShowTitles();
  terminal_->Init(what.prompt_name);
  // The smaller sizes have neither graph nor items, so titles and terminal are all they need from
  // the interrogation.
  if (size < vekFull) return;
  // The full layout: the graph in the display area, then the instrument's item layout, memory
  // sizes, first values and its data-service topic.
  normal_layout = true;
  // SwapDisplays toggles, so the flag is set to false first to make sure that the call ends with
  // the graph in view.
  graph_displayed = false;
  SwapDisplays();
  graph_->InitGraph(FontAt(sans_fonts, std::max(window_font - 1, 0), "VEKSans", 12));
  enlarged_title_->setText(DisplayText(long_title_));
  // This posts a job and returns; the items, their values and the topic arrive later, in its
  // completion.
  InterrogateFull();
}

void vekInstDialog::ShowTitles() {
  title_->setText(DisplayText(long_title_));
  if (enlarged_title_) enlarged_title_->setText(DisplayText(long_title_));
  if (QWidget* frame = Frame()) frame->setWindowTitle(DisplayText(caption_));
}

void vekInstDialog::Show(const ScreenRead& screen, const QImage& picture) {
  if (screen.packed && screen.image) {
    // The same screen again: nothing to draw.
    if (shown_screen_ && *shown_screen_ == *screen.image) return;
    // Keeping the shared pointer lets IdleRefresh hand the last screen to a job, which compares it
    // on the link's thread and makes no new picture when nothing changed.
    shown_screen_ = screen.image;
    screen_image_ = *screen.image;
    // A picture prepared on the link's thread is shown as it is; without one, as when the
    // constructor shows the first screen, it is made here.
    screen_bitmap_->ShowReady(picture.isNull() ? ScreenPicture(screen_image_, ScreenScale(), devicePixelRatioF()) : picture,
                              kScreenWidth, kScreenHeight);
    return;
  }
  if (screen.text != last_screen_text) {
    display_text_->SetText(DisplayText(screen.text));
    last_screen_text = screen.text.substr(0, 127);
  }
}

// --- Value items.

void vekInstDialog::InterrogateFull() {
  // The job fills these objects after this method has returned, so both functions share ownership
  // of them. The completion reads them once the job is over, so the two threads do not use them at
  // the same time.
  auto read = std::make_shared<ValueRead>();
  // The identity as the link's thread has it; the window thread reads only this copy.
  auto status = std::make_shared<InstStatus>();
  PostJob(
      [read, status](vekInst& inst, const JobContext&) {
        *read = InterrogateValues(inst, true);
        *status = InstStatusOf(inst);
      },
      [this, read, status] {
        // The items get their layout and values before this window is named as the source of item
        // texts, so that a request finds them filled.
        ApplyValueRead(*read);
        if (size == vekFull) inst_->SetItemTexts(this);
        // Without a running service (it could not start, or a tool without one) there is nothing
        // to join.
        if (TDDEServer::Running()) {
          // The topic given may differ from the name asked for when that one is taken. An empty
          // one means that nothing was registered, and the destructor then has nothing to give
          // back.
          const std::string topic = inst_->RegisterUniqueTopic(status->name);
          topic_registered_ = !topic.empty();
          if (topic_registered_ && topic != status->name)
            InfoMsg("Another instrument is named \"%s\": the data service serves this one as \"%s\".",
                    status->name.c_str(), topic.c_str());
        }
        // What the topic serves also goes to the MQTT broker while a bridge runs.
        mqtt_ = std::make_unique<MqttInstPublisher>(inst_, *status);
      });
}

void vekInstDialog::ApplyValueRead(const ValueRead& read) {
  // A good read shows that the instrument is alive and puts off the next keep-alive. A negative
  // count means that no keep-alive runs, and the test leaves it alone.
  if (read.result >= 0 && keepalive_count > 0) keepalive_count = 0;
  if (!items_) return;
  // The layout goes first, because the values belong to the items it defines.
  if (read.layout_read) items_->ApplyLayout(read.items);
  items_->ApplyValues(read.values);
}

std::string vekInstDialog::ItemNamesText(const RecordSet&) {
  // The leading :: picks the free function; without it the name would mean this member.
  return items_ ? ::ItemNamesText(items_->Items()) : std::string();
}

std::string vekInstDialog::ItemValuesText(const RecordSet& erec) {
  if (!items_) return {};
  // The values of the row that caused the advise, in the items' formats.
  ScreenItems shown = items_->Items();
  // The values go into a copy of the items, so answering a data-service client does not change
  // what the window shows.
  ParseBinERecResponse(erec, shown);
  return ::ItemValuesText(shown);
}

std::string vekInstDialog::ItemKinds() { return items_ ? ::ItemKindsText(items_->Items()) : std::string(); }

// An edit takes three steps: BeginItemEdit asks the user, a job sends the command, and
// FinishItemEdit deals with the reply. kEditDone needs no command, just a refresh, and results
// other than kEditSend end the edit here.
void vekInstDialog::ItemButtonPress(int control) {
  if (!items_) return;
  auto edit = std::make_shared<ItemEdit>();
  const int step = BeginItemEdit(items_->Items(), control, Ask(), *items_, *edit);
  if (step == kEditDone) Refresh();
  if (step != kEditSend) return;
  auto result = std::make_shared<int>(0);
  auto reply = std::make_shared<std::string>();
  PostJob([edit, result, reply](vekInst& inst, const JobContext&) { *result = SendItemEdit(inst, *edit, *reply); },
          [this, edit, result, reply] {
            // The items are asked for again instead of being captured, since a refresh may have
            // changed them while the command was under way.
            if (FinishItemEdit(items_->Items(), *edit, *result, *reply, Ask(), *items_) == 0) Refresh();
          });
}

// --- Records and the graph.

void vekInstDialog::ShowRecords(std::shared_ptr<const RecordSet> copy, int mode) {
  if (!copy) return;
  (copy->name == "SRec" ? srec_copy_ : lrec_copy_) = copy;
  // Without a graph the copy is still kept, for RecordsCopy.
  if (!graph_) return;
  // The graph reads the copy's arrays in place: the one it showed goes only after the switch.
  const auto previous = graphed_;
  graphed_ = std::move(copy);
  // The graph's axes carry the units that the values show beside the same names.
  if (items_) {
    const ScreenItems& items = items_->Items();
    for (int i = 0; i < kItemSlots; ++i) {
      const std::string unit = ItemUnit(items, i);
      if (!unit.empty()) traces_.units[ItemTitle(items, i)] = unit;
    }
  }
  UpdateGraph(traces_, *graph_, *scroll_bar_, *graphed_, mode, graph_displayed);
}

const RecordSet* vekInstDialog::RecordsCopy(bool long_records) const {
  return (long_records ? lrec_copy_ : srec_copy_).get();
}

// A negative percentage hides the bar; values above 100 are shown as 100.
void vekInstDialog::SetGauge(int percent) {
  if (!gauge_) return;
  if (percent < 0) {
    gauge_->hide();
    return;
  }
  gauge_->setValue(std::min(percent, 100));
  gauge_->show();
}

void vekInstDialog::EnableGraphKeys(bool enable, bool force) {
  if (!graph_) return;
  // A call that changes nothing is dropped, unless force asks for the keys to be set whatever the
  // remembered state says.
  if (static_cast<int>(enable) == graph_keys_enabled_ && !force) return;
  graph_keys_enabled_ = enable ? 1 : 0;
  for (QPushButton* key : graph_keys_) key->setEnabled(enable);
  scroll_bar_->setEnabled(enable);
}

void vekInstDialog::ShowGraphKeys(bool shown) {
  for (QPushButton* key : graph_keys_) key->setVisible(shown);
  scroll_bar_->setVisible(shown);
}

// Expects the normal layout: it sets normal_layout without bringing hidden panels back, so an
// enlarged graph has to be restored first, as UndoPrintState does.
int vekInstDialog::SwapDisplays() {
  if (!graph_) {
    WarningMsg("vekInstDialog::SwapDisplays with InstGraph NULL.");
    return -1;
  }
  if (graph_displayed) {
    ShowGraphKeys(false);
    normal_layout = true;
    display_area_->setCurrentWidget(terminal_);
    terminal_->setFocus();
    // The caption names the view that the next press brings, not the one in view.
    swap_key_->setText(" GRAPH");
    graph_displayed = false;
  } else {
    display_area_->setCurrentWidget(graph_);
    ShowGraphKeys(true);
    normal_layout = true;
    swap_key_->setText("TERM");
    graph_displayed = true;
  }
  return 0;
}

void vekInstDialog::SetPanelVisible(bool visible) {
  heading_->setVisible(visible);
  panel_->setVisible(visible);
  if (items_) items_->setVisible(visible);
}

void vekInstDialog::EnlargeOrRestore() {
  if (!graph_) return;
  if (normal_layout) {
    // Enlarging hides the neighbours of the graph, and the window's layout then gives their room
    // to it.
    SetPanelVisible(false);
    enlarged_title_->show();
    graph_keys_[3]->setText(QString::fromUtf8("\u25A3"));
    graph_keys_[3]->setToolTip("Restore the window");
  } else {
    enlarged_title_->hide();
    SetPanelVisible(true);
    graph_keys_[3]->setText(QString::fromUtf8("\u25A1"));
    graph_keys_[3]->setToolTip("Enlarge the graph");
  }
  normal_layout = !normal_layout;
  graph_->update();
}

void vekInstDialog::EvHScroll(int code) {
  DebugMsg("EvHScroll(code: %u, pos: %u, wnd: %d)", static_cast<unsigned>(code),
           static_cast<unsigned>(scroll_bar_ ? scroll_bar_->GetPosition() : 0), 148);
  if (!scroll_bar_ || !graph_) {
    DebugMsg("No scrollbar present!");
    return;
  }
  ScrollGraph(*graph_, *scroll_bar_, code);
}

// Brings the enlarged graph into view and reports what it had to change: 2 for the swap, 1 for the
// enlarging. From the terminal in the normal layout that gives 3, and 0 when nothing was needed.
// Pass the result unchanged to UndoPrintState.
int vekInstDialog::PreparePrintState() {
  int changes = 0;
  if (!graph_) return changes;
  if (!graph_displayed) {
    // The swap comes before the enlarging, because SwapDisplays sets normal_layout back to true.
    SwapDisplays();
    changes |= 2;
  }
  if (normal_layout) {
    EnlargeOrRestore();
    changes |= 1;
  }
  return changes;
}

void vekInstDialog::UndoPrintState(int changes) {
  // Undone in the opposite order, since SwapDisplays expects the panels to be back in place.
  if (changes & 1) EnlargeOrRestore();
  if (changes & 2) SwapDisplays();
}

// --- Jobs.

void vekInstDialog::PostJob(InstSession::Job job, std::function<void()> done) {
  // The count rises here and falls in the completion, both on the window thread, so it needs no
  // lock. For the same reason, and because of the lamp, PostJob must be called on that thread.
  ++jobs_;
  SetBusyLamp();
  // A job can end after the window is gone. The guarded pointer is null by then, so the completion
  // returns before it touches the window or runs done, which usually captures it.
  QPointer<vekInstDialog> self(this);
  session_.Post([job = std::move(job), done = std::move(done), self](vekInst& inst, const JobContext& context) {
    // This runs on the link's thread, so a job must not touch controls or window members; it
    // leaves its results in shared objects for done.
    job(inst, context);
    RunOnWindowThread([self, done] {
      if (!self) return;
      self->jobs_--;
      self->SetBusyLamp();
      // Runs last, with count and lamp already settled, because done may post the next job or
      // close the window.
      if (done) done();
    });
  });
}

// With several jobs waiting, the lamp stays lit until the last one has reported back.
void vekInstDialog::SetBusyLamp() { LightBusyLamp(jobs_ > 0); }

void vekInstDialog::LightBusyLamp(bool lit) {
  // The lamp only changes colour: showing or hiding it would lay out the window, its frame and
  // the whole work area at every job.
  if (lit == lamp_lit_) return;
  lamp_lit_ = lit;
  QPalette lamp = busy_lamp_->palette();
  lamp.setColor(QPalette::Window, lit ? QColor(255, 170, 0) : QColor(96, 80, 56));
  busy_lamp_->setPalette(lamp);
}

int vekInstDialog::ScreenScale() const { return screen_bitmap_->Scale(kScreenWidth, kScreenHeight); }

// --- Timers.

void vekInstDialog::EnableRefreshTimer(uint32_t seconds) {
  DebugMsg("vekInstDialog::EnableRefreshTimer(%d sec)", static_cast<int>(seconds));
  // Zero seconds turns the refresh off. EvTimer later replaces a zero interval for its own
  // arithmetic, but the two flags stay false.
  refresh_enable = refresh_running = seconds != 0;
  refresh_count = 0;
  refresh_interval = seconds;
}

void vekInstDialog::EnableRealtimeTimer(uint32_t seconds) {
  DebugMsg("vekInstDialog::EnableRealtimeTimer(%d sec)", static_cast<int>(seconds));
  realtime_count = 0;
  realtime_interval = seconds;
  realtime_enable = false;
}

void vekInstDialog::ResetRefreshTimer() {
  DebugMsg("vekInstDialog::ResetRefreshTimer()");
  refresh_count = 0;
}

void vekInstDialog::StartTimers() {
  DebugMsg("vekInstDialog::StartTimers()");
  DebugMsg("Timer started for instrument %s", caption_.c_str());
  timers_started = true;
}

void vekInstDialog::EvTimer() {
  bool resumed = false;
  if (!line_watch_->Tick(&resumed)) return;  // its line is lost: nothing to ask until it is back
  // A line that has come back may lead to a restarted instrument, so IdleRefresh repeats the
  // start-up sequence before it reads values again.
  if (resumed) restart_pending = update_pending = true;
  // A refresh overdue by a whole period (and then some) means what is shown is old.
  if (refresh_enable && refresh_running)
    line_watch_->SetStale(line_watch_->LastReadTime().secsTo(QDateTime::currentDateTime()) >
                          2 * static_cast<qint64>(refresh_interval) + 10);
  const uint32_t now = GetTickCount();
  // Whole seconds since the last tick: 3400 ms count as 3. The unsigned difference stays right
  // when the tick count wraps round to zero.
  uint32_t time_count = previous_tick == 0 ? 1 : (now - previous_tick) / 1000;
  // A tick that comes early still counts as 1, and a long pause counts as 10 at most.
  time_count = std::clamp<uint32_t>(time_count, 1, 10);
  DebugMsg("EvTimer(time_count: %d, refresh_count %d, refresh_interval %d, refresh_enable %d, refresh_running %d,)",
           static_cast<int>(time_count), static_cast<int>(refresh_count), static_cast<int>(refresh_interval),
           refresh_enable ? 1 : 0, refresh_running ? 1 : 0);
  // An interval of zero would make the remainders below divide by zero.
  if (refresh_interval == 0) refresh_interval = 60000;
  if (realtime_interval == 0) realtime_interval = 60000;
  // With an interval of 60, a count of 58 and 3 seconds gone, the refresh is due now and the count
  // goes on at 1.
  if (refresh_enable && refresh_running && refresh_count + time_count >= refresh_interval) {
    // A minimized window misses this refresh altogether: the count wraps round all the same, so
    // the next chance comes a full interval later.
    QWidget* frame = Frame();
    if (frame && frame->isMinimized())
      DebugMsg("Not updating instrument %p because minimized", static_cast<void*>(this));
    else
      update_pending = true;
  }
  refresh_count = (refresh_count + time_count) % refresh_interval;
  if (realtime_enable && download_cancel && download_cancel->Cancelled()) {
    // The token is dropped so that one cancel stops the recording once and does not act again on
    // later ticks.
    download_cancel.reset();
    // Off as the log command turns it off: the file closed, the caption without its suffix.
    vekRecordCommands::Of(this)->RealtimeLog(false, false, std::nullopt);
  } else if (realtime_enable && realtime_count + time_count >= realtime_interval) {
    vekRecordCommands::Of(this)->RealtimeFetch();  // records: skipped while the line is busy
  }
  realtime_count = (realtime_count + 1) % realtime_interval;
  // This counts ticks, not seconds: starting from 0, the 61st tick without a good read in between
  // asks for an identification.
  if (keepalive_count >= 0 && ++keepalive_count > 60) {
    keepalive_count = 0;
    identify_pending = true;
  }
  previous_tick = now;
  if (update_pending || identify_pending) ScheduleIdle();
}

// --- The idle-time refresh: a job posted when something is due, never a polling loop.

void vekInstDialog::ScheduleIdle() {
  // Requests that come before the event loop turns again fold into one.
  if (idle_scheduled_) return;
  idle_scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the call, so that IdleRefresh can schedule a further turn.
    idle_scheduled_ = false;
    IdleRefresh();
  });
}

void vekInstDialog::IdleRefresh() {
  // One refresh at a time: what comes due meanwhile waits for the next turn.
  if (refresh_in_flight_ || line_watch_->Away()) return;
  const bool refresh = update_pending, identify = identify_pending;
  // Cleared before the job is posted: a request that comes while the job runs raises its flag
  // again, and the completion then schedules another turn.
  update_pending = identify_pending = false;
  if (!refresh && !identify) return;
  refresh_in_flight_ = true;
  if (restart_pending) {
    // The start-up sequence of a new window; an instrument that does not answer yet keeps its
    // window, and is asked again at the next refresh.
    auto answered = std::make_shared<bool>(false);
    PostJob(
        [answered](vekInst& inst, const JobContext&) {
          if (IdentifyProgram(inst, false) == kNoAnswer) return;
          Interrogate(inst);
          *answered = true;
        },
        [this, answered] {
          refresh_in_flight_ = false;
          if (!*answered) {
            StatusMsg("%s does not answer yet; its window waits for it.", caption_.c_str());
            return;
          }
          // Until a start-up has succeeded, each refresh begins with this sequence. After it, an
          // ordinary refresh is scheduled at once to fill the window.
          restart_pending = false;
          update_pending = true;
          ScheduleIdle();
        });
    return;
  }
  const bool screen_enable = prefs.screen_enable != 0;
  // Both full sizes have their layout checked, but values are read for vekFull alone, the size
  // that has value items.
  const bool full = size >= vekFull, with_values = size == vekFull;
  auto read = std::make_shared<ScreenRead>();
  auto values = std::make_shared<ValueRead>();
  // The job works on a copy, because the items themselves belong to the window thread.
  if (items_) values->items = items_->Items();
  auto alive = std::make_shared<int>(0);
  // A new picture is made ready to draw on the link's thread, at the scale the control shows it.
  auto picture = std::make_shared<QImage>();
  const std::shared_ptr<const ScreenImage> shown = shown_screen_;
  // Scale and pixel ratio come from widgets, so they are read here, on the window thread, and
  // copied into the job.
  const int scale = family_ ? ScreenScale() : 1;
  const qreal ratio = devicePixelRatioF();
  PostJob(
      [=](vekInst& inst, const JobContext&) {
        // Comes before the values are read, since they are read for the items of the layout in
        // force.
        values->layout_read = RereadStaleLayout(inst, full, values->items);
        if (refresh) {
          *read = Update(inst, true, screen_enable);
          if (read->result == 0 && read->packed && read->image && !(shown && *shown == *read->image))
            *picture = ScreenPicture(*read->image, scale, ratio);
          // After a failed screen read, or while the layout is still marked stale, the values are
          // left unread.
          if (with_values && !inst.stale_layout && read->result >= 0)
            values->result = ReadValues(inst, true, values->values);
        }
        if (identify) *alive = inst.SendCommandAndRead("Program No", true, false, true, true);
      },
      [this, read, values, alive, picture, refresh, identify] {
        // Cleared before the early returns below, any of which would otherwise block later
        // refreshes.
        refresh_in_flight_ = false;
        if (values->layout_read && items_) items_->ApplyLayout(values->items);
        // ApplyValueRead looks at this flag too and would lay out the items a second time.
        values->layout_read = false;
        if (refresh) {
          ResetRefreshTimer();
          if (read->result < 0 || values->result < 0) {
            // When Failed returns true the window stays open with what it showed before; otherwise
            // the window closes.
            if (line_watch_->Failed()) return;
            if (on_tcpip_) ErrorMsg("TCPIP error - closing instrument Dialog");
            EvClose();
            return;
          }
          if (family_ && read->sent && keepalive_count > 0) keepalive_count = 0;
          Show(*read, *picture);
          ApplyValueRead(*values);
          line_watch_->Read();
        }
        // Here alive holds the result of the command, and a value other than 0 is treated as a
        // failed line.
        if (identify && *alive != 0) {
          if (line_watch_->Failed()) return;
          EvClose();
          return;
        }
        // Picks up what came due during the job: IdleRefresh turned it away then but left its flag
        // raised.
        if (update_pending || identify_pending) ScheduleIdle();
      });
}

bool vekInstDialog::LineAway() const { return line_watch_ && line_watch_->Away(); }

std::string vekInstDialog::LinkState() const { return line_watch_ ? line_watch_->StateText() : std::string(); }

// Returns at once. Calls made during a running refresh lead to one more refresh after it, not to a
// second one beside it.
void vekInstDialog::Refresh() {
  update_pending = true;
  ScheduleIdle();
}

// --- The panel.

int vekInstDialog::ButtonPress(int id) {
  DebugMsg("vekInstDialog::ButtonPress(id: %u)", static_cast<unsigned>(id));
  // Keys with a command of their own are sent to the instrument; the ids that give no command are
  // handled by the window itself below.
  if (const char* command = PanelKeyCommand(id)) {
    if (console_shown) terminal_->setFocus();
    const std::string text = command;
    // SAVE, id 136, is the one key after which the screen is not read again.
    const bool reread = id != 136;
    PostJob([text](vekInst& inst, const JobContext&) { inst.SendCommandAndRead(text.c_str(), false, true, true, true); },
            [this, reread] {
              if (reread) Refresh();
            });
    return 0;
  }
  switch (id) {
    case 133: ToggleConsole(); break;
    case 137: SwapDisplays(); break;
    case 140:
      if (graph_) GraphSelect(this, traces_, *graph_);
      break;
    case 145:
      if (graph_) ZoomInKey(*graph_, *scroll_bar_);
      break;
    case 146:
      if (graph_) ZoomOutKey(*graph_, *scroll_bar_);
      break;
    case 147: EnlargeOrRestore(); break;
    default:
      // The item buttons have the ids 2001 to 2044; other ids are ignored.
      if (id >= kFirstItemButton && id < kFirstItemButton + kFullItems) ItemButtonPress(id);
  }
  return 0;
}

void vekInstDialog::ToggleConsole() {
  if (size == vekFull) {
    WarningMsg("vekInstDialog::ToggleConsole on (size == vekFull) display.");
    return;
  }
  // The factor in tenths: a small window grows to one and a half times its height and the others
  // to double. A small one of 400 pixels becomes 600 and returns to 600 * 10 / 15 = 400.
  const int f = size == vekSmall ? 15 : 20;
  QWidget* frame = Frame();
  // The surrounding frame is resized when there is one, since it sets the room this window gets.
  QWidget* target = frame ? frame : this;
  const int h = target->height();
  const int height = console_shown ? h * 10 / f : h * f / 10;
  console_shown = !console_shown;
  terminal_->setVisible(console_shown);
  if (console_box_) console_box_->setChecked(console_shown);
  target->resize(target->width(), height);
  if (console_shown) terminal_->setFocus();
}

void vekInstDialog::SendTerminalCommand(const std::string& text) {
  auto reply = std::make_shared<TerminalReply>();
  PostJob([text, reply](vekInst& inst, const JobContext&) { *reply = TerminalExchange(inst, text); },
          [this, reply] { terminal_->ShowReply(reply->bytes, reply->ascii); });
}

// The state is read from the instrument on the link's thread, after the call, so log_open_ follows
// what really happened and changes only when the job is done.
void vekInstDialog::ToggleLogFile() {
  auto open = std::make_shared<bool>(false);
  PostJob(
      [open](vekInst& inst, const JobContext&) {
        inst.LogFile(nullptr);
        *open = inst.log_open;
      },
      [this, open] { log_open_ = *open; });
}

// --- Closing.

void vekInstDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    CmCancel();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Ends one thing at a time: a running download first, then the real-time recording, then the
// window. No to ending the recording leads on to the question about closing, whereas a download
// ends the method whatever the answer.
void vekInstDialog::CmCancel() {
  QApplication::beep();
  if (loading) {
    // The token is tested after the answer, since the download may have ended while the question
    // was open.
    if (Ask().MessageBox("\n\n                Cancel fetching records?", "Loading Data", MB_YESNO, MB_ICONQUESTION) ==
            IDYES &&
        download_cancel)
      download_cancel->Cancel();
    return;
  }
  if (realtime_enable) {
    if (Ask().MessageBox("\n\n             Cancel realtime aquisition?", "Recording Data", MB_YESNO,
                         MB_ICONQUESTION) == IDYES) {
      vekRecordCommands::Of(this)->RealtimeLog(false, false, std::nullopt);  // records
      return;
    }
  }
  if (Ask().MessageBox("\n\n             Close instrument window?", "Instrument Open", MB_YESNO, MB_ICONQUESTION) ==
      IDYES)
    EvClose();
}

bool vekInstDialog::CanClose() {
  DebugMsg("vekInstDialog::CanClose()");
  // Set by StopWorkForClose, so a close that has been agreed to asks nothing more.
  if (close_confirmed) return true;
  if (loading) {
    QApplication::beep();
    if (Ask().MessageBox("\n\n                Cancel fetching records?", "Loading Data", MB_YESNO, MB_ICONQUESTION) ==
            IDYES &&
        download_cancel)
      download_cancel->Cancel();
    // Even a Yes refuses this close: it cancels the download, and the window has to be closed
    // again afterwards.
    return false;
  }
  if (realtime_enable) {
    // Closing ends the recording: asked, so that No keeps it going.
    QApplication::beep();
    const std::string text = "This window is busy with " + RunningWork() + ".\n\nStop it and close the window?";
    if (Ask().MessageBox(text, "Recording Data", MB_YESNO, MB_ICONQUESTION) != IDYES) return false;
    StopWorkForClose();
  }
  return true;
}

// Describes the running work as part of a sentence. With both kinds running it gives, for example,
// "a record download and real-time recording (saved to its file)"; with none it is empty.
std::string vekInstDialog::RunningWork() {
  std::string work;
  if (loading) work = "a record download";
  if (realtime_enable) {
    if (!work.empty()) work += " and ";
    work += vekRecordCommands::Of(this)->RealtimeSaved()
                ? "real-time recording (saved to its file)"
                : "real-time recording (not saved to a file: its records would be lost)";
  }
  return work;
}

// Asks nothing, so the caller needs the user's consent first. The flag is set before the work is
// stopped, so a close that arrives meanwhile goes through.
void vekInstDialog::StopWorkForClose() {
  close_confirmed = true;
  if (loading && download_cancel) download_cancel->Cancel();  // what the download has is kept, as with Cancel
  if (realtime_enable) vekRecordCommands::Of(this)->RealtimeLog(false, false, std::nullopt);  // records
}

void vekInstDialog::EvClose() {
  DebugMsg("vekInstDialog::EvClose()");
  // Nothing is closed after a refusal; the work goes on, or the download winds down after its
  // cancel.
  if (!CanClose()) return;
  if (QWidget* frame = Frame())
    frame->close();
  else
    close();
}

void vekInstDialog::CloseLinks() { session_.Close(); }
