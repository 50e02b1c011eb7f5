// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's command line, its process life, its transfer ports and its screen packing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "links/serial.h"
#include "links/xmodem.h"
#include "sim_harness.h"
#include "sim_options.h"
#include "sim_screen.h"

namespace {

// Tests the simulator as its users meet it: the parsing of its command line, the packing of its
// screens, the real binary run as a child process, and the transfers and frame log of a simulator
// inside the test. Parse builds the null-ended argv that ParseOptions takes, with the program name
// put first. The transfer tests drive one instrument through SimTarget and open a raw socket
// beside it, at the instrument's port plus 8 for a restore and plus 9 for firmware, or send the
// firmware over the serial line.
int Parse(std::vector<std::string> args, sim::Options* options, std::string* error) {
  args.insert(args.begin(), "tavox-sim");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return sim::ParseOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(SimOptions, AcceptsEveryLinkAndRefusesWhatItCannotRun) {
  sim::Options o;
  std::string error;
  ASSERT_EQ(Parse({"--serial", "nox:5,co-older:7,o3-family-ps:9", "--tcp", "127.0.0.1:0=co-family", "--logger",
                   "0=nox:1,so2-older-tl:2", "--fault", "co:7:delay=300", "--log", "f.log", "--checksums"},
                  &o, &error),
            0)
      << error;
  // One --serial is one line however many instruments its comma list names, so there is one entry
  // with three choices.
  ASSERT_EQ(o.serial.size(), 1u);
  EXPECT_EQ(o.serial[0].choices.size(), 3u);
  EXPECT_EQ(o.serial[0].choices[2].variant, InstVariant::kPrimaryStandard);
  EXPECT_EQ(o.serial[0].choices[1].generation, sim::Generation::kOlder);
  EXPECT_EQ(o.tcp.at(0).choices.at(0).generation, sim::Generation::kFamily);
  EXPECT_EQ(o.logger.at(0).choices.at(1).address, 2);
  // The target may hold a colon itself: "co:7:delay=300" gives the target "co:7" and the value
  // 300.
  EXPECT_EQ(o.faults.at(0).target, "co:7");
  EXPECT_EQ(o.faults.at(0).value, 300);
  EXPECT_TRUE(o.checksums);

  // Each row breaks one rule. The message only has to contain `says`, so the words around it may
  // change.
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{}, "nothing to simulate"},
      {{"--serial", "xyz:5"}, "unknown instrument type \"xyz\""},
      {{"--serial", "nox:200"}, "the address must be 1..127"},
      {{"--serial", "co-ps"}, "not built in the ps variant"},
      {{"--tcp", "co"}, "write [HOST:]PORT=INSTRUMENT"},
      {{"--tcp", "70000=co"}, "the port must be 0..65535"},
      {{"--tcp", "0=co,nox"}, "one instrument per TCP/IP port"},
      {{"--serial", "co", "--fault", "co:explode"}, "unknown fault \"explode\""},
      {{"--serial", "co", "extra"}, "unexpected argument"},
  };
  for (const Bad& b : bad) {
    // Fresh options for each row, so that nothing parsed from one refused line reaches the next.
    sim::Options options;
    std::string says;
    EXPECT_EQ(Parse(b.args, &options, &says), -1);
    EXPECT_NE(says.find(b.says), std::string::npos) << says;
  }
  sim::Options help;
  // --help has a result of its own, 1, beside 0 for a usable command line and -1 for a refused
  // one.
  EXPECT_EQ(Parse({"--help"}, &help, &error), 1);
}

TEST(SimOptions, SharedLinesNeedAddressesAndFaultsNeedATarget) {
  sim::Simulator s;
  std::string error;
  sim::Options o;
  // The line parses, since an instrument may go without an address; that two of them share a line
  // is refused only in Apply.
  ASSERT_EQ(Parse({"--serial", "co,nox"}, &o, &error), 0);
  EXPECT_EQ(sim::Apply(o, s, &error), -1);
  EXPECT_NE(error.find("needs an address"), std::string::npos) << error;
  sim::Simulator s2;
  sim::Options o2;
  // The fault is well formed, but the only instrument is a co, so Apply finds nothing for "nox" to
  // match.
  ASSERT_EQ(Parse({"--tcp", "0=co", "--fault", "nox:silent"}, &o2, &error), 0);
  EXPECT_EQ(sim::Apply(o2, s2, &error), -1);
  EXPECT_NE(error.find("no instrument matches"), std::string::npos) << error;
}

TEST(SimScreen, PacksRunsOfZeroAndFfOnly) {
  std::string screen(256, '\0');
  screen += '\x1B';
  screen += '\xFF';
  // A run becomes its byte and its length less one: 256 zeros give 00 FF and the single FF gives
  // FF 00, while 1B stands as it is. The length 5 is passed because the expected text holds zero
  // bytes.
  EXPECT_EQ(sim::PackScreen(screen), std::string("\0\xFF\x1B\xFF\0", 5));
  const std::string white(19200, '\xFF');
  // A pair covers at most 256 bytes, and 19200 / 256 = 75 pairs, which is 150 bytes.
  EXPECT_EQ(sim::PackScreen(white).size(), 150u);  // 75 pairs FF FF
  const std::string drawn = sim::RenderScreen("CO", {"MAIN MENU", "> RANGE"}, 1);
  ASSERT_EQ(drawn.size(), 19200u);
  EXPECT_EQ(sim::UnpackScreen(sim::PackScreen(drawn)), drawn);
}

// The running program: one JSON line when ready, then a clean end on SIGTERM.
TEST(SimProcess, PrintsWhereItListensAndStopsOnSigterm) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // Taken before the fork, because getpid() in the child would give the child's own number.
  const pid_t parent = getpid();
  ChildGuard sim(fork());
  const pid_t pid = sim.pid();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    EndWithParent(parent);
    dup2(out[1], 1);
    close(out[0]);
    execl(TAVOX_SIM_BINARY, "tavox-sim", "--tcp", "127.0.0.1:0=nox-family", "--serial", "co:3", nullptr);
    // Reached only when execl fails. _exit ends the child without running the exit handlers it
    // inherited from the test program.
    _exit(127);
  }
  // The parent must drop its write end, or the pipe would show no end of file if the simulator
  // died early.
  close(out[1]);
  // Read byte by byte up to the newline, with at most 5 seconds for each wait, so a simulator that
  // prints nothing cannot hang the test.
  std::string line;
  char c;
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1) line += c;
  ASSERT_NE(line.find("\"event\":\"ready\""), std::string::npos) << line;
  // The opening quote keeps this from matching inside "firmware_port". The port asked for was 0,
  // so the number the system picked is known only from this line.
  size_t at = line.find("\"port\":");
  ASSERT_NE(at, std::string::npos);
  // The key with its quotes and colon is 7 characters long, and atoi stops at the first character
  // that is no digit.
  const int port = atoi(line.c_str() + at + 7);
  EXPECT_NE(line.find("\"firmware_port\":" + std::to_string(port + 9)), std::string::npos) << line;
  EXPECT_NE(line.find("\"path\":\"/dev/pts/"), std::string::npos) << line;

  {
    ResetGlobals();
    prefs.tcpip_enable = 1;
    // Lives in a block of its own, so the client is closed and gone before the simulator is told
    // to stop.
    vekInst inst;
    inst.pause_ms = 5;
    inst.tcp->pause_ms = 5;
    inst.address = -1;
    ASSERT_EQ(inst.tcp->SetAddress("127.0.0.1", static_cast<uint16_t>(port)), 0);
    ASSERT_EQ(inst.tcp->Connect(), 0);
    ASSERT_EQ(inst.SendCommand("Program No"), 0);
    ASSERT_EQ(inst.ReadResponse(true, true, true), 0);
    EXPECT_EQ(inst.ParseProgramNo(inst.ResponseValue(true)), 0);
    EXPECT_EQ(inst.inst_name, "64v");
    inst.tcp->CloseInst();
    ResetGlobals();
  }
  const auto start = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(sim.Wait(&status), pid);
  // A process killed by the signal would fail WIFEXITED; the simulator has to catch SIGTERM and
  // exit with 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  close(out[0]);
}

// Opens a plain TCP connection to a loopback port. Gives the descriptor, which the caller must
// close, or -1.
int ConnectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One file of a backup: the name ended by a zero byte, the length in four bytes with the lowest
// first, then the content. For "x" the length bytes are 01 00 00 00.
std::string BackupEntry(const std::string& name, const std::string& content) {
  std::string e = name + std::string(1, '\0');
  for (int i = 0; i < 4; i++) e += static_cast<char>(content.size() >> (8 * i) & 0xFF);
  return e + content;
}

TEST(SimFamily, BacksUpFileByFileAndTakesARestoreOnTheConfigurationPort) {
  SimTarget t(Via::kTcp, "co-family");
  ASSERT_EQ(t.Send("Send Dirlist"), 0);
  const std::string list = t.Value();
  EXPECT_NE(list.find("calib.cfg"), std::string::npos) << list;
  ASSERT_EQ(t.Send("Send File calib.cfg"), 0);
  ASSERT_FALSE(t.inst->IsAsciiResponse(true));
  // A binary reply has three bytes before its content, the first of them 5 here, so the file
  // starts at offset 3.
  EXPECT_EQ(t.inst->ResponseBuffer(true)[0], 5);
  const std::string calib(t.inst->ResponseBuffer(true) + 3, static_cast<size_t>(t.inst->ResponseLength(true) - 3));
  EXPECT_EQ(calib, t.instrument->Files().at("calib.cfg"));

  ASSERT_EQ(t.Send("Set Restore Config Ethernet"), 0);
  const std::string backup = BackupEntry("calib.cfg", "coef 1.111\n") + BackupEntry("extra.cfg", "x");
  int fd = ConnectTo(static_cast<uint16_t>(t.tcp_port + 8));
  ASSERT_GE(fd, 0);
  // The length of all entries together goes first, in the same low-byte-first order as the length
  // in each entry.
  std::string frame;
  for (int i = 0; i < 4; i++) frame += static_cast<char>(backup.size() >> (8 * i) & 0xFF);
  frame += backup;
  ASSERT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  unsigned char ack[4] = {};
  pollfd p{fd, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, 3000), 0);
  ASSERT_EQ(read(fd, ack, 4), 4);
  // The acknowledgement is the number of bytes taken, which must equal the length sent, without
  // its own four bytes.
  EXPECT_EQ(ack[0] | ack[1] << 8 | ack[2] << 16 | ack[3] << 24, static_cast<int>(backup.size()));
  close(fd);
  // Checked without waiting, so the files must be in place by the time the acknowledgement is
  // sent. One entry replaces a file and the other adds one.
  EXPECT_EQ(t.instrument->Files().at("calib.cfg"), "coef 1.111\n");
  EXPECT_EQ(t.instrument->Files().at("extra.cfg"), "x");
  // What the layout describes may have changed: the next reply says so.
  ASSERT_EQ(t.Send("Date"), 0);
  EXPECT_TRUE(t.inst->stale_layout);
}

TEST(SimFamily, KeepsTheFirmwareImageFromTheFirmwarePort) {
  SimTarget t(Via::kTcp, "o3-family");
  std::string image(10000, 'i');
  // The header is 28 bytes: 13 of text, 7 zeros, the image size with the highest byte first
  // (0x2710 = 10000) and 4 zeros.
  std::string frame = std::string("Program Flash") + std::string(7, '\0');
  frame += static_cast<char>(0), frame += static_cast<char>(0), frame += static_cast<char>(0x27), frame += static_cast<char>(0x10);
  frame += std::string(4, '\0');
  // The image is filled up with zeros to 3 * 4096 = 12288 bytes, 2288 more than its size.
  frame += image + std::string(3 * 4096 - image.size(), '\0');
  int fd = ConnectTo(static_cast<uint16_t>(t.tcp_port + 9));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  close(fd);
  sim::Received got;
  // This test reads no acknowledgement, so it polls. The predicate stores each snapshot in got,
  // and the last one is checked below.
  EXPECT_TRUE(WaitUntil([&] { return !(got = t.instrument->GetReceived()).firmware.empty(); }));
  EXPECT_TRUE(got.firmware_ok);
  EXPECT_EQ(got.firmware_size, 10000u);
  // Equal only if the padding was cut off by the size in the header.
  EXPECT_EQ(got.firmware, image);
}

// The serial firmware transfer as the program runs it: command, two ACKs, header, XMODEM-1K.
TEST(SimSerial, TakesFirmwareByXmodemAfterTheAckHandshake) {
  SimTarget t(Via::kSerial, "co:2");
  const std::string image_path = t.dir.File("image.bin");
  std::string image(3000, '\0');
  // 7 is odd, so i * 7 runs through all 256 byte values, the protocol's own control bytes among
  // them.
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<char>(i * 7);
  t.dir.Write("image.bin", image);

  vekPort& port = *t.port;
  // 0x82 is the address byte, 0x80 | 2, for the instrument "co:2".
  ASSERT_GT(port.PutString("\x82set program firmware serial\r"), 0);
  char reply[130] = "";
  ASSERT_GT(port.GetString(reply, 128, '\r', 1000), 10);
  EXPECT_STREQ(reply, "set program firmware serial ok\r");
  port.FlushRx();
  uint8_t byte = 0;
  // The instrument sends the first ACK (6), the test answers with its own, and a second one must
  // come before the header may go out.
  ASSERT_EQ(port.ReadRequiredLength(&byte, 1, 10000), 1);
  EXPECT_EQ(byte, 6);
  ASSERT_EQ(port.PutChar(6), 0);
  ASSERT_EQ(port.ReadRequiredLength(&byte, 1, 10000), 1);
  EXPECT_EQ(byte, 6);
  uint8_t header[28] = {};
  memcpy(header, "Program Flash", 13);
  header[22] = 0x0B, header[23] = 0xB8;  // 3000
  // The CRC covers the first 26 bytes and follows them with its high byte first, unlike the frame
  // on the firmware port, which has zeros there.
  uint16_t crc = Crc16Xmodem(header, 26);
  header[26] = static_cast<uint8_t>(crc >> 8), header[27] = static_cast<uint8_t>(crc);
  ASSERT_EQ(port.WriteBytes(header, 28), 28);
  Xmodem1K sender(*port.Link());
  EXPECT_EQ(sender.Send(image_path), 0);
  sim::Received got;
  EXPECT_TRUE(WaitUntil([&] { return !(got = t.instrument->GetReceived()).firmware.empty(); }));
  EXPECT_TRUE(got.firmware_ok);
  // XMODEM sends whole blocks, so 3000 bytes arrive with padding; equality shows that it was cut.
  EXPECT_EQ(got.firmware, image);
}

TEST(SimFrameLog, RecordsEveryFrameBothWays) {
  SimTarget t(Via::kTcp, "co");
  ASSERT_TRUE(t.simulator.log().Open(t.dir.File("frames.log")));
  ASSERT_EQ(t.Send("Date"), 0);
  const std::string log = t.dir.Read("frames.log");
  // Five bytes are "Date" and its carriage return, which the log writes out as the text \x0D.
  EXPECT_NE(log.find("<< 5 Date\\x0D"), std::string::npos) << log;
  EXPECT_NE(log.find(">> "), std::string::npos) << log;
  EXPECT_NE(log.find("date "), std::string::npos) << log;
}

}  // namespace
