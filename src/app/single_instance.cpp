#include "app/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>
#include <unistd.h>

namespace {
QString Key() { return QString("tavox-%1").arg(getuid()); }

QString LockPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + "/" + Key() + ".lock";
}
}  // namespace

SingleInstance::SingleInstance() : lock_(std::make_unique<QLockFile>(LockPath())) {
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    first_ = true;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(Key());
    server_->listen(Key());
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
      while (QLocalSocket* s = server_->nextPendingConnection()) {
        s->deleteLater();
        if (!window_) continue;
        if (window_->isMinimized()) window_->showNormal();
        window_->raise();
        window_->activateWindow();
        if (QWidget* popup = QApplication::activeModalWidget(); popup && popup != window_) {
          popup->raise();
          popup->activateWindow();
        }
      }
    });
    return;
  }
  QLocalSocket socket;
  socket.connectToServer(Key());
  if (socket.waitForConnected(1000)) {
    socket.write("raise\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
  }
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (first_) lock_->unlock();
}

void SingleInstance::SetWindow(QWidget* window) { window_ = window; }
