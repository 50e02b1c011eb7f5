// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/tls_problem.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>

// Makes a separate TLS connection that carries no MQTT traffic, waits for its handshake and
// returns the distinct error texts joined by "; ". The socket is local and is aborted on both
// outcomes.
std::string TlsCertificateProblem(const std::string& host, int port, const std::string& ca_file, int limit_ms) {
  if (!QSslSocket::supportsSsl()) return {};
  QSslSocket socket;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  if (!ca_file.empty()) tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(ca_file)));
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket.setSslConfiguration(tls);
  socket.connectToHostEncrypted(QString::fromStdString(host), static_cast<quint16>(port));
  if (socket.waitForEncrypted(limit_ms)) {
    socket.abort();
    return {};
  }
  // A refused connection has no handshake errors, so the joined text is empty then, as it is after
  // success.
  QStringList problems;
  for (const QSslError& e : socket.sslHandshakeErrors())
    if (!problems.contains(e.errorString())) problems << e.errorString();
  socket.abort();
  return problems.join("; ").toStdString();
}
