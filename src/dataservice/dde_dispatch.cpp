// SPDX-License-Identifier: GPL-3.0-or-later
// The transactions of the service, as the transport hands them over, to the topics' handlers.
#include "base/messages.h"
#include "dataservice/dde_assert.h"
#include "dataservice/dde_server.h"
#include "dataservice/dde_strings.h"

// Turns each transaction into a call on the handler registered for its topic and packs the result
// into a TDDEReply. Callback holds mutex_ from the lookup until the handler returns, so a
// RemoveTopic on another thread waits and cannot pull the handler out midway. A reply starts as
// value 0 without data, and stays so when a topic transaction has another format than CF_TEXT or
// no handler is found.
TDDETopicHandler* TDDEServer::FindHandler(HSZ topic) const {
  TDDE_ASSERT(topic != 0);
  return map_.Find(topic);
}

TDDEReply TDDEServer::Callback(unsigned type, unsigned format, HCONV conv, HSZ hsz1, HSZ hsz2,
                               const std::optional<std::string>& data, uint32_t data1, uint32_t data2) {
  std::lock_guard lock(mutex_);
  TDDEReply reply;
  TDDETopicHandler* handler = nullptr;
  switch (type) {
    case XTYP_CONNECT: {
      DebugMsg("XTYPE_CONNECT");
      // The service name as the client gave it, exactly: its case counts here.
      const std::string service = DdeStrings().Text(hsz2).substr(0, 99);
      // The name test comes first, so a client asking for "vek" from a service named "VEK" gets 0
      // without a topic lookup.
      reply.value = service == service_name_ && FindHandler(hsz1) ? 1 : 0;
      break;
    }
    case XTYP_WILDCONNECT:
      DebugMsg("XTYPE_WILDCONNECT");
      break;
    case XTYP_REQUEST:
      DebugMsg("XTYPE_REQUEST %08X %08X", hsz1, hsz2);
      if (format == CF_TEXT && (handler = FindHandler(hsz1))) reply.data = handler->Request(format, conv, hsz2);
      break;
    case XTYP_ADVSTART:
      DebugMsg("XTYP_ADVSTART %08X %08X", hsz1, hsz2);
      if (format == CF_TEXT && (handler = FindHandler(hsz1))) reply.value = handler->AdvStart(format, conv, hsz2);
      break;
    case XTYP_ADVREQ:
      DebugMsg("XTYP_ADVREQ %08X %08X", hsz1, hsz2);
      // The pending count is the low 16 bits of data1: 0x10002 reaches the handler as 2.
      if (format == CF_TEXT && (handler = FindHandler(hsz1)))
        reply.data = handler->Advreq(format, conv, hsz2, data1 & 0xFFFF);
      break;
    case XTYP_ADVSTOP:
      DebugMsg("XTYPE_ADVSTOP %08X %08X", hsz1, hsz2);
      // The handler's result is dropped, so the transport sees value 0 whatever AdvStop returns.
      if (format == CF_TEXT && (handler = FindHandler(hsz1))) handler->AdvStop(format, conv, hsz2);
      break;
    case XTYP_POKE:
      DebugMsg("XTYPE_POKE");
      // A poke without data reaches the handler as an empty string.
      if (format == CF_TEXT && (handler = FindHandler(hsz1)))
        reply.value = static_cast<uint32_t>(handler->Poke(format, conv, hsz2, data.value_or(std::string())));
      break;
    case XTYP_EXECUTE:
      DebugMsg("XTYPE_EXECUTE");
      break;
    case XTYP_XACT_COMPLETE:
      DebugMsg("XTYP_XACT_COMPLETE");
      if (format == CF_TEXT && (handler = FindHandler(hsz1)))
        reply.value = static_cast<uint32_t>(handler->XactComplete(format, conv, hsz2, data, data1, data2));
      break;
    case XTYP_ERROR:
      DebugMsg("XTYPE_ERROR");
      ErrorMsg("A critical DDE error has occured.");
      break;
    case XTYP_REGISTER:
      DebugMsg("XTYP_REGISTER");
      // Inside this case the condition cannot hold, so the macro simply reports that the
      // transaction arrived, and the reply stays 0.
      TDDE_ASSERT(type != XTYP_REGISTER);
      break;
    case XTYP_DISCONNECT:
      DebugMsg("XTYPE_DISCONNECT");
      TDDE_ASSERT(type != XTYP_DISCONNECT);
      break;
    case XTYP_CONNECT_CONFIRM:
      DebugMsg("XTYPE_CONNECT_CONFIRM");
      TDDE_ASSERT(type != XTYP_CONNECT_CONFIRM);
      break;
    case XTYP_UNREGISTER:
      break;
    case XTYP_MONITOR:
      DebugMsg("XTYP_MONITOR");
      TDDE_ASSERT(type != XTYP_MONITOR);
      reply.value = 1;
      break;
    default:
      DebugMsg("Default case in DDE command processing!");
      break;
  }
  return reply;
}
