#include "test_paths.h"

#include <windows.h>

#include "base/error.h"
#include "probes.h"
#include "win/text.h"

namespace testing_support {

std::wstring WinPathFromUnix(const std::string& unixPath) {
  std::wstring out = L"Z:";
  for (const wchar_t c : win::WideFromUtf8(unixPath)) out += (c == L'/') ? L'\\' : c;
  return out;
}

std::wstring EnvVar(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), n));
  return value;
}

std::wstring ProgramFromEnvironment(const wchar_t* name) {
  const std::wstring value = EnvVar(name);
  if (value.empty()) throw setup::Error("environment variable " + win::Utf8FromWide(name) + " is not set");
  return value[0] == L'/' ? WinPathFromUnix(win::Utf8FromWide(value)) : value;
}

std::wstring StubPath() { return ProgramFromEnvironment(L"SETUP_STUB"); }

std::wstring ArtifactPath(const std::wstring& name) {
  const std::wstring dir = EnvVar(L"ARTIFACT_DIR");
  return (dir.empty() ? L"." : dir) + L"\\" + name;
}

ScratchFolder::ScratchFolder(const std::wstring& stem) {
  for (int i = 0;; ++i) {
    path_ = L"C:\\" + stem + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(i);
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw setup::Error("cannot create a scratch folder");
  }
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

}  // namespace testing_support
