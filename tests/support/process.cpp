/*
 * Starts, attaches to, waits for and ends the processes a Windows test works with, and counts and
 * names them through a job object and the system's process list. Every timed wait goes either
 * through PollUntil, which checks a condition every 50 ms against a GetTickCount64 deadline, or
 * through WaitForSingleObject. WaitUntil, WaitForExit and WaitForOthersToEnd turn a passed bound
 * into setup::Error, worded with Duration. A Process made by Start is terminated when it is
 * destroyed unless LeaveRunning was called. RunConsoleProgram pairs Start with a pipe and a reader
 * thread to collect a console program's output.
 */
#include "process.h"

#include <tlhelp32.h>

#include <thread>

#include "base/error.h"
#include "win/system_error.h"
#include "win/text.h"

namespace testing_support {
namespace {

// How often a condition is looked at while waiting.
constexpr DWORD kPollIntervalMs = 50;

}  // namespace

std::string Duration(Millis timeout) {
  // Whole seconds print as seconds and anything else as milliseconds: 30000 gives "30 s", 1500
  // gives "1500 ms", 0 gives "0 s".
  return timeout % 1000 == 0 ? std::to_string(timeout / 1000) + " s" : std::to_string(timeout) + " ms";
}

// The condition is checked before the deadline, so a condition that already holds returns true
// even with a timeout of 0. After each sleep the condition is checked again before the clock, so
// one more check follows the last sleep.
bool PollUntil(const std::function<bool()>& condition, Millis timeout) {
  const ULONGLONG end = GetTickCount64() + timeout;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(kPollIntervalMs);
  }
}

void WaitUntil(const std::function<bool()>& condition, Millis timeout, std::string_view what) {
  if (!PollUntil(condition, timeout)) {
    throw setup::Error("timed out after " + Duration(timeout) + " waiting for " + std::string(what));
  }
}

// --- Process ---

Process Process::Start(const std::wstring& exe, const std::wstring& args, const std::wstring& folder,
                       HANDLE output) {
  // The executable is quoted as the first token so that a path with spaces reaches the child as
  // one argv[0].
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!args.empty()) commandLine += L" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (output) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = output;
    // STARTF_USESTDHANDLES takes all three handles, so input is passed on explicitly rather than
    // left empty.
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION info{};
  // Handles are inherited only when an output handle is given, and the command line is passed as a
  // writable buffer because CreateProcessW may modify it.
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    win::ThrowSystemError("cannot start " + win::Utf8FromWide(exe));
  }
  // Only the process handle is kept; the thread handle is not needed.
  CloseHandle(info.hThread);
  Process process(win::UniqueHandle(info.hProcess), info.dwProcessId);
  // Only processes started here are owned, so only they are ended by the destructor.
  process.owned_ = true;
  return process;
}

Process Process::Attach(DWORD pid) {
  // SYNCHRONIZE serves the waits, query access serves GetExitCodeProcess, and terminate access
  // serves Terminate.
  const DWORD access = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;
  win::UniqueHandle handle(OpenProcess(access, FALSE, pid));
  if (!handle) win::ThrowSystemError("cannot open process " + std::to_string(pid));
  return Process(std::move(handle), pid);
}

Process::~Process() {
  // The handle is checked as well, so an object whose handle is empty does nothing.
  if (owned_ && handle_) Terminate();
}

bool Process::Running() const { return WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT; }

DWORD Process::WaitForExit(Millis timeout) const {
  // Any result other than the process having ended, a wait failure included, is reported as a
  // timeout.
  if (WaitForSingleObject(handle_.get(), timeout) != WAIT_OBJECT_0) {
    throw setup::Error("timed out after " + Duration(timeout) + " waiting for process " + std::to_string(pid_) +
                       " to end");
  }
  DWORD code = 0;
  GetExitCodeProcess(handle_.get(), &code);
  return code;
}

void Process::Terminate() {
  if (Running()) {
    // A killed process exits with 1, and the wait of up to 5 s lets it actually end before the
    // caller goes on.
    TerminateProcess(handle_.get(), 1);
    WaitForSingleObject(handle_.get(), 5000);
  }
}

ConsoleRun RunConsoleProgram(const std::wstring& exe, const std::wstring& args, Millis timeout) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) win::ThrowSystemError("cannot make a pipe");
  win::UniqueHandle reader(readEnd), writer(writeEnd);
  // Only the write end is passed to the child; the read end stays with this process.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  Process process = Process::Start(exe, args, {}, writeEnd);
  writer.reset();  // the pipe ends when the program's copy of it closes

  // Read while the program runs, so that it never waits for room in the pipe.
  ConsoleRun run;
  // The thread is the only writer of run.output, and both paths below join it before run is read
  // or goes out of scope.
  std::thread collect([&] {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(reader.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) run.output.append(buffer, n);
  });
  try {
    run.status = process.WaitForExit(timeout);
  } catch (...) {
    // Ending the program closes its end of the pipe, which stops the reader so the join can
    // return; a joinable std::thread destroyed by the rethrow would otherwise end the test
    // program.
    process.Terminate();
    collect.join();
    throw;
  }
  collect.join();
  return run;
}

// --- The process list ---

LaunchCounter::LaunchCounter() : job_(CreateJobObjectW(nullptr, nullptr)) {
  // Processes started from this process join its job, so the job's accounting covers every
  // descendant.
  AssignProcessToJobObject(job_.get(), GetCurrentProcess());
}

unsigned long LaunchCounter::Total() const {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  // The call's result is not checked; info starts zeroed, so a failed query reads as 0.
  QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr);
  return info.TotalProcesses;
}

unsigned long LaunchCounter::Running() const {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr);
  return info.ActiveProcesses;
}

void LaunchCounter::WaitForOthersToEnd(Millis timeout) const {
  // The test program itself stays in the job, so "no others" means at most one active process.
  if (!PollUntil([&] { return Running() <= 1; }, timeout)) {
    throw setup::Error("timed out after " + Duration(timeout) + " waiting for every program the test started to end (" +
                       std::to_string(Running() - 1) + " still run)");
  }
}

std::wstring ListedName(DWORD pid) {
  const win::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  // Returns the executable name of the first entry with this id, or empty when none matches.
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == pid) return entry.szExeFile;
  }
  return {};
}

std::wstring WaitUntilListed(const Process& process, const std::wstring& name, Millis timeout) {
  // The name is read once a round and the end looked at after it: a process
  // that ends between two reads is then either seen or known to be gone.
  std::wstring listed;
  // PollUntil's result is ignored; the caller compares the returned name with `name`.
  PollUntil([&] { return (listed = ListedName(process.pid())) == name || !process.Running(); }, timeout);
  return listed;
}

}  // namespace testing_support
