// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

// The serial devices of this machine, for the COM list: the stable names under
// <root>/serial/by-id/ first (they survive replugging and reboots), then ttyS*, ttyUSB* and
// ttyACM* in natural order. Tests point the root at a folder of their own.
struct SerialDeviceName {
  std::string path;    // what [Ports] holds: <root>/serial/by-id/usb-... or <root>/ttyUSB0
  std::string label;   // for people: "FTDI FT232R USB UART A50285BI on ttyUSB0", or the path
  std::string target;  // the kernel device a by-id name points at ("" for the others)
};

// The folder the devices are looked for in; "/dev" unless a test changed it.
const std::string& SerialDeviceRoot();
void SetSerialDeviceRoot(const std::string& root);

std::vector<SerialDeviceName> ListSerialDevices(const std::string& root = SerialDeviceRoot());

// The adapter's name in a by-id file name: "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
// gives "FTDI FT232R USB UART A50285BI".
std::string AdapterName(const std::string& by_id_name);

// What a device path stands for on this machine now: a by-id name resolved to the kernel
// device, any other path as it is; "" when the path does not exist.
std::string ResolveSerialDevice(const std::string& path);

// A short text for lists and messages: "<adapter> on ttyUSB0" or "<adapter> (unplugged)" for a
// by-id name, any other path as it is.
std::string SerialDeviceLabel(const std::string& path);

// Whether a serial device is there to be opened: the path exists and, for a built-in port
// (ttyS*), the kernel found a UART behind it (most machines have ttyS0 ... ttyS31 nodes
// whatever their hardware).
bool SerialDevicePresentHere(const std::string& path);
