// A stand-in browser: writes the command line it was started with (UTF-16)
// to "<own path>.<process id>.log" and exits; before it, the id of the
// process that started it (its parent, in decimal) to
// "<own path>.<process id>.parent". Each file appears whole: it is written
// under another name first and then renamed. A GUI program, like a
// browser: starting it opens no console.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace {

DWORD ParentProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
  }
  CloseHandle(snapshot);
  return parent;
}

// Writes `bytes` to `path`, whole once it appears.
bool WriteWhole(const std::wstring& path, const void* bytes, DWORD size) {
  const std::wstring temp = path + L".tmp";
  const HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok && MoveFileW(temp.c_str(), path.c_str());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n == MAX_PATH) return 1;
  const std::wstring base = std::wstring(self) + L"." + std::to_wstring(GetCurrentProcessId());
  const std::string parent = std::to_string(ParentProcess());
  if (!WriteWhole(base + L".parent", parent.data(), static_cast<DWORD>(parent.size()))) return 1;
  const std::wstring commandLine = GetCommandLineW();
  return WriteWhole(base + L".log", commandLine.data(), static_cast<DWORD>(commandLine.size() * sizeof(wchar_t))) ? 0 : 1;
}
