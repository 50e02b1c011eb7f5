// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/keychain_passwords.h"

#include <qt6keychain/keychain.h>

namespace {
constexpr const char kService[] = "Tavox MQTT";
MqttPasswords* program_store = nullptr;
}  // namespace

void KeychainPasswords::Read(const std::string& key, std::function<void(bool, std::string)> done) {
  // The job deletes itself once it has finished, so this pointer is never freed here and the
  // callback takes the text out of the job before returning.
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(key));
  QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
    auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
    const bool found = read->error() == QKeychain::NoError;
    // A key that is absent and a store that fails look the same to the caller: false and an empty
    // string.
    done(found, found ? read->textData().toStdString() : std::string());
  });
  job->start();
}

void KeychainPasswords::Write(const std::string& key, const std::string& password,
                              std::function<void(bool, std::string)> done) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setAutoDelete(true);
  // Without a secret store the password is not kept at all, never in a file in the clear.
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(key));
  job->setTextData(QString::fromStdString(password));
  QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
    // The error text is passed on success too, so callers go by the first argument.
    done(j->error() == QKeychain::NoError, j->errorString().toStdString());
  });
  job->start();
}

MqttPasswords& ProgramPasswords() {
  static KeychainPasswords desktop;
  return program_store ? *program_store : desktop;
}

// The store is borrowed, not owned: it has to outlive its use through ProgramPasswords(). Null
// brings the desktop's store back.
void SetProgramPasswords(MqttPasswords* store) { program_store = store; }
