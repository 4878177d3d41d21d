// The machine-state snapshot that the uninstaller's round trip compares:
// a small fixture of keys, values, folders and files, changed in every way
// between two snapshots, must read back as exactly those changes, named
// where they really lie (the 32-bit program's registry and system folder
// included).
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/support/machine_state.h"
#include "tests/support/probes.h"
#include "tests/support/test_paths.h"
#include "win/text.h"

namespace {

using namespace testing_support;

// A 32-bit program's HKLM\Software (kStoredSoftware) and system32 lie elsewhere.
#ifdef _WIN64
const std::string kSystemFolder = "C:\\windows\\system32\\";
#else
const std::string kSystemFolder = "C:\\windows\\syswow64\\";
#endif
const std::string kSoftware = kStoredSoftware;

void SetText(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& text) {
  ASSERT_EQ(SetRegText(root, key, name, text), ERROR_SUCCESS);
}

void SetNumber(HKEY root, const wchar_t* key, const wchar_t* name, DWORD n) {
  ASSERT_EQ(SetRegNumber(root, key, name, n), ERROR_SUCCESS);
}

// Rewrites a file with other bytes of the same length, keeping its times,
// so only its content tells the change.
void RewriteKeepingTimes(const std::wstring& path, const std::string& bytes) {
  FILETIME created, accessed, written;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  GetFileTime(file, &created, &accessed, &written);
  DWORD n = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  SetFileTime(file, &created, &accessed, &written);
  CloseHandle(file);
}

TEST(MachineStateTest, EveryKindOfChangeIsListedWhereItLies) {
  const wchar_t* key = L"Software\\MachineStateTest";
  SetNumber(HKEY_LOCAL_MACHINE, key, L"kept", 1);
  SetText(HKEY_LOCAL_MACHINE, key, L"removed", L"gone soon");
  SetText(HKEY_LOCAL_MACHINE, key, L"changed", L"before");
  ASSERT_TRUE(CreateDirectoryW(L"C:\\machine_state", nullptr));
  ASSERT_TRUE(CreateDirectoryW(L"C:\\machine_state\\gone", nullptr));
  WriteFileBytes(L"C:\\machine_state\\same size.txt", "abc");
  WriteFileBytes(L"C:\\machine_state\\gone\\file.txt", "x");
  const MachineState before = TakeMachineState();

  ASSERT_EQ(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, L"removed"), ERROR_SUCCESS);
  SetText(HKEY_LOCAL_MACHINE, key, L"changed", L"after");
  SetText(HKEY_CURRENT_USER, L"Software\\MachineStateTest\\Sub", L"", L"默认");
  RewriteKeepingTimes(L"C:\\machine_state\\same size.txt", "abd");
  RemoveTree(L"C:\\machine_state\\gone");
  // A 32-bit program writes this to syswow64.
  WriteFileBytes(L"C:\\windows\\system32\\machine_state.tmp", "new");

  // An item named as expected is set apart by its exact name: its key's
  // subkeys and values are not.
  const MachineDiff diff =
      DiffMachineStates(before, TakeMachineState(), {"key HKCU\\Software\\MachineStateTest"});
  // In the order of the names; files with their size and hash.
  const std::string expected[] = {
      "removed file C:\\machine_state\\gone\\file.txt: 1 bytes #",
      "changed file C:\\machine_state\\same size.txt: 3 bytes #",
      "added file " + kSystemFolder + "machine_state.tmp: 3 bytes #",
      "removed folder C:\\machine_state\\gone",
      "added key HKCU\\Software\\MachineStateTest\\Sub",
      "added value HKCU\\Software\\MachineStateTest\\Sub []: REG_SZ \"" + win::Utf8FromWide(L"默认") + "\"",
      "changed value " + kSoftware + "MachineStateTest [changed]: REG_SZ \"before\" -> REG_SZ \"after\"",
      "removed value " + kSoftware + "MachineStateTest [removed]: REG_SZ \"gone soon\"",
  };
  std::string all;
  for (const std::string& line : diff.unexpected) all += "  " + line + "\n";
  ASSERT_EQ(diff.unexpected.size(), std::size(expected)) << all;
  for (size_t i = 0; i < std::size(expected); ++i) {
    // A file's hash is left open: its line must start so.
    const std::string& want = expected[i];
    const std::string& got = diff.unexpected[i];
    EXPECT_EQ(want.back() == '#' ? got.substr(0, want.size()) : got, want) << all;
  }
  // The same size and the same time: only the content tells the change.
  EXPECT_NE(diff.unexpected[1].find(" -> 3 bytes #"), std::string::npos);
  EXPECT_EQ(diff.expected, std::vector<std::string>{"added key HKCU\\Software\\MachineStateTest"});
}

}  // namespace
