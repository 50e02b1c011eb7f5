// SPDX-License-Identifier: GPL-3.0-or-later
// The writer of every file the user keeps, on real files: a replacement takes the old file's
// place only whole, an append adds whole pieces only, and every failure names the file and why.
#include "base/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"

namespace {
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
std::string ReadFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "(none)";
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  fclose(f);
  return text;
}
}  // namespace

TEST(UserFile, ReplaceAndAppendOnAWorkingDisk) {
  struct Case {
    UserFile::Mode mode;
    bool old_file;
    std::string expected;
  } cases[] = {
      {UserFile::Mode::kReplace, true, "new\n"},
      {UserFile::Mode::kReplace, false, "new\n"},
      {UserFile::Mode::kAppend, true, "old\nnew\n"},
      {UserFile::Mode::kAppend, false, "new\n"},
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    if (c.old_file) {
      dir.Write("a.dat", "old\n");
      chmod(dir.File("a.dat").c_str(), 0640);
    }
    UserFile file;
    ASSERT_TRUE(file.Open(dir.File("a.dat"), c.mode)) << file.error();
    ASSERT_TRUE(file.Write("new\n"));
    // Until the replacement is committed the old file is what a reader sees.
    if (c.mode == UserFile::Mode::kReplace) {
      EXPECT_EQ(ReadFile(dir.File("a.dat")), c.old_file ? "old\n" : "(none)");
    }
    ASSERT_TRUE(file.Commit()) << file.error();
    EXPECT_EQ(dir.Read("a.dat"), c.expected);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.dat"});  // no temporary file stays
    struct stat st {};
    stat(dir.File("a.dat").c_str(), &st);
    if (c.old_file) {
      EXPECT_EQ(st.st_mode & 0777, 0640u);  // a replacement keeps the file's rights
    }
  }
}

TEST(UserFile, AnAbandonedReplacementLeavesTheOldFile) {
  TempWorkDir dir;
  dir.Write("b.dat", "old\n");
  {
    UserFile file;
    ASSERT_TRUE(file.Open(dir.File("b.dat"), UserFile::Mode::kReplace));
    ASSERT_TRUE(file.Write("half"));
  }  // gone without Commit: as a failed download
  EXPECT_EQ(dir.Read("b.dat"), "old\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"b.dat"});
}

TEST(UserFile, FullAndReadOnlyDisksKeepTheOldFileAndSayWhy) {
  SmallDisk disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small file system";
  const std::string target = disk.path() + "c.dat";
  const std::string old_text(20 * 1024, 'o');
  std::string why;
  ASSERT_TRUE(WriteUserFile(target, old_text + "\n", UserFile::Mode::kReplace, &why)) << why;
  const std::string big(100 * 1024, 'n');
  struct Case {
    bool read_only;
    UserFile::Mode mode;
    const char* reason;
  } cases[] = {
      {false, UserFile::Mode::kReplace, "No space left on device"},
      {false, UserFile::Mode::kAppend, "No space left on device"},
      {true, UserFile::Mode::kReplace, "Read-only file system"},
      {true, UserFile::Mode::kAppend, "Read-only file system"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(disk.SetReadOnly(c.read_only));
    why.clear();
    EXPECT_FALSE(WriteUserFile(target, big + "\n", c.mode, &why));
    EXPECT_NE(why.find(disk.path()), std::string::npos) << why;  // the full path
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // The old file whole, without a piece of the new one, and nothing left beside it.
    EXPECT_EQ(ReadFile(target), old_text + "\n");
    EXPECT_EQ(Names(disk.path()), std::vector<std::string>{"c.dat"});
  }
  ASSERT_TRUE(disk.SetReadOnly(false));
  // Whole pieces that fit are added; the first that does not is taken back.
  UserFile file;
  ASSERT_TRUE(file.Open(target, UserFile::Mode::kAppend));
  const std::string line(10 * 1024 - 1, 'l');
  int written = 0;
  while (file.Write(line + "\n")) ++written;
  EXPECT_GT(written, 0);
  EXPECT_NE(file.error().find("No space left on device"), std::string::npos);
  file.Abandon();
  const std::string text = ReadFile(target);
  EXPECT_EQ(text.size(), old_text.size() + 1 + written * (line.size() + 1));
  EXPECT_EQ(text.back(), '\n');
}

TEST(UserFile, AMissingFolderIsNamed) {
  TempWorkDir dir;
  std::string why;
  EXPECT_FALSE(WriteUserFile(dir.File("no-such-folder/d.dat"), "x", UserFile::Mode::kReplace, &why));
  EXPECT_NE(why.find(dir.File("no-such-folder/d.dat")), std::string::npos) << why;
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
  why.clear();
  EXPECT_FALSE(WriteUserFile(dir.File("no-such-folder/d.dat"), "x", UserFile::Mode::kAppend, &why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}
