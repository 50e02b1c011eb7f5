// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <map>
#include <string>

// Where the bridge's password is kept: never in tavox.ini nor in a message. The answers come
// back later on the calling thread's event loop, so no window waits for the store.
class MqttPasswords {
 public:
  virtual ~MqttPasswords() = default;
  // `done(found, password)`; not found when the store has none or cannot be reached.
  virtual void Read(const std::string& key, std::function<void(bool, std::string)> done) = 0;
  // `done(saved, why)`.
  virtual void Write(const std::string& key, const std::string& password, std::function<void(bool, std::string)> done) = 0;
};

// The desktop's secret store (the Secret Service, KWallet), under the service "Tavox MQTT".
class KeychainPasswords : public MqttPasswords {
 public:
  void Read(const std::string& key, std::function<void(bool, std::string)> done) override;
  void Write(const std::string& key, const std::string& password, std::function<void(bool, std::string)> done) override;
};

// Kept in this process only: for tests, and for a session without a secret store.
class MemoryPasswords : public MqttPasswords {
 public:
  void Read(const std::string& key, std::function<void(bool, std::string)> done) override {
    auto it = passwords_.find(key);
    done(it != passwords_.end(), it != passwords_.end() ? it->second : std::string());
  }
  void Write(const std::string& key, const std::string& password, std::function<void(bool, std::string)> done) override {
    passwords_[key] = password;
    done(true, {});
  }

 private:
  std::map<std::string, std::string> passwords_;
};

// The store the program uses (the desktop's, unless a test put another in place).
MqttPasswords& ProgramPasswords();
void SetProgramPasswords(MqttPasswords* store);
