// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/work_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/fixed_text.h"
#include "base/messages.h"

std::string tavox_path;

namespace {
bool from_environment = false;
}

void InitWorkingDirectory() {
  // Up to 511 characters, as the working directory has always been limited. Every value gets its
  // separator, one character long too: TAVOX=. must not make the files ".tavox.ini".
  const char* env = std::getenv("TAVOX");
  from_environment = env && *env;
  if (from_environment) {
    tavox_path = CutText(env, 512);
    if (tavox_path.back() != '/') tavox_path += '/';
    DebugMsg("tavox_path set to %s", tavox_path.c_str());
  } else {
    std::error_code ec;
    tavox_path = CutText(std::filesystem::current_path(ec).string(), 512) + '/';
    DebugMsg("Current working directory (tavox_path) is '%s'", tavox_path.c_str());
  }
}

std::string WorkingDirectoryProblem() {
  std::error_code ec;
  // Without its separator, so that a plain file is seen as one.
  std::string folder = tavox_path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const auto status = std::filesystem::status(folder, ec);
  std::string why;
  if (!std::filesystem::exists(status))
    why = "does not exist";
  else if (!std::filesystem::is_directory(status))
    why = "is not a folder";
  else if (access(tavox_path.c_str(), W_OK | X_OK) != 0)
    why = std::string("cannot be written to: ") + strerror(errno);
  else
    return "";
  return "Tavox keeps its settings and logs in the working folder \"" + tavox_path + "\" (" +
         (from_environment ? "from TAVOX" : "the current folder") + "), which " + why +
         ". Set TAVOX to a folder you can write to, or start Tavox in one.";
}

std::string WorkPath(const std::string& file_name) { return tavox_path + file_name; }
