#pragma once
// The state of the machine as programs see it, for tests that must leave it
// as they found it: every registry key and value of HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, and every folder and file of drive C: (size and a hash
// of the content), taken from inside Wine through the system's own calls,
// then compared item by item.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// Items by name, each with what it holds. A name starts with its kind:
//   key HKLM\Software\Zentak
//   value HKLM\Software\Zentak [Site]        ([] is a key's default value)
//   folder C:\TAVRO-X
//   file C:\TAVRO-X\Readme.txt
//   link C:\users\me\Templates              (a folder that leads elsewhere)
// and the text beside it is the content: a value's type and data, a file's
// size and hash; empty for keys, folders and links.
//
// The registry is walked as it is stored: from the 64-bit view, whatever
// this program's own, so a 32-bit program's HKLM\Software\X is seen where
// it lies, as HKLM\Software\Wow6432Node\X. Registry links are recorded as
// keys with their target and not followed, so no key is seen twice. The
// files are walked without the 32-bit file-system redirection, so
// C:\windows\system32 is the real one.
struct MachineState {
  std::map<std::string, std::string> items;
};

// Wine registers its display devices in the registry the first time a
// program of the session needs the display; on Windows they are there from
// the start. Call it before the first state, so that it is not a change.
void RegisterDisplayDevices();

// Takes the state of the machine: some 45000 items, in a second or two
// (every file is read, drive C: holds over a gigabyte of Wine's own).
MachineState TakeMachineState();

// The differences from `before` to `after`, one a line, sorted by name:
//   added file C:\TAVRO-X\Readme.txt: 120 bytes #1a2b3c4d5e6f7a8b
//   removed key HKLM\Software\Zentak
//   changed value HKCU\Software\X [Count]: REG_DWORD 1 -> REG_DWORD 2
// Those of items named in `expected` are kept apart from the others.
struct MachineDiff {
  std::vector<std::string> unexpected;
  std::vector<std::string> expected;
};
MachineDiff DiffMachineStates(const MachineState& before, const MachineState& after,
                              const std::set<std::string>& expected = {});

// Lines of a diff, each indented on a line of its own: for a message.
std::string Lines(const std::vector<std::string>& lines);

// Where this program's HKLM\Software lies as the state names it (the stored
// tree): "HKLM\Software\" for a 64-bit program, "HKLM\Software\Wow6432Node\"
// for a 32-bit one.
#ifdef _WIN64
inline constexpr char kStoredSoftware[] = "HKLM\\Software\\";
#else
inline constexpr char kStoredSoftware[] = "HKLM\\Software\\Wow6432Node\\";
#endif

// What Wine itself changes across the steps of a test that installs and
// removes a product (a program with a window and a message box started and
// ended, a restart) when nothing is installed, each item with the reason.
// Found, and kept honest, by MachineSnapshotTest.WineAloneChangesOnlyTheListedItems.
// Exact item names only: an entry never covers a tree that a product may
// write to.
struct WineChange {
  const char* item;
  const char* why;
};
inline constexpr WineChange kWineChanges[] = {
    {"key HKCU\\Software\\Wine\\Temporary System Parameters\\Control Panel\\Mouse",
     "Wine's own cache of the mouse settings, made the first time a window reads one (a message box, hover "
     "tracking); Wine's private key, not a setting a program made"},
};
// The items of kWineChanges, as DiffMachineStates takes them.
std::set<std::string> WineChanges();

}  // namespace testing_support
