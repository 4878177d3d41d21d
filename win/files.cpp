#include "win/files.h"

#include "base/error.h"
#include "base/strings.h"
#include "win/system_error.h"
#include "win/text.h"

namespace win {
namespace {

std::string QuotedPath(const std::wstring& path) { return setup::Quoted(Utf8FromWide(path)); }

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

}  // namespace

bool FileExists(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<uint8_t> ReadWholeFile(HANDLE file, const std::wstring& path) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
    ThrowSystemError("Cannot read file " + QuotedPath(path));
  }
  if (size.QuadPart > 0x7fffffff) throw setup::Error("File " + QuotedPath(path) + " is too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    ThrowSystemError("Cannot read file " + QuotedPath(path));
  }
  return bytes;
}

UniqueFile CreateFileHolding(const std::wstring& path, std::span<const uint8_t> bytes, DWORD access, DWORD share) {
  // A name that is free takes a new file at once (most of an installation's
  // files). A file there is deleted rather than overwritten: a file that
  // cannot be deleted (read-only, in use) is not replaced either, even where
  // the system would let it be. The first try does not follow a link at the
  // name: a dangling one would otherwise have the new file made where it
  // points; with the flag it counts as a file there, and is deleted.
  UniqueFile file(CreateFileW(path.c_str(), access, share, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    if (FileExists(path) && !DeleteFileW(path.c_str())) ThrowSystemError("Cannot delete file " + QuotedPath(path));
    file.reset(CreateFileW(path.c_str(), access, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) ThrowSystemError("Cannot create file " + QuotedPath(path));
  }
  DWORD written = 0;
  if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                         written != bytes.size())) {
    ThrowSystemError("Cannot write file " + QuotedPath(path));
  }
  return file;
}

void WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes) {
  CreateFileHolding(path, bytes, GENERIC_WRITE, 0);
}

bool MarkForRestart(const std::wstring& path) {
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) ThrowSystemError("Cannot find the program's own file");
    // A path that fills the buffer may have been cut: try again in a larger one.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace win
