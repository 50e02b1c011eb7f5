#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// Small services of the platform that the non-GUI code needs.

// Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
uint32_t GetTickCount();

// Sleeps the calling thread without using the processor.
void SleepMs(long ms);
// Milliseconds from now until a deadline, 0 once it has passed.
int MsLeft(std::chrono::steady_clock::time_point deadline);

// Lets waiting window messages be processed. The program installs Qt's event processing;
// without a GUI it does nothing.
void ProcessWaitingMessages();
using ProcessHook = void (*)();
void SetProcessHook(ProcessHook hook);

// The wait cursor of long operations; nests.
void BeginWaitCursor();
void EndWaitCursor();
using CursorHook = void (*)(bool busy);
void SetCursorHook(CursorHook hook);

// The working directory every file of the program lives in; always ends in '/'.
extern std::string tavox_path;
// Sets tavox_path from $TAVOX or the current directory, as start-up does.
void InitWorkingDirectory();
// Working directory + file name.
std::string WorkPath(const std::string& file_name);

// Local time in the C library's ctime form, ending in a line feed.
std::string CTimeNow();

// Bounded copy into a fixed-size text (capacity counts the terminator).
std::string CutText(const std::string& text, size_t capacity);
