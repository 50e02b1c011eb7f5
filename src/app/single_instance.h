#pragma once
#include <QLockFile>
#include <QLocalServer>
#include <memory>

class QWidget;

// One running program per user: the first holds a lock and listens; a later start asks it to
// come to the front and ends.
class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  // True for the first instance. A later one has already asked the first to raise its window.
  bool IsFirst() const { return first_; }
  // The window the first instance raises when asked.
  void SetWindow(QWidget* window);

 private:
  bool first_ = false;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  QWidget* window_ = nullptr;
};
