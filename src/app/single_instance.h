// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLockFile>
#include <QLocalServer>
#include <QString>
#include <memory>

class QWidget;

// One running program per user: the first holds a lock and listens; a later start asks it to
// come to the front, waits for its answer and ends.
class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  // True for the first instance.
  bool IsFirst() const { return first_; }
  // For a later instance: whether the first answered that its window came to the front.
  bool Raised() const { return raised_; }
  // The window the first instance raises when asked (also a request that came before it existed).
  void SetWindow(QWidget* window);
  // Where the first instance listens: beside its lock, in the user's runtime folder.
  static QString ServerPath();

 private:
  void Raise();
  bool first_ = false;
  bool raised_ = false;
  bool raise_pending_ = false;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  QWidget* window_ = nullptr;
};
