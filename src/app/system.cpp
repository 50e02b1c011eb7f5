/*
 * Gives non-GUI code time, waiting, a wait cursor and file paths without depending on Qt: the GUI
 * installs two function pointers, and while one is null its calls have no outward effect.
 * InitWorkingDirectory has to run before WorkPath, which just puts tavox_path in front of a name.
 * Wait cursor calls share one depth counter and must be paired.
 */
#include "app/system.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "app/messages.h"

std::string tavox_path;

namespace {
ProcessHook process_hook = nullptr;
CursorHook cursor_hook = nullptr;
int wait_depth = 0;
}  // namespace

uint32_t GetTickCount() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the count starts over after about 49.7 days; an unsigned
  // difference of two counts stays right across that point.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(long ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int MsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void ProcessWaitingMessages() {
  if (process_hook) process_hook();
}
void SetProcessHook(ProcessHook hook) { process_hook = hook; }

void BeginWaitCursor() {
  if (wait_depth++ == 0 && cursor_hook) cursor_hook(true);
}
void EndWaitCursor() {
  // The last of the nested ends restores the cursor; an end without a begin is ignored, so the
  // depth never drops below 0.
  if (wait_depth > 0 && --wait_depth == 0 && cursor_hook) cursor_hook(false);
}
void SetCursorHook(CursorHook hook) { cursor_hook = hook; }

std::string CutText(const std::string& text, size_t capacity) {
  // Capacity 4 cuts "abcdef" to "abc". Zero is handled apart because capacity - 1 would wrap round
  // and keep the whole text.
  return capacity == 0 ? std::string() : text.substr(0, capacity - 1);
}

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

std::string CTimeNow() {
  time_t now = time(nullptr);
  char buf[32];
  ctime_r(&now, buf);
  return buf;
}
