// Files on disk through win/files.h, and the package source of a module,
// against the real file system of the test prefix.
#include "win/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/error.h"
#include "package/package_source_win.h"
#include "tests/support/probes.h"
#include "tests/support/test_paths.h"
#include "win/handles.h"
#include "win/text.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

// Views the string's bytes without copying them. A temporary such as Span("new") lives until the
// end of the call that uses it.
std::span<const uint8_t> Span(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(FilesTest, ExistenceTellsFilesFromFolders) {
  ScratchFolder scratch(L"exists");
  const std::wstring file = scratch.path() + L"\\文件.txt";
  const std::wstring folder = scratch.path() + L"\\文件夹";
  WriteFileBytes(file, "x");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // A trailing backslash still names the folder. A path below a file is neither a file nor a
  // folder.
  const struct {
    std::wstring path;
    bool file, isFolder;
  } cases[] = {
      {file, true, false},
      {folder, false, true},
      {folder + L"\\", false, true},
      {scratch.path() + L"\\missing", false, false},
      {file + L"\\below", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(win::Utf8FromWide(c.path));
    EXPECT_EQ(win::FileExists(c.path), c.file);
    EXPECT_EQ(win::IsFolder(c.path), c.isFolder);
  }
}

// What is at the path before the write, and what the write then does.
TEST(FilesTest, WriteWholeFileReplacesOnlyWhatItCanDelete) {
  ScratchFolder scratch(L"write");
  const std::wstring path = scratch.path() + L"\\out.bin";
  const struct {
    const char* what;
    std::function<void()> before;
    std::string error;  // the error begins with this; empty: written
    std::string after;  // the file's content afterwards
  } cases[] = {
      {"nothing", [] {}, "", "new"},
      {"a longer file", [&] { WriteFileBytes(path, "an old content, longer than the new"); }, "", "new"},
      {"a read-only file",
       [&] {
         WriteFileBytes(path, "kept");
         SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
       },
       "Cannot delete file \"" + win::Utf8FromWide(path) + "\": ", "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no file. The read-only attribute is cleared first, since the last case
    // leaves a read-only file that DeleteFileW would otherwise refuse.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
    c.before();
    std::string error;
    try {
      win::WriteWholeFile(path, Span("new"));
    } catch (const setup::Error& e) {
      error = e.what();
    }
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      // Only the prefix is compared, because the rest of the message carries system error text;
      // rfind(prefix, 0) == 0 means the error starts with the prefix.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // In the read-only case the old "kept" content survives, so a failed delete leaves the file as
    // it was.
    EXPECT_EQ(ReadFileBytes(path), c.after);
  }
  // Leaves the last case's file writable again.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FilesTest, AFolderInTheWayIsReportedAndKept) {
  ScratchFolder scratch(L"write");
  const std::wstring path = scratch.path() + L"\\out.bin";
  // A folder takes the file's name, so creating the file must fail.
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  try {
    win::WriteWholeFile(path, Span("new"));
    ADD_FAILURE() << "no error";
  } catch (const setup::Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + win::Utf8FromWide(path) + "\": ", 0), 0u)
        << e.what();
  }
  EXPECT_TRUE(win::IsFolder(path));
}

TEST(FilesTest, TheFileHeldIsReadBackWhole) {
  ScratchFolder scratch(L"held");
  const std::wstring path = scratch.path() + L"\\held.bin";
  std::string bytes(100000, '\0');
  // Multiplying by 7, an odd number, gives a byte pattern that repeats every 256 bytes and
  // includes zero bytes, so a read that stops early or at a zero byte shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const win::UniqueFile file = win::CreateFileHolding(path, Span(bytes), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  const std::vector<uint8_t> read = win::ReadWholeFile(file.get(), path);
  EXPECT_TRUE(std::string(read.begin(), read.end()) == bytes);
  // Others may read it meanwhile, but not write it.
  win::UniqueFile writer(
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  // The holder shares only reading, so an open that asks for write access fails.
  EXPECT_FALSE(writer);
}

// A module whose file lies deeper than MAX_PATH characters: its path comes
// whole, and so does the folder of the package it carries.
TEST(FilesTest, ModulePathsLongerThanMaxPathComeWhole) {
  ScratchFolder scratch(L"module");
  std::wstring folder = scratch.path();
  while (folder.size() < 2 * MAX_PATH) {
    folder += L"\\" + std::wstring(50, L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr)) << GetLastError();
  }
  const std::wstring helper = testing_support::ProgramFromEnvironment(L"TEST_MODULE");
  const std::wstring copy = folder + L"\\test_module.dll";
  ASSERT_TRUE(CopyFileW(helper.c_str(), (L"\\\\?\\" + copy).c_str(), FALSE)) << GetLastError();

  HMODULE module = LoadLibraryW((L"\\\\?\\" + copy).c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  std::wstring path = win::ModulePath(module);
  // The prefix is stripped only when it is present, so both forms compare against the same plain
  // path.
  if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);  // as the system may keep it
  EXPECT_EQ(path, copy);
  std::wstring packageFolder = setup::PackageOfModule(module).folder;
  if (packageFolder.rfind(L"\\\\?\\", 0) == 0) packageFolder.erase(0, 4);
  // The package folder is expected to end with a backslash.
  EXPECT_EQ(packageFolder, folder + L"\\");
  FreeLibrary(module);
  DeleteFileW((L"\\\\?\\" + copy).c_str());
}

}  // namespace
