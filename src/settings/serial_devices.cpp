// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/serial_devices.h"

#include <fstream>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Finds serial devices below a directory and gives them readable names. ListSerialDevices puts the
// links of serial/by-id first and the kernel's names after them, so one adapter can appear under
// both. AdapterName shapes the text for the list and for SerialDeviceLabel, while
// ResolveSerialDevice follows links for the label and the presence test. The root kept here is
// only stored and handed out; ListSerialDevices searches the one passed to it.
std::string device_root = "/dev";

// ttyS2 before ttyS10: name, then number.
bool NaturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    // At most nine digits are converted, so stol cannot overflow. A name without a number gets -1
    // and sorts before the same name with 0.
    const long n = digits < s.size() ? std::stol(s.substr(digits, 9)) : -1;
    return std::pair{s.substr(0, digits), n};
  };
  return split(a) < split(b);
}

bool IsKernelSerialName(const std::string& name) {
  for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
    const std::string p = prefix;
    // The length test rejects a bare "ttyS", which all_of would accept because it is true for an
    // empty range.
    if (name.size() > p.size() && name.starts_with(p) &&
        std::all_of(name.begin() + p.size(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return true;
  }
  return false;
}
}  // namespace

const std::string& SerialDeviceRoot() { return device_root; }
void SetSerialDeviceRoot(const std::string& root) { device_root = root.empty() ? "/dev" : root; }

// "usb-Acme_Serial__Cable_A1-if00-port0" loses "usb-", then "-port0", then "-if00", and ends as
// "Acme Serial Cable A1".
std::string AdapterName(const std::string& by_id_name) {
  std::string name = by_id_name;
  // The bus in front, the interface and port behind: usb-<vendor>_<model>_<serial>-if00-port0.
  for (const char* bus : {"usb-", "pci-", "platform-"})
    if (name.starts_with(bus)) {
      name.erase(0, std::char_traits<char>::length(bus));
      break;
    }
  for (const char* tail : {"-port", "-if"}) {
    // The last match is cut, so an earlier "-if" within the model name survives when the interface
    // part follows it.
    const size_t at = name.rfind(tail);
    if (at != std::string::npos && at > 0) name.erase(at);
  }
  std::replace(name.begin(), name.end(), '_', ' ');
  // udev writes a blank it had to drop as "_" too: one space between words.
  name.erase(std::unique(name.begin(), name.end(), [](char a, char b) { return a == ' ' && b == ' '; }), name.end());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // A name with nothing left, such as "usb-", is shown as it came.
  return name.empty() ? by_id_name : name;
}

std::vector<SerialDeviceName> ListSerialDevices(const std::string& root) {
  std::vector<SerialDeviceName> found;
  std::error_code ec;
  const fs::path by_id = fs::path(root) / "serial" / "by-id";
  std::vector<SerialDeviceName> stable;
  // With the error code passed in, a missing by-id directory gives an empty loop instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(by_id, ec)) {
    std::error_code ignore;
    const fs::path target = fs::canonical(entry.path(), ignore);
    if (ignore) continue;  // a link whose device is already gone
    const std::string name = entry.path().filename().string();
    const std::string kernel = target.filename().string();
    stable.push_back({entry.path().string(), AdapterName(name) + " on " + kernel, kernel});
  }
  // Directory order is unspecified; sorting by path keeps the list the same from one call to the
  // next.
  std::sort(stable.begin(), stable.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  found = std::move(stable);

  std::vector<std::string> kernel_names;
  for (const auto& entry : fs::directory_iterator(fs::path(root), ec)) {
    const std::string name = entry.path().filename().string();
    if (IsKernelSerialName(name)) kernel_names.push_back(name);
  }
  std::sort(kernel_names.begin(), kernel_names.end(), NaturalLess);
  // The last field is empty here because the path already is the kernel's name.
  for (const std::string& name : kernel_names) found.push_back({(fs::path(root) / name).string(), (fs::path(root) / name).string(), ""});
  return found;
}

// canonical needs the whole path to exist, so an empty result also stands for a link whose device
// is gone.
std::string ResolveSerialDevice(const std::string& path) {
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  return ec ? std::string() : target.string();
}

// Only a path directly inside a directory named "by-id" is reworded; any other comes back
// unchanged.
std::string SerialDeviceLabel(const std::string& path) {
  const fs::path p(path);
  if (p.parent_path().filename() != "by-id") return path;
  const std::string target = ResolveSerialDevice(path);
  const std::string adapter = AdapterName(p.filename().string());
  return target.empty() ? adapter + " (unplugged)" : adapter + " on " + fs::path(target).filename().string();
}

bool SerialDevicePresentHere(const std::string& path) {
  const std::string device = ResolveSerialDevice(path);
  if (device.empty()) return false;
  const std::string name = device.substr(device.rfind('/') + 1);
  // For other names a node that resolves is proof enough. ttyS nodes can exist for ports without
  // hardware, so they need the check below.
  if (name.rfind("ttyS", 0) != 0) return true;
  // The port's type in sysfs: 0 is "unknown", no UART behind the node.
  std::ifstream type("/sys/class/tty/" + name + "/type");
  int t = -1;
  // A type that cannot be read counts as present; only a definite 0 rules the port out.
  if (!(type >> t)) return true;
  return t != 0;
}
