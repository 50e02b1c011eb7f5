#include "base/work_dir.h"

#include <cstdlib>
#include <filesystem>

#include "base/fixed_text.h"
#include "base/messages.h"

std::string tavox_path;

void InitWorkingDirectory() {
  // Up to 511 characters, as the working directory has always been limited.
  if (const char* env = std::getenv("TAVOX")) {
    tavox_path = CutText(env, 512);
    if (tavox_path.size() > 1 && tavox_path.back() != '/') tavox_path += '/';
    DebugMsg("tavox_path set to %s", tavox_path.c_str());
  } else {
    std::error_code ec;
    tavox_path = CutText(std::filesystem::current_path(ec).string(), 512) + '/';
    DebugMsg("Current working directory (tavox_path) is '%s'", tavox_path.c_str());
  }
}

std::string WorkPath(const std::string& file_name) { return tavox_path + file_name; }
