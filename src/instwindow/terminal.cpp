// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/terminal.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/display_text.h"
#include "base/messages.h"

namespace {
// A command terminal: a read-only output pane above a prompt and an input line. Return runs Send,
// which echoes the line, keeps it in the history and emits Command; the answer comes back
// separately through ShowReply. Both write through Append. The event filter on the input line
// turns Up and Down into Walk and the page keys into scrolling of the output. The two switches in
// the output's context menu affect replies shown afterwards, not text already there.
constexpr int kLineMax = 1024;
constexpr size_t kShownMax = 28000 - 1;
}  // namespace

vekTerminal::vekTerminal(QWidget* parent) : QWidget(parent) {
  setObjectName("134");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(1);
  output_ = new QPlainTextEdit(this);
  output_->setObjectName("136");
  output_->setReadOnly(true);
  output_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  output_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  output_->setFocusPolicy(Qt::ClickFocus);
  output_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(output_, &QWidget::customContextMenuRequested, this, &vekTerminal::ShowOutputMenu);
  top->addWidget(output_, 1);
  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  prompt_label_ = new QLabel(prompt_, this);
  input_ = new QLineEdit(this);
  input_->setObjectName("137");
  input_->setMaxLength(kLineMax);
  input_->setFrame(false);
  input_->installEventFilter(this);
  prompt_label_->setBuddy(input_);
  line->addWidget(prompt_label_);
  line->addWidget(input_, 1);
  top->addLayout(line);
  setFocusProxy(input_);
  connect(input_, &QLineEdit::returnPressed, this, &vekTerminal::Send);
  setFont(QFont("VEKFix", 9));
}

// Clears the output but keeps the history, so earlier commands can still be recalled under the new
// prompt.
void vekTerminal::Init(const std::string& text) {
  DebugMsg("vekTerminal::Init(%s)", text.c_str());
  prompt_ = DisplayText(text) + ">";
  prompt_label_->setText(prompt_);
  output_->clear();
}

QString vekTerminal::Text() const { return output_->toPlainText(); }

void vekTerminal::Append(const QString& text) {
  // A cursor of its own puts the text at the end wherever the user has clicked or selected in the
  // pane.
  QTextCursor end(output_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
}

void vekTerminal::Send() {
  const QString typed = input_->text().left(kLineMax);
  input_->clear();
  // Empty lines and a repeat of the last line are sent but not stored.
  if (!typed.isEmpty() && (history_.isEmpty() || history_.last() != typed)) {
    history_.append(typed);
    if (history_.size() > kHistoryMax) history_.removeFirst();
  }
  // `walk_` equal to the history's size means the line being typed, not a stored one.
  walk_ = static_cast<int>(history_.size());
  draft_.clear();
  Append(prompt_ + typed + "\n");
  // Emitted after the echo, so a reply shown directly from a connected slot lands below its
  // command.
  emit Command(BytesFromDisplay(typed));
}

// With three stored lines `walk_` starts at 3: Up saves the draft and shows entry 2, Down returns
// to 3 and restores the draft. Steps beyond either end do nothing.
void vekTerminal::Walk(int step) {
  const int to = walk_ + step;
  if (to < 0 || to > history_.size()) return;
  if (walk_ == history_.size()) draft_ = input_->text();
  walk_ = to;
  input_->setText(walk_ == history_.size() ? draft_ : history_[walk_]);
}

bool vekTerminal::eventFilter(QObject* watched, QEvent* e) {
  if (watched == input_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      Walk(key->key() == Qt::Key_Up ? -1 : 1);
      // Consumes the key, so the line edit does not handle it as well.
      return true;
    }
    if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
      QScrollBar* bar = output_->verticalScrollBar();
      bar->setValue(bar->value() + (key->key() == Qt::Key_PageUp ? -bar->pageStep() : bar->pageStep()));
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void vekTerminal::ShowReply(const std::string& reply, bool ascii) {
  QString out;
  if (time_stamps) out += QDateTime::currentDateTime().toString("[hh:mm:ss.zzz] ");
  // The cut applies to text replies; binary ones are written out whole. A text reply "OK\r" shows
  // as "OK", or as "4f 4b 0d " in the hex view, where the carriage return is kept.
  const std::string shown = reply.substr(0, kShownMax);
  if (ascii && !hex_view) {
    std::string text;
    for (char c : shown)
      if (c != '\r') text += c;
    out += DisplayText(text);
  } else {
    // Binary replies, and text ones in the hex view, as "%02x " pairs.
    for (unsigned char c : (ascii ? shown : reply)) out += QString::asprintf("%02x ", c);
  }
  Append(out + "\n");
}

void vekTerminal::ShowOutputMenu(const QPoint& at) {
  QMenu* menu = output_->createStandardContextMenu();
  menu->addSeparator();
  QAction* hex = menu->addAction("Show text replies as hex");
  hex->setCheckable(true);
  hex->setChecked(hex_view);
  connect(hex, &QAction::toggled, this, [this](bool on) { hex_view = on; });
  QAction* stamps = menu->addAction("Time stamp each reply");
  stamps->setCheckable(true);
  stamps->setChecked(time_stamps);
  connect(stamps, &QAction::toggled, this, [this](bool on) { time_stamps = on; });
  // exec returns once the menu has closed; the standard menu belongs to the caller, hence the
  // delete.
  menu->exec(output_->mapToGlobal(at));
  delete menu;
}
