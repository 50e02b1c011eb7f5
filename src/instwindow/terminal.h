// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPlainTextEdit>
#include <string>

// The instrument window's terminal (control 134): the user types a command after the prompt and
// Enter sends it; replies show as lines of text, binary ones as hex pairs. The context menu
// offers a hex view of text replies and a time stamp per exchange, both off at first.
class vekTerminal : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit vekTerminal(QWidget* parent);

  // The prompt becomes "<text>>" and replaces everything shown.
  void Init(const std::string& text);
  // Shows a reply (its bytes, ASCII or binary), then the prompt.
  void ShowReply(const std::string& reply, bool ascii);
  const QString& Prompt() const { return prompt_; }

  bool hex_view = false;
  bool time_stamps = false;

 signals:
  // What the user typed after the prompt, as the instrument's bytes.
  void Command(const std::string& text);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void Append(const QString& text);
  QString prompt_ = ">";
};
