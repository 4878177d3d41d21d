#include "stand_in_browser.h"

#include <windows.h>

#include "base/error.h"
#include "probes.h"
#include "shell_checks.h"
#include "test_paths.h"

namespace testing_support {
namespace {

// The names of the records in `folder`.
std::vector<std::wstring> RecordNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*.log").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(folder + L"\\" + data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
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
    const std::string bytes = ReadFileBytes(name);
    records.emplace_back(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  }
  return records;
}

void StandInBrowser::RemoveRecords() const {
  for (const std::wstring& name : RecordNames(folder_)) DeleteFileW(name.c_str());
}

}  // namespace testing_support
