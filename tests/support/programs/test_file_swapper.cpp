// Another program of the user, which tries to put a file of its own in the
// place of one that the installer wrote:
//   test_file_swapper.exe delete-and-plant TARGET SOURCE   deletes TARGET, copies SOURCE to its name
//   test_file_swapper.exe rename-over TARGET SOURCE        moves SOURCE onto TARGET, replacing it
//   test_file_swapper.exe rename-away TARGET SOURCE        moves TARGET aside, copies SOURCE to its name
//   test_file_swapper.exe write-into TARGET SOURCE         opens TARGET for writing, writes SOURCE's bytes
// Exits with 0 when it succeeded, else with the system's error code of the
// step that failed (255 for a wrong command line).
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

DWORD Failed() { return GetLastError() ? GetLastError() : 255; }

DWORD WriteInto(const wchar_t* target, const wchar_t* source) {
  HANDLE in = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return Failed();
  std::vector<char> bytes(GetFileSize(in, nullptr));
  DWORD n = 0;
  const BOOL read = bytes.empty() || ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(in);
  if (!read) return Failed();
  HANDLE out = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return Failed();
  const BOOL written = WriteFile(out, bytes.data(), n, &n, nullptr) && SetEndOfFile(out);
  const DWORD error = written ? 0 : Failed();
  CloseHandle(out);
  return error;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 255;
  const std::wstring op = argv[1];
  const wchar_t* target = argv[2];
  const wchar_t* source = argv[3];
  if (op == L"delete-and-plant") {
    if (!DeleteFileW(target) || !CopyFileW(source, target, FALSE)) return static_cast<int>(Failed());
  } else if (op == L"rename-over") {
    if (!MoveFileExW(source, target, MOVEFILE_REPLACE_EXISTING)) return static_cast<int>(Failed());
  } else if (op == L"rename-away") {
    if (!MoveFileExW(target, (std::wstring(target) + L".old").c_str(), MOVEFILE_REPLACE_EXISTING) ||
        !CopyFileW(source, target, FALSE)) {
      return static_cast<int>(Failed());
    }
  } else if (op == L"write-into") {
    return static_cast<int>(WriteInto(target, source));
  } else {
    return 255;
  }
  return 0;
}
