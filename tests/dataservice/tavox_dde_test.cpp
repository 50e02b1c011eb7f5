// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-dde as a user runs it: its command line, its exit status, its output on a pipe and on a
// terminal, and its end when Tavox ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bus_fixture.h"
#include "dde/dde_output.h"

// Runs the tavox-dde program as a child process against the data service held in this process, and
// judges it by its exit status and output streams. The statuses checked are 0 for success, 1 for a
// refusal by the service, 2 for a wrong command line and 3 when Tavox is gone or goes. Waiting is
// done through QTest::qWaitFor, so that the events of this process are still handled while a child
// waits for its answer.
extern char** environ;

namespace {
// tavox-dde with its output on a pseudo-terminal, as in a terminal window.
ClientRun RunOnTerminal(std::vector<std::string> args) {
  ClientRun run;
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  args.insert(args.begin(), TAVOX_DDE);
  // The pointers lead into the strings of `args`, which must stay unchanged until the spawn is
  // done.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output becomes the terminal; standard input and standard error stay those of the
  // test.
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t pid;
  const int spawned = posix_spawn(&pid, TAVOX_DDE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  // Without O_NONBLOCK a read with no output waiting would block the test, and the service could
  // not answer the child.
  fcntl(master, F_SETFL, O_NONBLOCK);
  int status = 0;
  bool ended = spawned != 0;
  (void)QTest::qWaitFor(
      [&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(master, buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
        // Once the child is reaped, or was never spawned, `ended` keeps waitpid from being called
        // with a pid that is no longer valid.
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended && n <= 0;
      },
      15000);
  if (spawned == 0 && !ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  // A failed spawn or a death by signal leaves `run.exit` at its initial value.
  if (spawned == 0 && WIFEXITED(status)) run.exit = WEXITSTATUS(status);
  return run;
}

// "\r\n" becomes one "\n" before anything is escaped, so on one line it shows as a single \x0A. A
// terminal keeps tabs and line ends but gets every other control character as text, including
// U+009B, which terminals can take as the start of a sequence.
TEST(TavoxDdeOutput, ControlCharactersOnATerminal) {
  struct Case {
    QString text;
    bool terminal, one_line;
    std::string shown;
  } cases[] = {
      {"a\tb\r\nc\r\n", false, false, "a\tb\nc\n"},
      {"a\tb\r\nc\r\n", true, false, "a\tb\nc\n"},
      {"a\r\nb", false, true, "a\\x0Ab"},
      {"a\rb\n", true, true, "a\\x0Db\\x0A"},
      {"\x1B[2J\x07\x7F", true, false, "\\x1B[2J\\x07\\x7F"},
      {"\x1B[2J\x07", false, false, "\x1B[2J\x07"},
      {QString(QChar(0x9B)) + "31m", true, false, "\\u009B31m"},
      {QString::fromUtf8("°C € NO₂"), true, true, "°C € NO₂"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.text, c.terminal, c.one_line), c.shown) << c.text.toStdString();
}

TEST_F(BusService, TavoxDdeCommandLine) {
  ClientRun help = RunClient(TAVOX_DDE, {"--help"});
  EXPECT_EQ(help.exit, 0);
  for (const char* part : {"topics", "request TOPIC ITEM", "advise TOPIC ITEM", "ISO 8601", "Exit status"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  struct Case {
    QStringList args;
    const char* why;
  } cases[] = {
      {{}, "Usage: tavox-dde"},
      {{"request", "64C"}, "request needs a TOPIC and an ITEM"},
      {{"advise", "64C", "ERec", "more"}, "advise needs a TOPIC and an ITEM"},
      {{"topics", "System"}, "topics takes no arguments"},
      {{"poke", "64C", "x"}, "no command \"poke\""},
  };
  for (const Case& c : cases) {
    ClientRun run = RunClient(TAVOX_DDE, c.args);
    EXPECT_EQ(run.exit, 2) << c.why;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
  }
}

TEST_F(BusService, TavoxDdeSaysNoWithStatusOne) {
  AddInstrument("64C");
  struct Case {
    QStringList args;
    const char* why;
  } cases[] = {
      {{"request", "65C", "Status"}, "No topic \"65C\""},
      {{"request", "64C", "Nothing"}, "No data for the item \"Nothing\" of the topic \"64C\""},
      {{"advise", "64C", "LRec"}, "the topic \"64C\" does not advise the item \"LRec\""},
      {{"advise", "System", "Topics"}, "does not advise"},
  };
  for (const Case& c : cases) {
    ClientRun run = RunClient(TAVOX_DDE, c.args);
    EXPECT_EQ(run.exit, 1) << c.why;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    // A refusal goes to standard error alone, so a program reading the pipe gets no false data.
    EXPECT_TRUE(run.out.empty());
  }
  // A refused client must also leave no conversation open; the count is polled because it may drop
  // a little after the process ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Conversations() == 0; }, 5000));
}

TEST_F(BusService, TavoxDdeEscapesControlBytesOnlyOnATerminal) {
  AddInstrument("64C");
  texts.values = "\x1B[31mred\x07\tok";
  ClientRun piped = RunClient(TAVOX_DDE, {"request", "64C", "ERec"});
  EXPECT_EQ(piped.exit, 0);
  EXPECT_EQ(piped.out, "\x1B[31mred\x07\tok\n");
  ClientRun shown = RunOnTerminal({"request", "64C", "ERec"});
  EXPECT_EQ(shown.exit, 0);
  EXPECT_EQ(shown.out, "\\x1B[31mred\\x07\tok\r\n");  // the terminal writes its own line end
}

TEST_F(BusService, TavoxDdeEndsWhenTavoxEnds) {
  AddInstrument("64C");
  QProcess follower;
  EndWithTest(follower);
  follower.start(TAVOX_DDE, {"advise", "64C", "ERec"});
  // The advise loop must exist before the service stops, or the client would meet the other case,
  // tested below, of finding no Tavox at all.
  ASSERT_TRUE(QTest::qWaitFor([&] { return inst->erec_advise == 1; }, 5000));
  inst.reset();
  TDDEServer::Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return follower.state() == QProcess::NotRunning; }, 5000));
  EXPECT_EQ(follower.exitCode(), 3);
  EXPECT_NE(follower.readAllStandardError().indexOf("Tavox has ended its data service"), -1);

  ClientRun run = RunClient(TAVOX_DDE, {"topics"});
  EXPECT_EQ(run.exit, 3);
  EXPECT_NE(run.err.find("Tavox is not running"), std::string::npos) << run.err;
}
}  // namespace
