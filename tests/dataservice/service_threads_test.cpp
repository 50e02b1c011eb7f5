// SPDX-License-Identifier: GPL-3.0-or-later
// The service answers on its thread while instruments fill their stores, register and leave
// on link threads of their own. Run under ThreadSanitizer as well (see the README).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <thread>

#include "fake_ddeml.h"
#include "instrument/inst.h"
#include "instrument/item_texts.h"
#include "test_support.h"

namespace {
class LastValue : public vekItemTexts {
 public:
  std::string ItemNamesText(const RecordSet&) override { return "NO"; }
  std::string ItemValuesText(const RecordSet& erec) override {
    return erec.count ? std::to_string(erec.FloatAt(0, erec.count - 1)) : " ";
  }
};

void Layout(RecordSet& r) {
  r.aformat = "%s %s %f %d";
  r.max_data = 2;
  r.titles = {"NO", "CO"};
  ParseOldFormat(r);
}

TEST(ServiceThreads, AnswersAndAdvisesWhileLinkThreadsWork) {
  ResetGlobals();
  TempWorkDir dir;
  ScriptedQuestions ask;
  FakeService service;
  LastValue window;
  vekInst inst;
  inst.base_year = 2024;
  Layout(inst.lrec);
  inst.lrec.max_recs = 16;  // grows while answers are read
  Layout(inst.erec);
  inst.SetItemTexts(&window);
  ASSERT_TRUE(inst.RegisterTopic("64C"));
  ASSERT_TRUE(service.StartAdvise(1, "64C", "ERec"));

  std::atomic<bool> stop{false};
  std::atomic<int> parses{0};
  std::atomic<int> link_faults{0};
  // Jobs as the link's thread runs them: a download piece, then a values refresh; each job's
  // end publishes what it changed.
  std::thread link([&] {
    std::string rows;
    for (int i = 0; i < 7; ++i) rows += "12:0" + std::to_string(i) + " 03-15-24 " + std::to_string(i) + ".5 7\n";
    for (int n = 0; !stop; ++n) {
      if (inst.ParseRecResponse(inst.lrec, rows.c_str(), 7, false) != 7) link_faults++;
      if (inst.lrec.count > 1500) {
        inst.lrec.count = 0;
        inst.Changed(inst.lrec);
      }
      inst.PublishSnapshot();
      const std::string values = "12:00 03-15-24 " + std::to_string(n) + ".25 1\n";
      if (inst.ParseRecResponse(inst.erec, values.c_str(), 1, false, true) != 1) link_faults++;
      inst.PublishSnapshot();
      parses++;
    }
  });
  // A second instrument comes and goes on its own link thread.
  std::thread other([&] {
    while (!stop) {
      vekInst brief;
      brief.RegisterTopic("65C");
    }
  });
  // However the checks below end, the threads are stopped and joined.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& a;
    std::thread& b;
    ~Joiner() {
      stop = true;
      if (a.joinable()) a.join();
      if (b.joinable()) b.join();
    }
  } joiner{stop, link, other};

  // Both sides busy at once for a while: the answers go on until each side has done its share.
  int answers = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answers < 30 || parses < 30) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit);
    const std::optional<std::string> rows = service.Request("64C", "lrec(0, 2000)");
    ASSERT_TRUE(rows);
    // Whole rows only, never a row being written.
    const QStringList lines = QString::fromStdString(*rows).split("\r\n");
    ASSERT_TRUE(lines.back().isEmpty());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
      ASSERT_EQ(lines[i].count('\t'), 4) << lines[i].toStdString();
      ASSERT_TRUE(lines[i].endsWith("       7")) << lines[i].toStdString();
    }
    ASSERT_TRUE(service.Request("64C", "ERec"));
    const std::string topics = *service.Request("System", "Topics");
    ASSERT_TRUE(topics == "System\t64C" || topics == "System\t64C\t65C") << topics;
    QCoreApplication::processEvents();
    answers++;
  }
  stop = true;
  link.join();
  other.join();
  EXPECT_EQ(link_faults, 0);
  ASSERT_TRUE(service.WaitAdvised(1));
  for (const auto& a : service.state.advised) {
    EXPECT_EQ(a.thread, std::this_thread::get_id());
    EXPECT_TRUE(a.text && a.text->find(".25") != std::string::npos) << a.text.value_or("none");
  }
  service.DropLoops();
}
}  // namespace
