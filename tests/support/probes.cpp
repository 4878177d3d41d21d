#include "probes.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "base/error.h"
#include "win/handles.h"
#include "win/text.h"

namespace testing_support {

// --- Files and folders ---

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Names(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return {};
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  std::wstring joined;
  for (const auto& n : names) joined += (joined.empty() ? L"" : L"|") + n;
  return joined;
}

std::string ReadFileBytes(const std::wstring& path) {
  win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) throw setup::Error("cannot open " + win::Utf8FromWide(path));
  std::string bytes;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) throw setup::Error("cannot create " + win::Utf8FromWide(path));
  DWORD n = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n != bytes.size()) {
    throw setup::Error("cannot write " + win::Utf8FromWide(path));
  }
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

// --- The registry ---

bool KeyExists(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

bool ValueExists(HKEY root, const std::wstring& key, const wchar_t* name) {
  return RegGetValueW(root, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<std::wstring> RegText(HKEY root, const std::wstring& key, const wchar_t* name) {
  std::wstring text(256, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &size);
    if (status == ERROR_MORE_DATA) {
      text.resize(size / sizeof(wchar_t) + 1);
      continue;
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    text.resize(wcsnlen(text.data(), size / sizeof(wchar_t)));  // up to the terminator the call adds
    return text;
  }
}

std::optional<DWORD> RegNumber(HKEY root, const std::wstring& key, const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

LSTATUS SetRegText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text, DWORD type) {
  return RegSetKeyValueW(root, key.c_str(), name, type, text.c_str(),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LSTATUS SetRegNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD number) {
  return RegSetKeyValueW(root, key.c_str(), name, REG_DWORD, &number, sizeof number);
}

SavedRegValue::SavedRegValue(HKEY root, std::wstring key, const wchar_t* name)
    : root_(root), key_(std::move(key)), name_(name) {
  std::string bytes;
  for (;;) {
    DWORD size = static_cast<DWORD>(bytes.size());
    const LSTATUS status = RegGetValueW(root_, key_.c_str(), name_, RRF_RT_ANY | RRF_NOEXPAND, &savedType_,
                                        bytes.empty() ? nullptr : bytes.data(), &size);
    if (status == ERROR_SUCCESS && size <= bytes.size()) {
      bytes.resize(size);
      saved_ = std::move(bytes);
      return;
    }
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return;
    bytes.resize(size + 2);  // room for the terminator a text is read with
  }
}

SavedRegValue::~SavedRegValue() {
  if (!saved_) {
    Remove();
    return;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, name_, 0, savedType_, reinterpret_cast<const BYTE*>(saved_->data()),
                 static_cast<DWORD>(saved_->size()));
  RegCloseKey(key);
}

}  // namespace testing_support
