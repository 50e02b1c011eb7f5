// tavox-cmd run as a user runs it, against scripted instruments on loopback and a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "inst_peers.h"

extern char** environ;

namespace {
struct CmdRun {
  int status = -1;
  std::string out, err;
};

CmdRun Cmd(std::vector<std::string> args) {
  args.insert(args.begin(), TAVOX_CMD);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  CmdRun run;
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  pid_t pid;
  int spawned = posix_spawn(&pid, TAVOX_CMD, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open_pipes = 2;
  while (spawned == 0 && open_pipes > 0 && poll(fds, 2, 20000) > 0) {
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        open_pipes--;
      }
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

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
}  // namespace
