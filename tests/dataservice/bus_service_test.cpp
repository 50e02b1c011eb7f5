// SPDX-License-Identifier: GPL-3.0-or-later
// The data service on a private session bus, called by gdbus, by tavox-dde and by connections
// of the test's own: conversations, refusals, items, advise loops and clients that leave.
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QFile>
#include <QRegularExpression>

#include "bus_fixture.h"

namespace {
// Exercises the data service from outside, through gdbus, tavox-dde, a Python script and BusClient
// connections. A client connects to a topic, gets a conversation number, and uses that number to
// request items or start advise loops. The number works only for the connection that opened it and
// ends with Disconnect or when that connection leaves the bus. The clients need the test's thread
// to keep serving, so waits go through qWaitFor, which runs the event loop.
TEST_F(BusService, GdbusConnectsToSystemAndToAnInstrumentTopic) {
  AddInstrument("64C-HL/5");
  // gdbus prints the reply as a tuple with one element, such as "(uint64 7,)", hence the comma
  // before the bracket.
  const QRegularExpression conversation(R"(^\(uint64 (\d+),\)\s*$)");
  // The lower-case spellings must connect too: topic names are matched without regard to case,
  // unlike the service name, where "vek" is refused.
  for (const char* topic : {"System", "64C-HL/5", "system", "64c-hl/5"}) {
    ClientRun run = RunClient("gdbus", GdbusCall("Connect", {"VEK", topic}));
    EXPECT_EQ(run.exit, 0) << topic << run.err;
    EXPECT_TRUE(conversation.match(QString::fromStdString(run.out)).hasMatch()) << run.out;
  }
  // Each gdbus call is a client of its own: its conversation ended with it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Conversations() == 0; }, 5000));
}

TEST_F(BusService, ConnectsAreRefusedForAnotherServiceOrAnUnknownTopic) {
  AddInstrument("64C");
  struct Case {
    const char *service, *topic, *why;
  } cases[] = {
      {"vek", "System", "The service is \"VEK\", not \"vek\""},
      {"TAVOX", "System", "The service is \"VEK\", not \"TAVOX\""},
      {"VEK", "65C", "No topic \"65C\""},
      {"VEK", "", "No topic \"\""},
  };
  for (const Case& c : cases) {
    ClientRun run = RunClient("gdbus", GdbusCall("Connect", {c.service, c.topic}));
    EXPECT_NE(run.exit, 0) << c.service << c.topic;
    EXPECT_NE(run.err.find("org.tavox.DDE.Error.Refused"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
  }
  // A refused Connect must leave nothing behind, or failed attempts would pile up as conversations
  // nobody can end.
  EXPECT_EQ(Conversations(), 0u);
}

TEST_F(BusService, GdbusSeesTheInterface) {
  ClientRun run = RunClient("gdbus", {"introspect", "--session", "--dest", dde_bus::kBusName, "--object-path",
                                      dde_bus::kObjectPath});
  ASSERT_EQ(run.exit, 0) << run.err;
  for (const char* part : {"interface org.tavox.DDE", "Connect(in  s service,", "in  s topic,", "out t ",
                           "Request(in  t conversation,", "StartAdvise(in  t conversation,", "out b ",
                           "StopAdvise(in  t conversation,", "Disconnect(in  t conversation);",
                           "Advise(t conversation,", "s text);"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
  // Nothing that changes an instrument is offered.
  for (const char* absent : {"Poke", "Execute"}) EXPECT_EQ(run.out.find(absent), std::string::npos) << absent;
}

TEST_F(BusService, TopicsItemsAndRecordRows) {
  AddInstrument("64C");
  BusClient client("topics-client");
  const qulonglong system = client.Connect("System");
  ASSERT_NE(system, 0u);
  EXPECT_EQ(client.Request(system, "topics"), "System\t64C");
  EXPECT_EQ(client.Request(system, "Status"), "Ready");

  const qulonglong topic = client.Connect("64c");
  ASSERT_NE(topic, 0u);
  EXPECT_NE(topic, system);
  // The expected text comes from the instrument's own formatter, so the test follows its layout.
  // The pair (2,4) means four rows from row 2, not rows 2 to 4, which would be three; the line
  // count below confirms it.
  const std::string rows = inst->FormatRec(inst->lrec, 2, 4, false, "\t", "\r\n");
  // The item is spelled with a leading space and a space before the bracket, and must still be
  // understood.
  EXPECT_EQ(client.Request(topic, " lrec (2,4)").toStdString(), rows);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 4);
  EXPECT_EQ(client.Request(topic, "ERec"), "1.5\t2.5");
  // Font bytes go out as the letters they stand for, Windows-1252 as Unicode.
  texts.names = "NO\x02\tNO\x04\tT\x05\t\xB0" "C\t\x80";
  // The bus sends plain characters: byte 2 arrives as "2" and byte 4 as "x", where DisplayText
  // gives the subscript forms.
  EXPECT_EQ(client.Request(topic, "ERecFields"), QString::fromUtf8("NO2\tNOx\tTt\t°C\t€"));

  QString error;
  client.Request(topic, "ReturnMessage", &error);
  EXPECT_EQ(error, "org.tavox.DDE.Error.NoData");
  // An item name of 70000 characters must end in the same ordinary error as any item without data.
  client.Request(topic, QString(70000, QChar('z')), &error);
  EXPECT_EQ(error, "org.tavox.DDE.Error.NoData");

  // The same through tavox-dde, with line feeds for line ends.
  ClientRun topics = RunClient(TAVOX_DDE, {"topics"});
  EXPECT_EQ(topics.exit, 0) << topics.err;
  EXPECT_EQ(topics.out, "System\n64C\n");
  ClientRun request = RunClient(TAVOX_DDE, {"request", "64C", "lrec(2,4)"});
  EXPECT_EQ(request.exit, 0) << request.err;
  std::string unix_rows = rows;
  // Erases one character at the position of the pair, the carriage return, and so keeps the line
  // feed. The loop ends when no pair is left.
  for (size_t at; (at = unix_rows.find("\r\n")) != std::string::npos;) unix_rows.erase(at, 1);
  EXPECT_EQ(request.out, unix_rows);
  // Row 99 lies past the six records. That is an empty answer and not an error, so the exit code
  // is 0 and only the closing line feed is printed.
  ClientRun none = RunClient(TAVOX_DDE, {"request", "64C", "lrec(99)"});
  EXPECT_EQ(none.exit, 0);
  EXPECT_EQ(none.out, "\n");
}

TEST_F(BusService, AConversationEndsWithDisconnectOrWithItsClient) {
  AddInstrument("64C");
  // gdbus opens a conversation and leaves the bus: nobody can use it after.
  ClientRun run = RunClient("gdbus", GdbusCall("Connect", {"VEK", "System"}));
  ASSERT_EQ(run.exit, 0) << run.err;
  // For "(uint64 7,)" mid(8) drops "(uint64 " and section keeps what stands before the comma, "7".
  // Text that is no number would give 0, which the next check catches.
  const qulonglong gone = QString::fromStdString(run.out).mid(8).section(',', 0, 0).toULongLong();
  ASSERT_NE(gone, 0u);
  BusClient other("other-client");
  QString error;
  other.Request(gone, "Topics", &error);
  EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");

  // Another client's conversation is not for the taking either.
  BusClient owner("owner-client");
  const qulonglong mine = owner.Connect("64C");
  // A foreign conversation gets the same error as one that has ended, so the reply does not tell
  // whether the number is in use.
  other.Request(mine, "Status", &error);
  EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(other.Call("Disconnect", {mine}).type(), QDBusMessage::ErrorMessage);
  // The refused Disconnect from the other client must not have ended the conversation for its
  // owner.
  EXPECT_EQ(owner.Request(mine, "Status"), "Ready");

  // Disconnect ends it.
  EXPECT_EQ(owner.Call("Disconnect", {mine}).type(), QDBusMessage::ReplyMessage);
  owner.Request(mine, "Status", &error);
  EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");

  // A client that leaves the bus loses its conversations and their advise loops.
  const qulonglong a = owner.Connect("64C");
  const qulonglong b = owner.Connect("System");
  // One conversation has a running loop and the other has none, so the departure below has to
  // clear both kinds.
  ASSERT_TRUE(owner.Call("StartAdvise", {a, QString("ERec")}).arguments().value(0).toBool());
  ASSERT_NE(b, 0u);
  EXPECT_EQ(Conversations(), 2u);
  owner.Leave();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Conversations() == 0; }, 5000));
}

TEST_F(BusService, AdviseLoopsStartOnlyOnERec) {
  AddInstrument("64C");
  BusClient client("advise-client");
  const qulonglong topic = client.Connect("64C");
  const qulonglong system = client.Connect("System");
  auto start = [&](qulonglong c, const char* item) {
    return client.Call("StartAdvise", {c, QString(item)}).arguments().value(0).toBool();
  };
  EXPECT_FALSE(start(topic, "SRec"));
  EXPECT_FALSE(start(topic, "LRec"));
  EXPECT_FALSE(start(system, "Topics"));
  // The same conversation was refused for SRec and LRec just before, so it is the item that
  // decides. Its case does not matter.
  EXPECT_TRUE(start(topic, "erec"));
  EXPECT_EQ(inst->erec_advise, 1);
  // A loop started twice is one loop.
  EXPECT_TRUE(start(topic, "ERec"));
  EXPECT_EQ(client.Call("StopAdvise", {topic, QString("ERec")}).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(inst->erec_advise, 1);
  EXPECT_EQ(client.Call("StopAdvise", {topic, QString("ERec")}).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(inst->erec_advise, 1);
}

TEST_F(BusService, WarningsWhenTheNameOrTheBusCannotBeHad) {
  // SetUp has already started a server that holds the bus name. It must let go before another
  // connection can register that name.
  TDDEServer::Stop();
  {
    // The inner block ends this connection, and with it its hold on the name, before the next part
    // begins.
    BusClient squatter("squatter");
    ASSERT_TRUE(squatter.bus().registerService(dde_bus::kBusName));
    TDDEServer::Start();
    ASSERT_EQ(ask.boxes.size(), 1u);
    EXPECT_EQ(ask.boxes[0].text, "DDEML Service registration failed;\nDDE services will not be available.");
    EXPECT_EQ(ask.boxes[0].caption, "VEK Warning");
    TDDEServer::Stop();
  }
  SetDDEMLFactory(BusDDEMLAt("unix:path=/nonexistent/tavox-test-bus"));
  TDDEServer::Start();
  ASSERT_EQ(ask.boxes.size(), 2u);
  // rfind with position 0 tests for a prefix. The reason between the brackets comes from the
  // failed connection and may vary, so only the text around it is compared.
  EXPECT_EQ(ask.boxes[1].text.rfind("DDEML Server initialization failed (", 0), 0u);
  EXPECT_NE(ask.boxes[1].text.find(" );\nDDE services will not be available."), std::string::npos);
  EXPECT_EQ(ask.boxes[1].caption, "VEK Warning");
  EXPECT_FALSE(TDDEServer::Running());
  // The program runs on; its instruments have no topics.
  vekInst lone;
  EXPECT_FALSE(lone.RegisterTopic("64C"));
}
}  // namespace

namespace {
// The Python example of the help page, run as a user would run it.
TEST_F(BusService, ThePythonExampleOfTheHelpPage) {
  AddInstrument("64C-HL/5");
  QFile page(TAVOX_HELP_PAGE);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  const QString begin = "<pre id=\"python-example\">";
  const qsizetype from = html.indexOf(begin);
  ASSERT_NE(from, -1);
  QString script = html.mid(from + begin.size(), html.indexOf("</pre>", from) - from - begin.size());
  // The ampersand is decoded last. Done first, "&amp;lt;" would become "&lt;" and then "<",
  // although the page means the literal text "&lt;".
  script.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");

  QProcess python;
  EndWithTest(python);
  python.start("/usr/bin/python3", {"-c", script});
  QString out;
  // Each read empties the process's buffer, so the pieces are gathered in out; a line may arrive
  // split over several reads.
  auto read = [&] {
    out += QString::fromUtf8(python.readAllStandardOutput());
    return out;
  };
  // The wait also ends when the script stops early, so a broken example fails at once with its
  // error output and not after ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return inst->erec_advise == 1 || python.state() == QProcess::NotRunning; }, 10000));
  ASSERT_EQ(python.state(), QProcess::Running) << python.readAllStandardError().toStdString();
  // The new values must be in place before ERecAdvise announces them. The script pairs them with
  // the field names, so "1.25" belongs to NO and "2.5" to NO2.
  texts.values = "1.25\t2.5";
  inst->ERecAdvise();
  EXPECT_TRUE(QTest::qWaitFor([&] { return read().contains("{'NO': '1.25', 'NO2': '2.5'}"); }, 5000))
      << out.toStdString() << python.readAllStandardError().toStdString();
  EXPECT_TRUE(out.startsWith("Topics: ['System', '64C-HL/5']\n")) << out.toStdString();
  // This is the row built for i = 5, the last of the six: time 12:05, value 5.5 and the constant
  // 7, with the padding of the formatted columns kept.
  EXPECT_TRUE(out.contains("['12:05', ' 03-15-24', '--------', '     5.5', '       7']")) << out.toStdString();
  python.kill();
  python.waitForFinished(2000);
}
}  // namespace
