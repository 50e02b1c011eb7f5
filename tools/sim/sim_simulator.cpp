// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_simulator.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>

namespace sim {

namespace {
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  size_t start = 0, end;
  while ((end = text.find(at, start)) != std::string::npos) {
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string InstrumentJson(const Instrument& inst) {
  return "{\"name\":" + Json(inst.Name()) + ",\"model\":" + std::to_string(inst.id().model->model) +
         ",\"address\":" + std::to_string(inst.address()) + ",\"generation\":" + Json(GenerationKey(inst.id().generation)) + "}";
}
}  // namespace

bool ParseInstrumentChoice(const std::string& text, InstrumentChoice* choice, std::string* error) {
  *choice = InstrumentChoice{};
  std::vector<std::string> at = Split(text, ':');
  if (at.size() > 2) {
    *error = "\"" + text + "\": more than one ':'";
    return false;
  }
  if (at.size() == 2) {
    char* end = nullptr;
    long a = strtol(at[1].c_str(), &end, 10);
    if (at[1].empty() || *end || a < 1 || a > 127) {
      *error = "\"" + text + "\": the address must be 1..127, not \"" + at[1] + "\"";
      return false;
    }
    choice->address = static_cast<int>(a);
    choice->has_address = true;
  }
  std::vector<std::string> words = Split(Lower(at[0]), '-');
  choice->model = FindInstModelByKey(words[0]);
  // A model number; a run of digits too long for a number names no model.
  int number = 0;
  const char* digits_end = words[0].data() + words[0].size();
  if (!choice->model && !words[0].empty() &&
      std::from_chars(words[0].data(), digits_end, number) == std::from_chars_result{digits_end, std::errc{}})
    choice->model = FindInstModel(number);
  if (!choice->model) {
    std::string keys;
    for (const InstModel* m = InstModelsBegin(); m != InstModelsEnd(); ++m) keys += std::string(keys.empty() ? "" : ", ") + m->key;
    *error = "\"" + text + "\": unknown instrument type \"" + words[0] + "\" (known: " + keys + ")";
    return false;
  }
  for (size_t i = 1; i < words.size(); i++) {
    const std::string& w = words[i];
    InstVariant v;
    if (w == "older") choice->generation = Generation::kOlder;
    else if (w == "newer") choice->generation = Generation::kNewer;
    else if (w == "family") choice->generation = Generation::kFamily;
    else if (VariantFromKey(w, &v)) choice->variant = v;
    else {
      *error = "\"" + text + "\": \"" + w + "\" is neither a generation (older, newer, family) nor a variant (hl, tl, ps)";
      return false;
    }
  }
  if (!HasVariant(*choice->model, choice->variant)) {
    *error = "\"" + text + "\": the " + choice->model->plain + " type is not built in the " + VariantKey(choice->variant) + " variant";
    return false;
  }
  if (choice->model->filter_records && choice->generation == Generation::kOlder) {
    *error = "\"" + text + "\": filter samplers have no older firmware";
    return false;
  }
  return true;
}

bool Matches(const Instrument& inst, const std::string& target) {
  if (target == "*") return true;
  InstrumentChoice choice;
  std::string error;
  if (!ParseInstrumentChoice(target, &choice, &error)) return false;
  const Identity& id = inst.id();
  if (choice.model != id.model) return false;
  if (choice.has_address && choice.address != id.address) return false;
  const std::string base = Lower(target.substr(0, target.find(':')));
  if (base.find("older") != std::string::npos || base.find("newer") != std::string::npos ||
      base.find("family") != std::string::npos)
    if (choice.generation != id.generation) return false;
  return true;
}

Simulator::~Simulator() { Stop(); }

std::shared_ptr<Instrument> Simulator::Make(const InstrumentChoice& choice) {
  Identity id{choice.model, choice.generation, choice.variant, choice.address};
  auto inst = std::make_shared<Instrument>(id);
  inst->checksums = checksums;
  return inst;
}

SerialLine* Simulator::AddSerial(const std::vector<InstrumentChoice>& choices, const std::string& device, long baud) {
  std::vector<std::shared_ptr<Instrument>> instruments;
  for (const InstrumentChoice& s : choices) {
    for (auto& other : instruments)
      if (other->address() == s.address) {
        error_ = "two instruments at address " + std::to_string(s.address) + " on one serial line";
        return nullptr;
      }
    if (choices.size() > 1 && s.address == 0) {
      error_ = "every instrument on a shared serial line needs an address (TYPE:ADDRESS)";
      return nullptr;
    }
    instruments.push_back(Make(s));
  }
  auto line = std::make_unique<SerialLine>(instruments, log_);
  if (line->Open(device, baud) != 0) {
    error_ = line->error();
    return nullptr;
  }
  line->Start();
  serial_.push_back(std::move(line));
  return serial_.back().get();
}

NetEndpoint* Simulator::AddTcp(const InstrumentChoice& choice, const std::string& host, uint16_t port) {
  auto end = std::make_unique<NetEndpoint>(LinkKind::kTcp, std::vector<std::shared_ptr<Instrument>>{Make(choice)}, log_);
  if (end->Open(host, port) != 0) {
    error_ = end->error();
    return nullptr;
  }
  end->Start();
  tcp_.push_back(std::move(end));
  return tcp_.back().get();
}

NetEndpoint* Simulator::AddLogger(const std::vector<InstrumentChoice>& choices, const std::string& host, uint16_t port) {
  std::vector<std::shared_ptr<Instrument>> instruments;
  for (const InstrumentChoice& s : choices) {
    if (s.address == 0) {
      error_ = "every instrument behind the logger needs an address (TYPE:ADDRESS)";
      return nullptr;
    }
    instruments.push_back(Make(s));
  }
  auto end = std::make_unique<NetEndpoint>(LinkKind::kLogger, instruments, log_);
  if (end->Open(host, port) != 0) {
    error_ = end->error();
    return nullptr;
  }
  end->Start();
  loggers_.push_back(std::move(end));
  return loggers_.back().get();
}

void Simulator::Stop() {
  for (auto& s : serial_) s->Stop();
  for (auto& t : tcp_) t->Stop();
  for (auto& l : loggers_) l->Stop();
}

std::vector<std::shared_ptr<Instrument>> Simulator::Instruments() const {
  std::vector<std::shared_ptr<Instrument>> all;
  for (auto& s : serial_) all.insert(all.end(), s->instruments().begin(), s->instruments().end());
  for (auto& t : tcp_) all.insert(all.end(), t->instruments().begin(), t->instruments().end());
  for (auto& l : loggers_) all.insert(all.end(), l->instruments().begin(), l->instruments().end());
  return all;
}

std::string Simulator::ReadyJson() const {
  std::string j = "{\"event\":\"ready\",\"pid\":" + std::to_string(getpid()) + ",\"serial\":[";
  for (size_t i = 0; i < serial_.size(); i++) {
    j += std::string(i ? "," : "") + "{\"path\":" + Json(serial_[i]->path()) + ",\"instruments\":[";
    for (size_t k = 0; k < serial_[i]->instruments().size(); k++) j += (k ? "," : "") + InstrumentJson(*serial_[i]->instruments()[k]);
    j += "]}";
  }
  j += "],\"tcp\":[";
  for (size_t i = 0; i < tcp_.size(); i++) {
    const NetEndpoint& t = *tcp_[i];
    j += std::string(i ? "," : "") + "{\"host\":" + Json(t.host()) + ",\"port\":" + std::to_string(t.port());
    if (t.has_transfer_ports())
      j += ",\"config_port\":" + std::to_string(t.port() + 8) + ",\"firmware_port\":" + std::to_string(t.port() + 9);
    j += ",\"instrument\":" + InstrumentJson(*t.instruments()[0]) + "}";
  }
  j += "],\"logger\":[";
  for (size_t i = 0; i < loggers_.size(); i++) {
    const NetEndpoint& l = *loggers_[i];
    j += std::string(i ? "," : "") + "{\"host\":" + Json(l.host()) + ",\"port\":" + std::to_string(l.port()) + ",\"instruments\":[";
    for (size_t k = 0; k < l.instruments().size(); k++) j += (k ? "," : "") + InstrumentJson(*l.instruments()[k]);
    j += "]}";
  }
  return j + "]}";
}

}  // namespace sim
