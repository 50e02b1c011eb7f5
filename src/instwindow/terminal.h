// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The instrument window's terminal (control 134): the user types a command on its input line
// (137) after the prompt and Enter sends it; the exchange shows in the output above it (136),
// which is read-only and can be selected and copied. Replies show as lines of text, binary ones
// as hex pairs. Up and Down walk through the commands sent before. The output's context menu
// offers a hex view of text replies and a time stamp per exchange, both off at first.
class vekTerminal : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHistoryMax = 100;
  explicit vekTerminal(QWidget* parent);

  // The prompt becomes "<text>>" and the output is emptied.
  void Init(const std::string& text);
  // Shows a reply (its bytes, ASCII or binary).
  void ShowReply(const std::string& reply, bool ascii);
  const QString& Prompt() const { return prompt_; }
  // What the output shows.
  QString Text() const;
  QLineEdit* Input() const { return input_; }
  const QStringList& History() const { return history_; }

  bool hex_view = false;
  bool time_stamps = false;

 signals:
  // What the user typed, as the instrument's bytes.
  void Command(const std::string& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Send();
  void Walk(int step);
  void Append(const QString& text);
  void ShowOutputMenu(const QPoint& at);
  QString prompt_ = ">";
  QPlainTextEdit* output_;
  QLabel* prompt_label_;
  QLineEdit* input_;
  QStringList history_;
  int walk_ = 0;       // place in the history while walking; history_.size() is the line being typed
  QString draft_;      // the line being typed, kept while walking
};
