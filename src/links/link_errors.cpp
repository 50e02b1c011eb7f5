// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/link_errors.h"

#include <cctype>
#include <string>

namespace {
// Turns a result code or a set of line-error bits into words for a message. LinkErrorText looks up
// the whole value in one table first; only a value without an entry there is read as bits, and the
// words of the bits found are joined by commas. Both tables use the same row of number and text.
struct CodeText {
  int code;
  const char* text;
};

// Each result and transfer code of the header has a row here, and a new one needs its own, or it
// would be read as bits. The order of rows does not matter, as no code appears twice. Texts do
// repeat: -802 and -909 read the same, so a text does not identify its code.
constexpr CodeText kTexts[] = {
    {0, "No problems"},
    {9, "Mode set to pulse"},
    {10, "Mode set to tone"},
    {-801, "General (GF) error"},
    {-802, "Timeout error"},
    {-803, "Operation not supported"},
    {-804, "End of file transfer"},
    {-805, "Output buffer full"},
    {-827, "Error setting break condition"},
    {-828, "Comm link couldn't be opened"},
    {-829, "Comm link couldn't be closed"},
    {-830, "Bad handshaking mode requested"},
    {-831, "Attempt to change read only line"},
    {-832, "Bad arguments to GF function"},
    {-833, "System call failed"},
    {-834, "Error during write operation"},
    {-835, "Error during read operation"},
    {-836, "A memory allocation failed"},
    {-838, "Port is already open"},
    {-839, "Used an unsupported baudrate setting"},
    {-840, "Used an unsupported parity setting"},
    {-841, "Used an unsupported stopbit setting"},
    {-842, "Used an unsupported wordlength setting"},
    {-843, "Device driver not installed"},
    {-844, "This device driver is not supported"},
    {-845, "The driver had a general failure"},
    {-846, "This board number is not installed"},
    {-847, "User abort"},
    {-848, "Did not see OK message from modem"},
    {-849, "This board has already been configured"},
    {-850, "No Serial object is attached"},
    {-901, "User canceled transfer"},
    {-902, "Error opening file"},
    {-903, "Error reading from file"},
    {-904, "Error writing to file"},
    {-905, "Error closing file"},
    {-906, "Error tranfering file"},
    {-907, "To many retries on the packet"},
    {-908, "To many errors"},
    {-909, "Timeout error"},
    {-910, "Receive EOF error"},
    {-911, "Transmit EOF error"},
    {-912, "End of transfer error"},
    {-913, "Syncronization error"},
    {-914, "Remote end cancelled transfer"},
    {-915, "Init packet was not acknowledged"},
    {-916, "Packet was NAK'ed"},
    {-917, "Duplicate packet was received"},
    {-918, "Incomplete packet was received"},
    {-919, "Invalid file header was received"},
    {-920, "Insufficient memory for transfer"},
    {-921, "Internal logic error"},
    {-922, "Unable to send NACK"},
    {-923, "Unable to send ACK"},
    {-924, "Unable to send data byte"},
    {-925, "Unable to send data buffer"},
    {-926, "Unable to find the file"},
    {-927, "File Engine was not created"},
    {-928, "Protocol error"},
    {-930, "Can't get a character from the port"},
    {-931, "General transfer error"},
    {-932, "Sent no files"},
};

// Line-error bits in the order their words are joined.
constexpr CodeText kBits[] = {
    {LINE_BREAK, "break recieved"},
    {LINE_FRAMING, "framing error"},
    {LINE_OVERRUN, "overrun error"},
    {LINE_PARITY, "parity error"},
    {LINE_RX_OVERFLOW, "receive buffer overflow"},
};
}  // namespace

std::string LinkErrorText(int code) {
  // The exact match has to come first, since negative codes also have low bits set: -802 ends in
  // binary 11110 and would otherwise read as four line errors.
  for (const auto& t : kTexts)
    if (t.code == code) return t.text;
  std::string bits_text;
  // The words follow the table's order, not the bits' values: 3 gives "Framing error, parity
  // error". A value with none of these bits, such as 0x20, gives an empty text.
  for (const auto& b : kBits) {
    if (!(static_cast<unsigned>(code) & static_cast<unsigned>(b.code))) continue;
    if (bits_text.empty()) {
      bits_text = b.text;
      // Only the first word gets a capital. The cast to unsigned char is there because toupper
      // does not accept negative values.
      bits_text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(bits_text[0])));
    } else {
      bits_text += ", ";
      bits_text += b.text;
    }
  }
  return bits_text;
}
