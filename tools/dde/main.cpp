// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-dde: reads instrument data from a running Tavox through its data service on the D-Bus
// session bus: the topics, one item, or an advise loop on an item.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <cstdio>
#include <string>

#include "base/end_signals.h"
#include "base/version_table.h"
#include "dataservice/bus/bus_names.h"
#include "dde_output.h"

namespace {
// Runs one command against the data service on the session bus. main checks the command line and
// connects, then Request fetches one item and prints it, or Advise subscribes to an item and stays
// in the Qt event loop. Both open a conversation through Service, and Connect must succeed first
// because later calls carry its number. In an advise, Follower prints what arrives, and the loop
// ends through a stop signal, a failed write or the loss of the service. Each failed call is
// reported by Failed, which also picks the exit status.
const char kUsage[] =
    "Usage: tavox-dde COMMAND [TOPIC ITEM]\n"
    "Reads instrument data from a running Tavox through its data service on the D-Bus session\n"
    "bus (org.tavox.VEK).\n"
    "\n"
    "Commands:\n"
    "  topics               list the topics, one per line: System and one per instrument\n"
    "                       shown in a full-size window\n"
    "  request TOPIC ITEM   print the text of ITEM of TOPIC\n"
    "  advise TOPIC ITEM    follow ITEM of TOPIC: one line for each new value, the time it\n"
    "                       arrived (ISO 8601), a tab and the text, until interrupted (Ctrl+C)\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Items of an instrument topic: ERecFields and ERec (the names and the values the\n"
    "instrument's window shows), LRecFields and SRecFields (the titles of the long and short\n"
    "records), rows of the long or short records as lrec or srec with an optional range of a\n"
    "first row and a count (\"lrec(0, 10)\": rows 0 to 9), Status, Formats, Help and\n"
    "TopicItemList. Only ERec can be followed. Items of System: Topics, SysItems, Status,\n"
    "Formats, Help, Version. Names are compared without regard to case.\n"
    "\n"
    "Texts are tab-separated; line ends are written as line feeds. On a terminal every other\n"
    "control character is shown as \\xNN.\n"
    "\n"
    "Exit status: 0 done (also when advise is interrupted), 1 Tavox refused the topic, has no\n"
    "data for the item or does not advise it, 2 bad command line, 3 no data service to talk to\n"
    "(no session bus, Tavox not running, or Tavox ended while advising).\n"
    "Examples:\n"
    "  tavox-dde topics\n"
    "  tavox-dde request \"64C-HL/5\" \"lrec(0, 100)\" > long-records.tsv\n"
    "  tavox-dde advise \"64C-HL/5\" ERec\n";

enum Exit { kDone = 0, kAnsweredNo = 1, kUsageError = 2, kNoService = 3 };

class Follower;
// The end-signal callback captures nothing, so it reaches the follower through this pointer. It is
// null outside the event loop.
Follower* following = nullptr;  // while an advise is followed

// The message is forced onto one line, with control characters escaped when stderr is a terminal,
// because it can hold text received from the bus.
void Error(const QString& text) {
  fprintf(stderr, "tavox-dde: %s\n", ShownText(text, isatty(2), true).c_str());
}

// Why a call failed, and the exit status that says so.
int Failed(const QDBusError& error) {
  const QString name = error.name();
  // These two names are answers of the service itself, so they give status 1; other errors mean
  // that no usable answer came and give 3.
  if (name == QLatin1String(dde_bus::kErrorRefused) || name == QLatin1String(dde_bus::kErrorNoData)) {
    Error(error.message());
    return kAnsweredNo;
  }
  if (error.type() == QDBusError::ServiceUnknown) {
    Error(QStringLiteral("Tavox is not running: nothing owns %1 on the session bus").arg(dde_bus::kBusName));
    return kNoService;
  }
  Error(QStringLiteral("the data service did not answer: %1").arg(error.message()));
  return kNoService;
}

class Service {
 public:
  explicit Service(const QDBusConnection& bus) : bus_(bus) {}

  // One call → its reply, or the exit status of its failure in `status`.
  QDBusMessage Call(const char* method, const QVariantList& args, int& status) {
    QDBusMessage call = QDBusMessage::createMethodCall(dde_bus::kBusName, dde_bus::kObjectPath, dde_bus::kInterface,
                                                       QLatin1String(method));
    call.setArguments(args);
    // Blocks until the reply or an error message arrives; an error is also returned as a message,
    // which is why its type is tested next.
    QDBusMessage reply = bus_.call(call);
    status = reply.type() == QDBusMessage::ReplyMessage ? kDone : Failed(QDBusError(reply));
    return reply;
  }

  // → the conversation, 0 after reporting why not.
  qulonglong Connect(const QString& topic, int& status) {
    QDBusMessage reply = Call("Connect", {QString(dde_bus::kService), topic}, status);
    return status == kDone ? reply.arguments().value(0).toULongLong() : 0;
  }

  void Disconnect(qulonglong conversation) {
    int ignored;
    // The status is dropped, since the outcome of the command is already settled, but a failure
    // still prints its message through Failed.
    Call("Disconnect", {conversation}, ignored);
  }

  QDBusConnection& bus() { return bus_; }

 private:
  QDBusConnection bus_;
};

int Request(Service& service, const QString& topic, const QString& item, bool topics) {
  int status;
  const qulonglong conversation = service.Connect(topic, status);
  if (!conversation) return status;
  QDBusMessage reply = service.Call("Request", {conversation, item}, status);
  // Closed before the status is looked at, so the conversation ends after a refused request too.
  service.Disconnect(conversation);
  if (status != kDone) return status;
  QString text = reply.arguments().value(0).toString();
  // The topics come as one tab-separated row: "System", a tab and "64C-HL/5" become two lines.
  if (topics) text.replace(QLatin1Char('\t'), QLatin1Char('\n'));
  std::string shown = ShownText(text, isatty(1), false);
  // Ends the output with a line feed without doubling one that the text already has; an empty text
  // prints an empty line.
  if (shown.empty() || shown.back() != '\n') shown += '\n';
  fputs(shown.c_str(), stdout);
  return fflush(stdout) == 0 ? kDone : kNoService;
}

// Prints the advises of one conversation and ends the event loop when it is over.
class Follower : public QObject {
  Q_OBJECT

 public:
  Follower(Service& service, qulonglong conversation) : service_(service), conversation_(conversation) {}

  // The advise is withdrawn while its conversation still exists, then the conversation is closed.
  // exit makes exec in Advise return `status`; the results of the two calls do not change it.
  void Stop(int status) {
    service_.Call("StopAdvise", {conversation_, item}, status_);
    service_.Disconnect(conversation_);
    QCoreApplication::exit(status);
  }

  QString item;

 public Q_SLOTS:
  void OnAdvise(qulonglong conversation, const QString&, const QString&, const QString& text) {
    // The subscription matches the signal's name and path, not its conversation, so advises meant
    // for other clients can arrive here too.
    if (conversation != conversation_) return;
    // Line breaks in the text are escaped, so one advise stays one line, such as the time, a tab
    // and "a\x0Ab".
    const std::string line = IsoTimeNow() + '\t' + ShownText(text, terminal_, true) + '\n';
    // A reader that went away ends the loop.
    if (fputs(line.c_str(), stdout) < 0 || fflush(stdout) != 0) Stop(kDone);
  }

 private:
  Service& service_;
  qulonglong conversation_;
  int status_ = kDone;
  bool terminal_ = isatty(1);
};

// Follows one item until the event loop ends, and returns the status that was handed to exit. The
// follower is a local object, so nothing may reach it after this function returns.
int Advise(Service& service, const QString& topic, const QString& item) {
  int status;
  const qulonglong conversation = service.Connect(topic, status);
  if (!conversation) return status;
  Follower follower(service, conversation);
  follower.item = item;
  // Listening before the loop starts: no advise is missed.
  service.bus().connect(dde_bus::kBusName, dde_bus::kObjectPath, dde_bus::kInterface, QStringLiteral("Advise"),
                        &follower, SLOT(OnAdvise(qulonglong, QString, QString, QString)));
  QDBusMessage reply = service.Call("StartAdvise", {conversation, item}, status);
  // A call that succeeds can still carry false, which means that the topic does not advise the
  // item; it gets its own message because Failed has not reported anything.
  if (status != kDone || !reply.arguments().value(0).toBool()) {
    if (status == kDone) {
      Error(QStringLiteral("the topic \"%1\" does not advise the item \"%2\"; instrument topics advise ERec")
                .arg(topic, item));
      status = kAnsweredNo;
    }
    service.Disconnect(conversation);
    return status;
  }

  QDBusServiceWatcher watcher(dde_bus::kBusName, service.bus(), QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, [] {
    Error(QStringLiteral("Tavox has ended its data service"));
    // The service is gone, so there is no conversation left to close: the loop is ended directly
    // instead of through Stop.
    QCoreApplication::exit(kNoService);
  });
  following = &follower;
  const int status_at_end = QCoreApplication::exec();
  // Cleared before `follower` goes out of scope, so a late signal finds nothing to stop.
  following = nullptr;
  return status_at_end;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  // Drops the program's own name, so that the command comes first.
  args.removeFirst();
  if (args.isEmpty()) {
    fputs(kUsage, stderr);
    return kUsageError;
  }
  const QString command = args.takeFirst();
  if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
    fputs(kUsage, stdout);
    return kDone;
  }
  if (command == QLatin1String("--version")) {
    puts("tavox-dde " TAVOX_VERSION_TEXT);
    return kDone;
  }
  const bool topics = command == QLatin1String("topics");
  if (!topics && command != QLatin1String("request") && command != QLatin1String("advise")) {
    Error(QStringLiteral("no command \"%1\": topics, request or advise (see --help)").arg(command));
    return kUsageError;
  }
  if (topics ? !args.isEmpty() : args.size() != 2) {
    Error(topics ? QStringLiteral("topics takes no arguments (see --help)")
                 : QStringLiteral("%1 needs a TOPIC and an ITEM (see --help)").arg(command));
    return kUsageError;
  }

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    Error(QStringLiteral("no D-Bus session bus: %1").arg(bus.lastError().message()));
    return kNoService;
  }
  Service service(bus);
  if (topics) return Request(service, QStringLiteral("System"), QStringLiteral("Topics"), true);
  if (command == QLatin1String("request")) return Request(service, args[0], args[1], false);

  // Without this, writing to a closed pipe would kill the process; now the write fails and
  // OnAdvise ends the advise in order.
  signal(SIGPIPE, SIG_IGN);
  // Heard in the loop, where the advise ends as asked.
  WatchEndSignals([](const char*) {
    if (following) following->Stop(kDone);
  });
  return Advise(service, args[0], args[1]);
}

#include "main.moc"
