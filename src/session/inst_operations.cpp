// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/inst_operations.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "instrument/inst.h"
#include "instrument/models.h"
#include "links/transport.h"

// Runs command exchanges with one instrument and turns the replies into result values. Each
// function sends through the vekInst and then reads the reply from its response buffer, where the
// bool picks the main or the second one. Only IdentifyProgram connects first; the others send
// straight away. A failed connect, send or read all come back from it as kNoAnswer.
int IdentifyProgram(vekInst& inst, bool report) {
  if (inst.Transport().Connect(true) != 0) return kNoAnswer;
  if (inst.SendCommand("Program No") < 0) return kNoAnswer;
  DebugMsg("Identify::Program command sent OK");
  if (inst.ReadResponse(report, true, true) == kNoAnswer) {
    DebugMsg("Identify:: read response Error GCPP_TIMEOUT");
    return kNoAnswer;
  }
  return inst.ParseProgramNo(inst.ResponseValue(true));
}

// The name reply is parsed before the next commands go out, since they read into the same buffer.
// Without a reply the titles are derived from the model and variant instead, so an interrogation
// gives titles either way.
Interrogation Interrogate(vekInst& inst) {
  Interrogation result;
  if (inst.SendCommandAndRead("Instr Name", true, false, true, true) == 0)
    result.titles = TitlesFromInstrName(inst.inst_name, inst.ResponseValue(true), inst.separator, inst.terminator);
  else
    result.titles = TitlesFromType(inst.inst_name, inst.inst_model, inst.inst_variant);
  // How its rows read; the snapshot at the job's end carries it to the data service.
  inst.layout_capable = result.titles.from_instrument || inst.family_flag;
  FinishShortTitle(result.titles, inst.ip_address, inst.address);
  result.prompt_name = inst.inst_name;
  // The results of these two commands are ignored: an instrument that does not answer them still
  // gets its interrogation result.
  inst.SendCommandAndRead("Set Mode Remote", false, true, true, true);
  inst.SendCommandAndRead("Set Format 01", false, true, true, true);
  result.inst_model = inst.inst_model;
  result.family = inst.family_flag != 0;
  result.has_layouts = inst.layout_capable || inst.family_flag;
  return result;
}

// Takes one screen, as a packed picture when family_flag is set and as text otherwise.
// screen_enable matters only for the picture: when it is off, nothing is sent and read.sent keeps
// its initial value.
ScreenRead Update(vekInst& inst, bool use_second_buffer, bool screen_enable) {
  ScreenRead read;
  const bool use_main = !use_second_buffer;
  if (inst.family_flag) {
    if (!screen_enable) return read;
    read.result = inst.SendCommandAndRead("IScreen", false, true, use_main, false);
    DebugMsg("Update: return from IScreen code %d", read.result);
  } else {
    read.result = inst.SendCommandAndRead("Screen", true, true, use_main, true);
  }
  // Set before the result is checked, so a failed exchange also counts as sent; the caller needs
  // read.result to tell them apart.
  read.sent = true;
  if (read.result != 0) return read;
  if (inst.family_flag) {
    const uint8_t* reply = reinterpret_cast<const uint8_t*>(inst.ResponseBuffer(use_main));
    const int length = inst.ResponseLength(use_main);
    DebugMsg("Update::Show iScreen");
    DebugMsg("screenbits: %x %x %x %x %x %x %x %x %x %x %x:", reply[10], reply[9], reply[8], reply[7], reply[6],
             reply[5], reply[4], reply[3], reply[2], reply[1], reply[0]);
    read.packed = true;
    read.image = std::make_shared<ScreenImage>();
    // The packed screen follows the type byte and the length; an ASCII reply has no picture.
    const size_t packed = !inst.IsAsciiResponse(use_main) && length > 3 ? static_cast<size_t>(length - 3) : 0;
    // A 20-byte binary reply gives 17 packed bytes, starting at offset 3. An ASCII reply, or one
    // of 3 bytes or fewer, passes a length of 0.
    UnpackScreen(reply + 3, packed, *read.image);
  } else {
    read.text = inst.ResponseValue(use_main);
  }
  return read;
}

// Numbers outside the table, such as 132 to 135, give nullptr, so the result must be checked
// before it is sent as a command.
const char* PanelKeyCommand(int control) {
  switch (control) {
    case 124: return "Run";
    case 125: return "Menu";
    case 126: return "Up";
    case 127: return "Enter";
    case 128: return "Help";
    case 129: return "Left";
    case 130: return "Down";
    case 131: return "Right";
    case 136: return "Set Save Params";
    default: return nullptr;
  }
}

TerminalReply TerminalExchange(vekInst& inst, const std::string& command) {
  inst.SendCommand(command.c_str());
  inst.ReadResponse(true, true, true);
  TerminalReply reply;
  reply.ascii = inst.IsAsciiResponse(true);
  const int length = inst.ResponseLength(true);
  const char* buffer = inst.ResponseBuffer(true);
  // A length of zero or below leaves the bytes empty, and a longer reply is cut to kReplySize - 1.
  // Copying by length rather than to a terminator keeps zero bytes in a binary reply.
  if (length > 0) reply.bytes.assign(buffer, std::min<size_t>(static_cast<size_t>(length), kReplySize - 1));
  return reply;
}
