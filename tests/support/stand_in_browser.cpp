#include "stand_in_browser.h"

#include <windows.h>

#include <string>

#include "base/error.h"
#include "win/handles.h"
#include "win/text.h"
#include "probes.h"
#include "shell_checks.h"
#include "test_paths.h"

namespace testing_support {
namespace {

// The names of the records in `folder`: the command lines ("*.log"), or
// the processes that started the browser ("*.parent").
std::vector<std::wstring> RecordNames(const std::wstring& folder, const wchar_t* pattern = L"*.log") {
  std::vector<std::wstring> names;
  for (const FolderEntry& entry : FolderEntries(folder, pattern)) names.push_back(folder + L"\\" + entry.name);
  return names;
}

}  // namespace

StandInBrowser::StandInBrowser(const std::wstring& folder) : folder_(folder), exe_(folder + L"\\browser.exe") {
  CreateDirectoryW(folder_.c_str(), nullptr);
  if (!CopyFileW(ProgramFromEnvironment(L"URL_RECORDER").c_str(), exe_.c_str(), FALSE)) {
    throw setup::Error("cannot copy the stand-in browser");
  }
}

void StandInBrowser::Register() const { SetRegText(HKEY_CLASSES_ROOT, kHtmlOpenCommand, nullptr, Command()); }

std::vector<std::wstring> StandInBrowser::Records() const {
  std::vector<std::wstring> records;
  for (const std::wstring& name : RecordNames(folder_)) {
    // Wine's rename keeps the recorder's handle (with delete access) open
    // for a moment after the record appears under its name: share it.
    const win::UniqueFile file(CreateFileW(name.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (!file) throw setup::Error("cannot open " + win::Utf8FromWide(name));
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    records.emplace_back(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  }
  return records;
}

std::vector<DWORD> StandInBrowser::Parents() const {
  std::vector<DWORD> parents;
  for (const std::wstring& name : RecordNames(folder_, L"*.parent")) {
    parents.push_back(static_cast<DWORD>(std::stoul(ReadFileBytes(name))));
  }
  return parents;
}

void StandInBrowser::RemoveRecords() const {
  for (const wchar_t* pattern : {L"*.log", L"*.parent"}) {
    for (const std::wstring& name : RecordNames(folder_, pattern)) DeleteFileW(name.c_str());
  }
}

}  // namespace testing_support
