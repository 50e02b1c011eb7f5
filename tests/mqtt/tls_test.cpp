// SPDX-License-Identifier: GPL-3.0-or-later
// A broker whose certificate is not trusted is reported by what is wrong with the certificate.
#include <QProcess>

#include "broker.h"
#include "mqtt/mqtt_bridge.h"

namespace {
// A self-signed certificate for `names` (subjectAltName entries) in `dir`; false when openssl
// could not make it.
bool MakeCertificate(const std::string& dir, const std::string& names) {
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=broker",
                            "-addext", QString::fromStdString("subjectAltName=" + names), "-keyout",
                            QString::fromStdString(dir + "key.pem"), "-out", QString::fromStdString(dir + "cert.pem")});
  const bool ok = openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
  if (!ok) openssl.kill(), openssl.waitForFinished(5000);
  return ok;
}

// The bridge's settings for a TLS broker started in `dir` with the certificate made there.
MqttConfig TlsConfig(const Broker& broker, const char* client_id) {
  MqttConfig config;
  config.host = "127.0.0.1";
  config.port = broker.port();
  config.client_id = client_id;
  config.prefix = "tavox/tls";
  config.tls = true;
  return config;
}

TEST(MqttTls, AnUntrustedCertificateIsNamedInTheMessage) {
  TempWorkDir dir;
  ASSERT_TRUE(MakeCertificate(dir.path(), "DNS:broker.invalid"));
  Broker broker(dir.path());
  broker.UseTls(dir.path() + "cert.pem", dir.path() + "key.pem");
  ASSERT_TRUE(broker.Start());
  MqttConfig config = TlsConfig(broker, "tls");
  config.max_backoff_s = 1;

  struct Case {
    const char* what;
    std::string ca_file;
    const char* said;
  };
  const Case cases[] = {
      {"not signed by a CA the system trusts", "", "self-signed"},
      {"trusted, but for another host name", dir.path() + "cert.pem", "host name did not match"},
  };
  for (const Case& c : cases) {
    config.ca_file = c.ca_file;
    std::string why;
    EXPECT_EQ(MqttBridge::TestConnection(config, 10000, why), -1) << c.what;
    EXPECT_NE(why.find(c.said), std::string::npos) << c.what << ": " << why;
  }

  // The running bridge says it once, in the same words.
  ConsoleCapture console;
  config.ca_file.clear();
  {
    MqttBridge bridge(config);
    bridge.Start();
    EXPECT_TRUE(WaitUntil([&] { return console.Has("cannot be reached"); }, 20000)) << console.Text();
  }
  // The console wraps long lines.
  std::string said = console.Text();
  std::erase(said, '\n');
  EXPECT_NE(said.find("cannot be reached (its TLS certificate is refused: "), std::string::npos) << said;
  EXPECT_NE(said.find("The certificate is self-signed, and untrusted"), std::string::npos) << said;
}

TEST(MqttTls, ATrustedCertificateConnects) {
  TempWorkDir dir;
  ASSERT_TRUE(MakeCertificate(dir.path(), "IP:127.0.0.1"));
  Broker broker(dir.path());
  broker.UseTls(dir.path() + "cert.pem", dir.path() + "key.pem");
  ASSERT_TRUE(broker.Start());
  MqttConfig config = TlsConfig(broker, "tls-ok");
  config.ca_file = dir.path() + "cert.pem";
  std::string why;
  EXPECT_EQ(MqttBridge::TestConnection(config, 10000, why), 0) << why;
}
}  // namespace
