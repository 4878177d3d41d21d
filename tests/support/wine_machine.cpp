#include "wine_machine.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <iostream>

#include "base/error.h"
#include "shell_checks.h"
#include "win/text.h"

namespace testing_support {
namespace {

// Programs that have been told to end, and Wine's restart.
constexpr Millis kEndTimeout = 60000;

void Log(const std::string& step, DWORD start) {
  std::cout << step << " (" << (GetTickCount() - start) << " ms)" << std::endl;
}

// The files marked for removal (or renaming) at the next restart, one a
// line: a file and its new name, or " (removed)".
std::vector<std::string> PendingRemovalEntries() {
  const std::wstring list = PendingRemovals();
  std::vector<std::wstring> texts;
  for (size_t from = 0, bar; (bar = list.find(L'|', from)) != std::wstring::npos; from = bar + 1) {
    texts.push_back(list.substr(from, bar - from));
  }
  std::vector<std::string> entries;
  for (size_t i = 0; i + 1 < texts.size() && !texts[i].empty(); i += 2) {
    entries.push_back(win::Utf8FromWide(texts[i]) +
                      (texts[i + 1].empty() ? " (removed)" : " -> " + win::Utf8FromWide(texts[i + 1])));
  }
  return entries;
}

// Wine writes HKLM\...\CurrentVersion [Users] the first time a program
// asks for the users' profiles folder (as the install folder's check
// does); on Windows it is there from the start.
void AskForTheProfilesFolder() {
  PWSTR profiles = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_UserProfiles, 0, nullptr, &profiles))) CoTaskMemFree(profiles);
}

// Wine's first writes, then the count of programs from now on.
LaunchCounter AfterWinesFirstWrites() {
  RegisterDisplayDevices();
  AskForTheProfilesFolder();
  return LaunchCounter();
}

}  // namespace

WineMachine::WineMachine() : launched_(AfterWinesFirstWrites()) {}

void WineMachine::WaitForEveryProgramToEnd() {
  const unsigned long others = launched_.Running() - 1;
  if (others == 0) return;
  const DWORD start = GetTickCount();
  launched_.WaitForOthersToEnd(kEndTimeout);
  Log(std::to_string(others) + " other programs ended", start);
}

void WineMachine::Restart() {
  std::cout << "left for the restart:\n" << Lines(PendingRemovalEntries());
  const DWORD start = GetTickCount();
  Process boot = Process::Start(L"C:\\windows\\system32\\wineboot.exe", L"-r");
  const DWORD status = boot.WaitForExit(kEndTimeout);
  if (status != 0) throw setup::Error("wineboot -r ended with " + std::to_string(status));
  WaitForEveryProgramToEnd();
  Log("Wine restarted", start);
}

MachineState WineMachine::Snapshot(const std::string& what) {
  const DWORD start = GetTickCount();
  MachineState state = TakeMachineState();
  Log("the state " + what + ": " + std::to_string(state.items.size()) + " items", start);
  return state;
}

std::vector<std::string> WineMachine::ChangesSince(const MachineState& before) {
  const MachineDiff diff = DiffMachineStates(before, Snapshot("after"), WineChanges());
  std::cout << "Wine's own changes:\n" << Lines(diff.expected);
  return diff.unexpected;
}

}  // namespace testing_support
