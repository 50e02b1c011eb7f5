// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QStandardPaths>
#include <QWidget>
#include <unistd.h>

namespace {
QString RuntimeFile(const char* suffix) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + QString("/tavox-%1%2").arg(getuid()).arg(suffix);
}

constexpr int kAnswerWaitMs = 5000;
}  // namespace

QString SingleInstance::ServerPath() { return RuntimeFile(".socket"); }

SingleInstance::SingleInstance() : lock_(std::make_unique<QLockFile>(RuntimeFile(".lock"))) {
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    first_ = true;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(ServerPath());
    server_->listen(ServerPath());
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
      while (QLocalSocket* s = server_->nextPendingConnection()) {
        if (window_) {
          Raise();
        } else {
          // Still starting: the window comes to the front when it exists, a dialog of start-up now.
          raise_pending_ = true;
          if (QWidget* popup = QApplication::activeModalWidget()) {
            popup->raise();
            popup->activateWindow();
          }
        }
        QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        s->write("raised\n");
        s->flush();
        // The asking side closes once it has read the answer: closing here could end the
        // connection before the answer is read there. One that never closes is dropped.
        QTimer::singleShot(kAnswerWaitMs, s, [s] { s->abort(); });
      }
    });
    return;
  }
  // The first may hold the lock and not listen yet (it is starting): try for a moment.
  QLocalSocket socket;
  QDeadlineTimer connecting(2000);
  for (;;) {
    socket.connectToServer(ServerPath());
    if (socket.waitForConnected(500)) break;
    socket.abort();
    if (connecting.hasExpired()) return;
    QThread::msleep(50);
  }
  socket.write("raise\n");
  socket.waitForBytesWritten(1000);
  while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerWaitMs)) {
  }
  raised_ = socket.canReadLine() && socket.readLine().trimmed() == "raised";
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (first_) lock_->unlock();
}

void SingleInstance::SetWindow(QWidget* window) {
  window_ = window;
  if (window_ && raise_pending_) Raise();
  raise_pending_ = false;
}

void SingleInstance::Raise() {
  // Out of the task bar in the state it had: a maximised window stays maximised.
  if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (QWidget* popup = QApplication::activeModalWidget(); popup && popup != window_) {
    popup->raise();
    popup->activateWindow();
  }
}
