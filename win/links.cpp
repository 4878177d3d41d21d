#include "win/links.h"

namespace win {
namespace {

// `path` up to each backslash after `from`, `from` first, then `path`
// itself when `withLast`.
std::vector<std::wstring> FoldersOnTheWay(const std::wstring& from, const std::wstring& path, bool withLast) {
  std::vector<std::wstring> folders{from};
  for (size_t at = path.find(L'\\', from.size() + 1); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    folders.push_back(path.substr(0, at));
  }
  if (withLast && path.size() > from.size()) folders.push_back(path);
  return folders;
}

// Where the root of a full path ends: after "C:\\", after
// "\\\\server\\share\\", either behind "\\\\?\\" ("\\\\?\\UNC\\" for a
// share); 0 when it has none of these forms.
size_t RootLength(const std::wstring& path) {
  size_t at = 0;
  bool share = false;
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
    at = 4;
    if (path.compare(at, 4, L"UNC\\") == 0) {
      at += 4;
      share = true;
    }
  } else if (path.starts_with(L"\\\\")) {
    at = 2;
    share = true;
  }
  if (!share) return path.size() >= at + 3 && path[at + 1] == L':' && path[at + 2] == L'\\' ? at + 3 : 0;
  const size_t server = path.find(L'\\', at);
  const size_t shareEnd = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
  return shareEnd == std::wstring::npos ? 0 : shareEnd + 1;
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

bool IsLink(const std::wstring& path) {
  // The attributes of the name itself: for a link they are the link's.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool PassesThroughLink(const std::wstring& from, const std::wstring& path, bool withLast) {
  for (const std::wstring& folder : FoldersOnTheWay(from, path, withLast)) {
    if (IsLink(folder)) return true;
  }
  return false;
}

bool PathPassesThroughLink(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return IsLink(path);
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  const size_t root = RootLength(full);
  if (root == 0) return IsLink(full);
  const size_t first = full.find(L'\\', root);
  const std::wstring from = full.substr(0, first);
  return from.size() > root && PassesThroughLink(from, full, true);
}

HeldWay::HeldWay(const std::wstring& from, const std::wstring& path) {
  for (const std::wstring& folder : FoldersOnTheWay(from, path, false)) {
    // Listing access takes part in the system's sharing rules (an open for
    // attributes alone would not); no FILE_SHARE_DELETE: whoever asks to
    // rename or delete the folder meanwhile is refused.
    UniqueFile handle(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
      sound_ = IsMissing(GetLastError());
      return;
    }
    held_.push_back(std::move(handle));
    // Looked at by name, once held: the name cannot change meanwhile.
    if (IsLink(folder)) {
      sound_ = false;
      return;
    }
  }
}

}  // namespace win
