#include "tools/mksetup/host.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>
#include <utility>

#include "base/error.h"
#include "base/strings.h"
#include "win/handles.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

std::string QuotedPath(const fs::path& path) { return Quoted(Utf8FromPath(path)); }

// The system's text for `error`, in UTF-8, without the closing full stop.
std::string Reason(DWORD error = GetLastError()) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const win::UniqueLocalMemory owned(text);
  std::wstring wide(text ? text : L"", length);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.' || wide.back() == L' ')) {
    wide.pop_back();
  }
  if (wide.empty()) return "system error " + std::to_string(error);
  return Utf8FromPath(fs::path(wide));
}

// A new file beside `path` that no other has: `path` with a suffix.
std::pair<fs::path, win::UniqueFile> CreateTemporaryBeside(const fs::path& path) {
  const unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
  for (unsigned attempt = 0;; ++attempt) {
    wchar_t suffix[32];
    swprintf(suffix, std::size(suffix), L".%06llx", (seed + attempt * 7919ULL) & 0xFFFFFF);
    fs::path temporary = path;
    temporary += suffix;
    win::UniqueFile file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return {std::move(temporary), std::move(file)};
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      throw Error("Cannot create a file beside " + QuotedPath(path) + ": " + Reason(error));
    }
  }
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Error("Cannot read " + QuotedPath(path) + ": it is a folder");
  }
  const win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) throw Error("Cannot read " + QuotedPath(path) + ": " + Reason());
  std::vector<uint8_t> bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) bytes.reserve(static_cast<size_t>(size.QuadPart));
  std::vector<uint8_t> buffer(1 << 20);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      throw Error("Cannot read " + QuotedPath(path) + ": " + Reason());
    }
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
}

unsigned FileMode(const fs::path&) { return 0755; }

void WriteFileReplacing(const fs::path& path, std::span<const uint8_t> bytes, unsigned) {
  auto [temporary, file] = CreateTemporaryBeside(path);
  try {
    for (size_t done = 0; done < bytes.size();) {
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 24));
      DWORD n = 0;
      if (!WriteFile(file.get(), bytes.data() + done, piece, &n, nullptr)) {
        throw Error("Cannot write " + QuotedPath(temporary) + ": " + Reason());
      }
      done += n;
    }
    // Closed here, so that an error of the close (data not written) is told.
    if (!CloseHandle(file.release())) throw Error("Cannot write " + QuotedPath(temporary) + ": " + Reason());
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw Error("Cannot create " + QuotedPath(path) + ": " + Reason());
    }
  } catch (...) {
    file.reset();
    DeleteFileW(temporary.c_str());
    throw;
  }
}

unsigned UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

fs::path OwnExecutable() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) return fs::path(name.substr(0, length));
    name.resize(name.size() * 2);
  }
}

}  // namespace setup
