#pragma once
// Programs a Windows test starts, waits for and looks at: the one launcher
// of the test tiers, the bounds of every wait, and what the system's
// process list says.
//
// Waiting is always for a condition, polled, with a generous bound; a bound
// that passes throws setup::Error naming what did not come.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "win/handles.h"

namespace testing_support {

// Milliseconds. (<chrono> cannot be used: its "\u00b5s" has no GBK form, and
// every narrow literal is compiled to GBK.)
using Millis = DWORD;

// A program's first window: Wine may take a while to start a process.
inline constexpr Millis kWindowTimeout{60000};
// The reaction to one action (a page change, a message box), and a
// program told to end.
inline constexpr Millis kStepTimeout{30000};
// One message sent to a window of the program (WM_GETTEXT and the like).
// Generous: under Wine without a window manager, hiding a window with a
// caption (a message box closing) stalls its program for about 2 s.
inline constexpr Millis kMessageTimeout{10000};

// Polls `condition` until it holds; false when `timeout` passed first.
bool PollUntil(const std::function<bool()>& condition, Millis timeout);
// The same, but throws setup::Error("timed out after N s waiting for
// <what>") when the bound passes.
void WaitUntil(const std::function<bool()>& condition, Millis timeout, std::string_view what);
// "30 s", "1500 ms": a bound as the errors name it.
std::string Duration(Millis timeout);

// A program a test works with. One it started is ended with the object if
// it still runs, so a failed test leaves nothing behind; one it attached to
// is left running.
class Process {
 public:
  // Starts `exe` with the command-line arguments `args` (already quoted) in
  // `folder` (empty: the test's current folder), its standard output and
  // error written to `output` when given (an inheritable handle). Throws
  // setup::Error when it cannot be started.
  static Process Start(const std::wstring& exe, const std::wstring& args = {}, const std::wstring& folder = {},
                       HANDLE output = nullptr);
  // Takes an already running program by its id.
  static Process Attach(DWORD pid);

  Process(Process&&) = default;
  Process& operator=(Process&&) = default;
  ~Process();

  DWORD pid() const { return pid_; }
  HANDLE handle() const { return handle_.get(); }
  bool Running() const;
  // Waits for the program to end and returns its exit code; throws
  // setup::Error when it still runs after `timeout`.
  DWORD WaitForExit(Millis timeout = kStepTimeout) const;
  void Terminate();
  // Leaves a started program running when the object goes.
  void LeaveRunning() { owned_ = false; }

 private:
  Process(win::UniqueHandle handle, DWORD pid) : handle_(std::move(handle)), pid_(pid) {}
  win::UniqueHandle handle_;
  DWORD pid_ = 0;
  bool owned_ = false;
};

// A console program run to its end, as a script runs it.
struct ConsoleRun {
  DWORD status = 0;
  std::string output;  // standard output and standard error, as written
};
// Runs `exe` with `args` and collects what it writes; throws setup::Error
// when it cannot be started or still runs after `timeout`.
ConsoleRun RunConsoleProgram(const std::wstring& exe, const std::wstring& args, Millis timeout = kWindowTimeout);

// Counts the processes this test program and its children start: the
// program runs in a job, which every process started from it joins.
class LaunchCounter {
 public:
  LaunchCounter();
  unsigned long Total() const;
  // How many of them run now, this test program included.
  unsigned long Running() const;
  // Waits until every program started from here, and every program they
  // started, has ended; throws setup::Error naming how many still run when
  // `timeout` passes.
  void WaitForOthersToEnd(Millis timeout) const;

 private:
  win::UniqueHandle job_;
};

// The name the process list shows for `pid`, empty when it is not listed.
std::wstring ListedName(DWORD pid);

// Waits until the process list shows `process` as `name`: under Wine a
// process is listed with its name only once it has started, and a walk
// over the list sees it only from then on. Returns the name last read,
// which is `name` unless the process ended first or `timeout` passed; a
// program that ends by itself may be done before it is ever seen.
std::wstring WaitUntilListed(const Process& process, const std::wstring& name, Millis timeout = kStepTimeout);

}  // namespace testing_support
