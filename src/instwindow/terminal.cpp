// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/terminal.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QTextBlock>

#include "base/display_text.h"
#include "base/messages.h"

vekTerminal::vekTerminal(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("134");
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setFont(QFont("VEKFix", 9));
  setPlainText(prompt_);
  moveCursor(QTextCursor::End);
}

void vekTerminal::Init(const std::string& text) {
  DebugMsg("vekTerminal::Init(%s)", text.c_str());
  prompt_ = DisplayText(text) + ">";
  setPlainText(prompt_);
  moveCursor(QTextCursor::End);
}

void vekTerminal::Append(const QString& text) { textCursor().insertText(text); }

void vekTerminal::keyPressEvent(QKeyEvent* e) {
  const QTextBlock line = textCursor().block();
  if (e->key() == Qt::Key_Backspace) {
    // The prompt cannot be erased.
    if (line.text().size() == prompt_.size()) {
      QApplication::beep();
      return;
    }
  } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    const QString typed = line.text().mid(prompt_.size(), 1024);
    moveCursor(QTextCursor::EndOfBlock);
    Append("\n");
    emit Command(BytesFromDisplay(typed));
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void vekTerminal::ShowReply(const std::string& reply, bool ascii) {
  QString out;
  if (time_stamps) out += QDateTime::currentDateTime().toString("[hh:mm:ss.zzz] ");
  const std::string shown = reply.substr(0, 28000 - 1);
  if (ascii && !hex_view) {
    std::string text;
    for (char c : shown)
      if (c != '\r') text += c;
    out += DisplayText(text);
  } else {
    // Binary replies, and text ones in the hex view, as "%02x " pairs.
    for (unsigned char c : (ascii ? shown : reply)) out += QString::asprintf("%02x ", c);
  }
  out += "\n";
  moveCursor(QTextCursor::End);
  Append(out + prompt_);
  ensureCursorVisible();
}

void vekTerminal::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  menu->addSeparator();
  QAction* hex = menu->addAction("Show text replies as hex");
  hex->setCheckable(true);
  hex->setChecked(hex_view);
  connect(hex, &QAction::toggled, this, [this](bool on) { hex_view = on; });
  QAction* stamps = menu->addAction("Time stamp each reply");
  stamps->setCheckable(true);
  stamps->setChecked(time_stamps);
  connect(stamps, &QAction::toggled, this, [this](bool on) { time_stamps = on; });
  menu->exec(e->globalPos());
  delete menu;
}
