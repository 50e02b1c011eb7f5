// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-cmd run as a user runs it, against scripted instruments on loopback and a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "inst_peers.h"
#include "tool_run.h"

extern char** environ;

namespace {
using CmdRun = ToolRun;

CmdRun Cmd(std::vector<std::string> args) { return RunTool(TAVOX_CMD, std::move(args)); }

std::string Tcp(const LoopbackPeer& peer) { return "127.0.0.1:" + std::to_string(peer.port()); }

TEST(TavoxCmd, HelpAndBadOptions) {
  CmdRun help = Cmd({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--serial", "--tcp", "--esc8832", "--address", "--identify", "--verbose"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(Cmd({"Program No"}).status, 2);
  EXPECT_EQ(Cmd({"-t", "127.0.0.1", "-s", "/dev/null", "x"}).status, 2);
  CmdRun bad = Cmd({"-s", "/dev/null", "-a", "200", "x"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("0..127"), std::string::npos);
}

TEST(TavoxCmd, SendsEachCommandAndPrintsItsValue) {
  LoopbackPeer peer;
  std::string block = BinaryBlock(5, "\x01\xff");
  peer.Serve({"set mode remote ok\r\n", WithChecksum("no 12.5") + "\r\n", block});
  CmdRun run = Cmd({"--tcp", Tcp(peer), "Set Mode Remote", "NO", "Get File"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ok\n12.5\n05 05 00 01 FF\n");
  EXPECT_EQ(peer.Raw(), "Set Mode Remote\rNO\rGet File\r");
}

TEST(TavoxCmd, FailedExchangeStopsWithItsMessage) {
  LoopbackPeer peer;
  const char* bad = "no 12.5\nsum 0000\r\n";
  peer.Serve({"no 1\r\n", bad, bad, bad, bad});
  CmdRun run = Cmd({"-t", Tcp(peer), "NO", "NO", "NO"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "1\n");
  EXPECT_NE(run.err.find("error: Checksum error sending \"NO\"; tried 4 times without success"), std::string::npos)
      << run.err;
}

TEST(TavoxCmd, IdentifiesOverTcpWithTrace) {
  LoopbackPeer peer;
  peer.Serve({"program no processor 42HL010203P clink 17C 040506L\r\n"});
  CmdRun run = Cmd({"-t", Tcp(peer), "-v", "--identify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("inst_name: 42C-HL\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("program_version: 01 02 03\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("clink_code:  17C 040506L\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("debug: SendCommand(\"Program No\")"), std::string::npos) << run.err;
}

TEST(TavoxCmd, SerialLineWithAddress) {
  PtyLine line(8);
  line.Serve({"program no processor 42 F x clink 17 v2\r", "no 3*\r"});
  CmdRun run = Cmd({"-s", line.slave_path, "-a", "5", "--identify", "NO"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("inst_name: 42C-FG/5\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n3*\n"), std::string::npos) << run.out;
  EXPECT_EQ(line.peer.Raw(), "\x85Program No\r\n\x85NO\r\n");
}

TEST(TavoxCmd, UnidentifiedInstrumentFails) {
  LoopbackPeer peer;
  peer.Serve({"program no ???\r\n"});
  CmdRun run = Cmd({"-t", Tcp(peer), "-i"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("inst_name: Unidentified"), std::string::npos);
}

TEST(TavoxCmd, ThroughTheLogger) {
  LoopbackPeer logger;
  logger.Serve({"no 7\r"});
  // The logger's port is fixed; the test's logger listens elsewhere, so only bad addresses are tried here.
  CmdRun run = Cmd({"-e", "not a host!", "NO"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ESC8832: invalid IP address not a host!"), std::string::npos) << run.err;
}

// Through the logger a binary reply prints the same block as on the other links: its length
// field counts the payload and the logger's checksum, not the header.
TEST(TavoxCmd, BinaryReplyThroughTheLoggerPrintsTheWholeBlock) {
  LoopbackPeer logger;
  const std::string block("\x05\x04\x00\x01\xff", 5);
  logger.Serve({block + Sum16(block)});
  CmdRun run = Cmd({"-e", "127.0.0.1:" + std::to_string(logger.port()), "-a", "5", "Send File"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "05 04 00 01 FF\n");
  EXPECT_EQ(logger.Raw(), "\x85Send File\r");
}

// An instrument that hangs up instead of answering is named, without -v.
TEST(TavoxCmd, InstrumentClosingItsConnectionIsSaid) {
  LoopbackPeer peer;
  peer.Serve({});
  std::thread hangup([&] {
    for (int i = 0; i < 500 && peer.Commands().empty(); i++) usleep(10000);
    peer.Hangup();
  });
  CmdRun run = Cmd({"-t", Tcp(peer), "Program No"});
  hangup.join();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("TCPIP: the instrument at 127.0.0.1 closed the connection."), std::string::npos) << run.err;
}

TEST(TavoxCmd, PortOutsideTheRangeIsRefusedNotWrapped) {
  CmdRun run = Cmd({"-t", "127.0.0.1:99999", "NO"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("TCPIP: invalid port in 127.0.0.1:99999"), std::string::npos) << run.err;
}

// A data logger with one record a minute up to 11:59 on 15 March 2026; record r (0 the
// newest) is taken r minutes before that. Its flags, NO and NO2 follow from r.
struct LoggerRecord {
  int minute;  // of the hour 11:00
  unsigned flags;
  float no;
  int no2;
};
LoggerRecord RecordAt(int r) { return {59 - r, r == 5 ? 9u : 0u, 0.5f * static_cast<float>(r), 100 + r}; }

const char kLongLayout[] = "lrec layout\n%s %s %lx %f %d\nt D L f n\nFlags NO NO_2\r\n";

// The ASCII reply to "LR12 k n": records k, k - 1, ... k - n + 1, oldest first.
// `date` is the records' date: "03-15-26", or without its year "03-15".
std::string AsciiRecords(int k, int n, const char* date = "03-15-26") {
  std::string reply = "lr12 " + std::to_string(k) + " " + std::to_string(n);
  for (int r = k; r > k - n; r--) {
    LoggerRecord rec = RecordAt(r);
    char line[80];
    snprintf(line, sizeof line, "\n11:%02d %s %x %g %d", rec.minute, date, rec.flags, static_cast<double>(rec.no),
             rec.no2);
    reply += line;
  }
  return reply + "\r\n";
}

// The same records as one binary block of the layout "t D L f n" (or, out of order, newest first).
std::string BinaryRecords(int k, int n, bool newest_first = false) {
  std::string payload;
  for (int i = 0; i < n; i++) {
    LoggerRecord rec = RecordAt(newest_first ? k - n + 1 + i : k - i);
    payload += static_cast<char>(11);
    payload += static_cast<char>(rec.minute);
    payload += std::string("\x03\x0F\x4C", 3);  // 03-15, 1950 + 76
    for (int b = 0; b < 4; b++) payload += static_cast<char>(rec.flags >> (8 * b) & 0xFF);
    char f[4];
    memcpy(f, &rec.no, 4);
    payload.append(f, 4);
    payload += static_cast<char>(rec.no2 & 0xFF);
    payload += static_cast<char>(rec.no2 >> 8 & 0xFF);
  }
  return BinaryBlock(1, payload);
}

const char kTitleLine[] = "Time   Date    Flags       NO     NO 2\n";
// The printed line of record r.
std::string Row(int r) {
  const char* flags = r == 5 ? "LH------" : "--------";
  LoggerRecord rec = RecordAt(r);
  char line[80];
  snprintf(line, sizeof line, "11:%02d  03-15-26 %s %8g %8d\n", rec.minute, flags, static_cast<double>(rec.no), rec.no2);
  return line;
}
std::string Rows(int from, int to) {
  std::string rows;
  for (int r = from; r >= to; r--) rows += Row(r);
  return rows;
}

TEST(TavoxCmdRecords, DownloadsInOverlappingChunksOfTen) {
  LoopbackPeer peer;
  // Records 20 .. 0: requests for 20..11, 11..2 and 2..0; records that carry their year need
  // no "Date".
  peer.Serve({kLongLayout, AsciiRecords(20, 10), AsciiRecords(11, 10), AsciiRecords(2, 3)});
  CmdRun run = Cmd({"-t", Tcp(peer), "--records", "lrec", "20", "40"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kTitleLine + Rows(20, 0));
  EXPECT_EQ(peer.Commands(),
            (std::vector<std::string>{"LRec Layout\r", "LR12 20 10\r", "LR12 11 10\r", "LR12 2 3\r"}));

  // Without their year the records take the instrument's, asked once for the whole download.
  LoopbackPeer yearless;
  yearless.Serve({kLongLayout, AsciiRecords(20, 10, "03-15"), "date 03-15-26\r\n", AsciiRecords(11, 10, "03-15"),
                  AsciiRecords(2, 3, "03-15")});
  run = Cmd({"-t", Tcp(yearless), "--records", "lrec", "20", "40"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(yearless.Commands(), (std::vector<std::string>{"LRec Layout\r", "LR12 20 10\r", "Date\r",
                                                           "LR12 11 10\r", "LR12 2 3\r"}));
}

TEST(TavoxCmdRecords, BinaryRepliesAndTheShortStore) {
  LoopbackPeer peer;
  std::string layout = kLongLayout;
  layout.replace(0, 4, "srec");
  // Record 0 alone is one request for one record; the rest overlap as with long records. The
  // second block comes newest first: the rows are sorted by time all the same.
  peer.Serve({layout, BinaryRecords(12, 10), BinaryRecords(3, 4, true)});
  CmdRun run = Cmd({"--records=srec", "12", "13", "-t", Tcp(peer)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kTitleLine + Rows(12, 0));
  EXPECT_EQ(peer.Commands(), (std::vector<std::string>{"SRec Layout\r", "SR12 12 10\r", "SR12 3 4\r"}));

  LoopbackPeer single;
  single.Serve({layout, BinaryRecords(0, 1)});
  run = Cmd({"-t", Tcp(single), "-r", "srec", "0", "5"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kTitleLine + Row(0));
  EXPECT_EQ(single.Commands(), (std::vector<std::string>{"SRec Layout\r", "SR12 0 1\r"}));
}

TEST(TavoxCmdRecords, FailuresKeepWhatArrived) {
  // The instrument refuses the second chunk: the first one is still printed.
  LoopbackPeer peer;
  peer.Serve({kLongLayout, BinaryRecords(15, 10), "lr12 6 7 bad cmd\r\n"});
  CmdRun run = Cmd({"-t", Tcp(peer), "--records", "lrec", "15", "16"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kTitleLine + Rows(15, 6));
  EXPECT_NE(run.err.find("Aborting S/LREC transactions due to error in communications."), std::string::npos)
      << run.err;

  // An instrument without layouts says so and gets no record requests.
  LoopbackPeer older;
  older.Serve({"lrec layout bad cmd\r\n"});
  run = Cmd({"-t", Tcp(older), "--records", "lrec", "3", "4"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("No answer to \"LRec Layout\""), std::string::npos) << run.err;
  EXPECT_EQ(older.Commands(), std::vector<std::string>{"LRec Layout\r"});
}

// Instrument text reaches the terminal without control bytes: the subscript bytes of the titles
// as the characters they stand for, anything else escaped.
TEST(TavoxCmdRecords, ControlBytesAreShownSafely) {
  LoopbackPeer peer;
  peer.Serve({"lrec layout\n%s %s %f %f\nt D f f\nNO\x02 T\x05\r\n", "lr12 0 1\n11:59 \x1b]0;x\a 1 2\r\n",
              "date 03-15-26\r\n"});
  CmdRun run = Cmd({"-t", Tcp(peer), "-r", "lrec", "0", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Time   Date    Flags      NO2       Tt\n"
            "11:59  \\x1B]0;x\\x07 --------        1        2\n");
}

TEST(TavoxCmdRecords, BadArgumentsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-t", "127.0.0.1", "--records", "frec", "1", "2"}, "lrec or srec, not \"frec\""},
      {{"-t", "127.0.0.1", "--records", "lrec", "-1", "2"}, "first record number must be"},
      {{"-t", "127.0.0.1", "--records", "lrec", "5", "0"}, "record count must be"},
      {{"-t", "127.0.0.1", "--records", "lrec", "5"}, "--records needs"},
      {{"-t", "127.0.0.1", "-r", "lrec", "5", "1", "-r", "srec", "1", "1"}, "once"},
  };
  for (const Case& c : cases) {
    CmdRun run = Cmd(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  CmdRun help = Cmd({"--help"});
  EXPECT_NE(help.out.find("--records lrec|srec START COUNT"), std::string::npos);
}
}  // namespace
