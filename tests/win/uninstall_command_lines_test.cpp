// The command lines the uninstaller is started with, read back by Windows'
// own parser (CommandLineToArgvW, which the uninstaller's entry reads its
// arguments with): the uninstall entry's two, which the list of installed
// programs and deployment tools run, and the one the uninstaller starts its
// copy with. Each must give back exactly the program and the arguments it
// was made from, whatever blanks and characters the paths hold.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "package/installation.h"
#include "tests/support/crafted_installer.h"
#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "uninstall/self_removal_win.h"
#include "win/handles.h"
#include "win/text.h"

namespace testing_support {
namespace {

// `commandLine` as Windows splits it: the program, then its arguments.
std::vector<std::wstring> Argv(const std::wstring& commandLine) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine.c_str(), &count);
  const win::UniqueLocalMemory owned(argv);
  if (!argv) throw setup::Error("CommandLineToArgvW cannot read " + win::Utf8FromWide(commandLine));
  return std::vector<std::wstring>(argv, argv + count);
}

// Install folders, and folders above them, with what a command line may
// take apart: blanks (two in a row too), brackets, the shell's own
// characters, Chinese names.
const wchar_t* const kFolders[] = {
    L"C:\\TAVRO-X",
    L"C:\\Program Files\\青岚 TAVRO-X",
    L"C:\\Program Files (x86)\\Zentak  Apps\\TAVRO-X",
    L"D:\\软件 & 工具\\a;b,c=d^e%PATH%!f",
};

TEST(UninstallCommandLines, TheUninstallEntryNamesTheUninstallerAndItsSwitch) {
  for (const wchar_t* folder : kFolders) {
    SCOPED_TRACE(win::Utf8FromWide(folder));
    const setup::Installation installation =
        setup::DescribeInstallation(setup::ProductRecord(SampleRecord()), win::GbkFromWide(folder));
    const auto value = [&](const std::string& name) {
      for (const setup::RegistryValue& v : installation.uninstallEntry.values) {
        if (v.name == name) return win::WideFromGbk(v.text);
      }
      throw setup::Error("the uninstall entry has no " + name);
    };
    const std::wstring uninstaller = std::wstring(folder) + L"\\uninstall.exe";
    EXPECT_EQ(Argv(value("UninstallString")), std::vector<std::wstring>{uninstaller});
    EXPECT_EQ(Argv(value("QuietUninstallString")), (std::vector<std::wstring>{uninstaller, L"/S"}));
  }
}

// The copy the uninstaller starts of itself (in a folder of its own below
// the Windows folder's Temp) reads its switch, the handle of the process
// to wait for, the uninstaller's file, whether the install folder may go
// at the next restart, and the folders above it. Here the "uninstaller" is
// the stand-in browser, whose copy writes down its command line.
TEST(UninstallCommandLines, TheCopyReadsWhatTheUninstallerGaveIt) {
  ScratchFolder scratch(L"command lines");
  const std::wstring folder = scratch.path() + L"\\青岚 TAVRO-X (x86)";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring ownFile = folder + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(ProgramFromEnvironment(L"URL_RECORDER").c_str(), ownFile.c_str(), FALSE));
  wchar_t windows[MAX_PATH] = {};
  ASSERT_NE(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring temp = std::wstring(windows) + L"\\Temp";
  const std::wstring copyPlaces = L"uninstall." + std::to_wstring(GetCurrentProcessId()) + L".*";

  const struct {
    bool folderMayGoAtRestart;
    std::vector<std::string> foldersAbove;  // GBK, deepest first
  } cases[] = {
      {false, {}},
      {true, {}},
      {false, {win::GbkFromWide(kFolders[2]), win::GbkFromWide(kFolders[1])}},
      {true, {win::GbkFromWide(kFolders[3]), "D:\\软件 & 工具"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.folderMayGoAtRestart) + " " + std::to_string(c.foldersAbove.size()));
    std::vector<std::string> stays;
    ASSERT_TRUE(setup::StartSelfRemoval(ownFile, c.folderMayGoAtRestart, stays, c.foldersAbove));
    EXPECT_TRUE(stays.empty());

    // The copy's folder, and the command line the copy wrote down there.
    std::wstring place, record;
    WaitUntil(
        [&] {
          for (const FolderEntry& entry : FolderEntries(temp, copyPlaces)) {
            place = temp + L"\\" + entry.name;
            for (const FolderEntry& log : FolderEntries(place, L"uninstall.exe.*.log")) record = place + L"\\" + log.name;
          }
          return !record.empty();
        },
        kStepTimeout, "the copy's command line");
    const std::string bytes = ReadFileBytes(record);
    const std::vector<std::wstring> argv =
        Argv(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)));

    ASSERT_GE(argv.size(), 5u);
    EXPECT_EQ(argv[0], place + L"\\uninstall.exe");
    EXPECT_EQ(argv[1], setup::kRemoveAfterSwitch);
    EXPECT_EQ(argv[2].find_first_not_of(L"0123456789"), std::wstring::npos) << win::Utf8FromWide(argv[2]);
    EXPECT_EQ(argv[3], ownFile);
    EXPECT_EQ(argv[4], c.folderMayGoAtRestart ? L"1" : L"0");
    std::vector<std::wstring> above;
    for (const std::string& gbk : c.foldersAbove) above.push_back(win::WideFromGbk(gbk));
    EXPECT_EQ(std::vector<std::wstring>(argv.begin() + 5, argv.end()), above);

    // The copy has ended once its folder can go (its file is free then).
    WaitUntil(
        [&] {
          RemoveTree(place);
          return !Exists(place);
        },
        kStepTimeout, "the copy's folder to go");
  }
}

}  // namespace
}  // namespace testing_support
