/*
 * Takes a snapshot of the machine as named items, each with a text, and compares two snapshots.
 * The items cover registry keys and values under HKLM and HKCU, and folders, links and files on
 * drive C:. Each item name starts with its kind ("key ", "value ", "folder ", "link ", "file ")
 * and its full path. File contents and long texts are reduced to a Hash text, and Quoted, Bytes
 * and ValueText render registry data. DiffMachineStates walks both item maps in name order as a
 * merge. That relies on the items being kept sorted by name.
 */
#include "machine_state.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "win/handles.h"
#include "win/text.h"

namespace testing_support {
namespace {

// --- Describing content ---

// A 64-bit hash of bytes, fast enough for the gigabyte of Wine's programs
// on drive C:. Not cryptographic: it tells a changed file from its old
// content, nothing more. The same bytes give the same hash however they
// are handed in.
class Hash {
 public:
  // First completes any partial word left by an earlier call, one byte at a time, then mixes whole
  // 8-byte words, then keeps the tail pending. Example: Add of 3 bytes then 13 mixes the same two
  // words as one Add of 16. The memcpy words match Take's little-endian assembly on this
  // little-endian target.
  void Add(const uint8_t* bytes, size_t size) {
    length_ += size;
    for (; size > 0 && filled_ > 0; ++bytes, --size) Take(*bytes);
    for (; size >= 8; bytes += 8, size -= 8) {
      uint64_t word;
      memcpy(&word, bytes, 8);
      Mix(word);
    }
    for (; size > 0; ++bytes, --size) Take(*bytes);
  }
  // Mixes any pending tail and then the total length. Without the length, "ab" and "ab\0" would
  // leave the same pending word. The final shifts and multiply spread the bits, and the result
  // prints as '#' plus 16 hex digits, which is 17 characters plus the null and fits the 24-byte
  // buffer.
  std::string Text() const {
    uint64_t h = state_;
    if (filled_ > 0) h = Mixed(h, pending_);
    h = Mixed(h, length_);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    char text[24];
    snprintf(text, sizeof text, "#%016llx", static_cast<unsigned long long>(h));
    return text;
  }

 private:
  // Collects a word that straddles two calls.
  void Take(uint8_t byte) {
    // Byte n of a word goes to bits 8n to 8n+7, in little-endian order.
    pending_ |= static_cast<uint64_t>(byte) << (8 * filled_);
    if (++filled_ == 8) {
      Mix(pending_);
      pending_ = 0;
      filled_ = 0;
    }
  }
  void Mix(uint64_t word) { state_ = Mixed(state_, word); }
  static uint64_t Mixed(uint64_t state, uint64_t word) {
    state ^= word * 0x9e3779b97f4a7c15ULL;
    return ((state << 31) | (state >> 33)) * 0xbf58476d1ce4e5b9ULL;
  }
  uint64_t state_ = 0x243f6a8885a308d3ULL;
  // Holds up to seven bytes not yet mixed; filled_ counts them and stays in the range 0 to 7
  // between calls.
  uint64_t pending_ = 0;
  unsigned filled_ = 0;
  // Counts every byte ever added, including those still pending.
  uint64_t length_ = 0;
};

std::string HashOf(const uint8_t* bytes, size_t size) {
  Hash hash;
  hash.Add(bytes, size);
  return hash.Text();
}

// Text in double quotes, in UTF-8, with quotes, backslashes and control
// characters escaped; long texts end in their length and hash, so two
// different texts never read the same.
std::string Quoted(std::wstring_view text) {
  constexpr size_t kShown = 160;
  // Only the first 160 characters are escaped and shown.
  std::wstring shown(text.substr(0, kShown));
  std::string out = "\"";
  for (const wchar_t c : shown) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char code[8];
      snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(c));
      out += code;
    } else {
      out += win::Utf8FromWide(std::wstring_view(&c, 1));
    }
  }
  out += '"';
  if (text.size() > kShown) {
    // The hash covers the raw wide bytes of the whole text, not just the part shown.
    out += "... (" + std::to_string(text.size()) + " characters " +
           HashOf(reinterpret_cast<const uint8_t*>(text.data()), text.size() * sizeof(wchar_t)) + ")";
  }
  return out;
}

// Shows the first 32 bytes as hex. Longer data adds its size and a hash of all its bytes.
std::string Bytes(const std::vector<uint8_t>& data) {
  constexpr size_t kShown = 32;
  std::string out;
  for (size_t i = 0; i < data.size() && i < kShown; ++i) {
    char hex[4];
    snprintf(hex, sizeof hex, "%02x", data[i]);
    out += hex;
  }
  if (data.size() > kShown) out += "... (" + std::to_string(data.size()) + " bytes " + HashOf(data.data(), data.size()) + ")";
  return out;
}

// The wide characters of string data, without the terminating nulls.
std::wstring WideData(const std::vector<uint8_t>& data) {
  // An odd last byte is dropped, and every trailing null is stripped, including a multi-string's
  // double null.
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

std::string ValueText(DWORD type, const std::vector<uint8_t>& data) {
  // String types are decoded only when the data has an even size. Otherwise, like a DWORD or QWORD
  // of the wrong size or an unknown type, they fall through to the raw form at the end.
  const bool wide = data.size() % sizeof(wchar_t) == 0;
  switch (type) {
    case REG_SZ:
      if (wide) return "REG_SZ " + Quoted(WideData(data));
      break;
    case REG_EXPAND_SZ:
      if (wide) return "REG_EXPAND_SZ " + Quoted(WideData(data));
      break;
    case REG_LINK:
      if (wide) return "REG_LINK " + Quoted(WideData(data));
      break;
    case REG_MULTI_SZ:
      if (wide) {
        std::string out = "REG_MULTI_SZ [";
        const std::wstring all = WideData(data);
        // Splits at each null. Example: "a\0\0b" gives "a", "" and "b", and empty data gives
        // "REG_MULTI_SZ []".
        for (size_t start = 0; start < all.size();) {
          const size_t end = std::min(all.find(L'\0', start), all.size());
          if (start) out += ", ";
          out += Quoted(std::wstring_view(all).substr(start, end - start));
          start = end + 1;
        }
        return out + "]";
      }
      break;
    case REG_DWORD:
      if (data.size() == 4) {
        uint32_t n;
        memcpy(&n, data.data(), 4);
        return "REG_DWORD " + std::to_string(n);
      }
      break;
    case REG_QWORD:
      if (data.size() == 8) {
        uint64_t n;
        memcpy(&n, data.data(), 8);
        return "REG_QWORD " + std::to_string(n);
      }
      break;
    default:
      break;
  }
  return "type " + std::to_string(type) + " " + Bytes(data);
}

// --- The registry ---

class RegistryWalk {
 public:
  explicit RegistryWalk(MachineState& state) : state_(state) {}

  // An empty sub opens the root itself, through the null subkey below. The name becomes the prefix
  // of every item under this root.
  void Root(HKEY root, const std::string& name) { Key(root, L"", name); }

 private:
  // Records the key `sub` of `parent`, named `name`, with its values, then
  // everything below it. The key is opened itself, not the key a link
  // leads to, in the registry as stored (the 64-bit view).
  void Key(HKEY parent, const std::wstring& sub, const std::string& name) {
    HKEY opened = nullptr;
    // REG_OPTION_OPEN_LINK opens a link key itself, so its target is not walked a second time
    // under the link's name.
    const LSTATUS status = RegOpenKeyExW(parent, sub.empty() ? nullptr : sub.c_str(), REG_OPTION_OPEN_LINK,
                                         KEY_READ | KEY_WOW64_64KEY, &opened);
    if (status != ERROR_SUCCESS) {
      // The failure becomes the key's text, so a key that turns unreadable between snapshots shows
      // as changed.
      state_.items["key " + name] = "cannot be opened: error " + std::to_string(status);
      return;
    }
    const win::UniqueKey key(opened);
    state_.items["key " + name] = "";
    Values(key.get(), name);
    // The subkey list is taken in full before descending, and the walk is depth-first.
    for (const std::wstring& child : Subkeys(key.get())) Key(key.get(), child, name + "\\" + win::Utf8FromWide(child));
  }

  void Values(HKEY key, const std::string& keyName) {
    std::vector<wchar_t> valueName(16384 + 1);
    std::vector<uint8_t> data(4096);
    for (DWORD i = 0;; ++i) {
      DWORD nameLength = static_cast<DWORD>(valueName.size());
      DWORD size = static_cast<DWORD>(data.size());
      DWORD type = 0;
      LSTATUS status = RegEnumValueW(key, i, valueName.data(), &nameLength, nullptr, &type, data.data(), &size);
      // On ERROR_MORE_DATA, size holds the length needed, so the call is repeated once with a
      // buffer that large. nameLength is reset because the first call overwrote it.
      if (status == ERROR_MORE_DATA) {
        data.resize(size);
        nameLength = static_cast<DWORD>(valueName.size());
        status = RegEnumValueW(key, i, valueName.data(), &nameLength, nullptr, &type, data.data(), &size);
      }
      if (status == ERROR_NO_MORE_ITEMS) return;
      const std::string name = "value " + keyName + " [" + win::Utf8FromWide({valueName.data(), nameLength}) + "]";
      if (status == ERROR_MORE_DATA) {  // grew between the two calls
        state_.items[name] = "cannot be read: it keeps growing";
        continue;
      }
      if (status != ERROR_SUCCESS) {  // Wine's performance texts, say
        // Overwrites the key's own item and skips the rest of its values.
        state_.items["key " + keyName] = "its values cannot be listed: error " + std::to_string(status);
        return;
      }
      // Only size bytes are taken, since the buffer may still be larger from an earlier value.
      state_.items[name] = ValueText(type, std::vector<uint8_t>(data.begin(), data.begin() + size));
    }
  }

  static std::vector<std::wstring> Subkeys(HKEY key) {
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      // The length is in characters and must be reset on each call, which overwrites it with the
      // name's length. The listing ends at ERROR_NO_MORE_ITEMS or any other failure.
      DWORD length = 256;
      if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }

  MachineState& state_;
};

// --- Files ---

// Turns off the 32-bit file-system redirection of this thread for the
// guard's life (nothing to do in a 64-bit program).
class NativeFileSystem {
 public:
  NativeFileSystem() { Wow64DisableWow64FsRedirection(&old_); }
  NativeFileSystem(const NativeFileSystem&) = delete;
  NativeFileSystem& operator=(const NativeFileSystem&) = delete;
  ~NativeFileSystem() { Wow64RevertWow64FsRedirection(old_); }

 private:
  void* old_ = nullptr;
};

class FileWalk {
 public:
  explicit FileWalk(MachineState& state) : state_(state) {}

  // Records all entries of this folder and closes the find handle before descending, so only one
  // search is open at a time. Reparse points are recorded as links and never entered.
  void Folder(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A folder that cannot be listed keeps its own "folder" item with no children.
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> folders;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      const std::string childName = win::Utf8FromWide(child);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        state_.items["link " + childName] = "";
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        state_.items["folder " + childName] = "";
        folders.push_back(child);
      } else {
        File(child, childName, data);
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    for (const std::wstring& folder : folders) Folder(folder);
  }

 private:
  void File(const std::wstring& path, const std::string& name, const WIN32_FIND_DATAW& data) {
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    state_.items["file " + name] = std::to_string(size) + " bytes " + ContentHash(path);
  }

  std::string ContentHash(const std::wstring& path) {
    // The wide share flags let the file be read while another process has it open for writing or
    // deleting.
    const win::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return "(cannot be read: error " + std::to_string(GetLastError()) + ")";
    // The 1 MiB buffer lives in the walk and is reused for every file.
    buffer_.resize(1 << 20);
    Hash hash;
    DWORD read = 0;
    // Stops at the end of the file (read is 0) or at a failed read. After a failed read, the hash
    // covers only the bytes read so far.
    while (ReadFile(file.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &read, nullptr) && read > 0) {
      hash.Add(buffer_.data(), read);
    }
    return hash.Text();
  }

  MachineState& state_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

void RegisterDisplayDevices() {
  // Both calls are made for their effect on the machine; their results are discarded.
  GetDesktopWindow();
  DISPLAY_DEVICEW device{};
  device.cb = sizeof device;
  EnumDisplayDevicesW(nullptr, 0, &device, 0);
}

MachineState TakeMachineState() {
  MachineState state;
  RegistryWalk registry(state);
  registry.Root(HKEY_LOCAL_MACHINE, "HKLM");
  registry.Root(HKEY_CURRENT_USER, "HKCU");
  // The guard covers only the file walk and lasts until the return, after the registry has been
  // read.
  const NativeFileSystem native;
  FileWalk(state).Folder(L"C:");
  return state;
}

// A merge of two name-ordered maps. A name only in before is "removed", a name only in after is
// "added", and a name in both with different texts is "changed" with "old -> new". Each line goes
// to expected when its name is listed there, else to unexpected. Example: before {A:1, B:2} and
// after {B:3, C:4} give "removed A: 1", "changed B: 2 -> 3" and "added C: 4".
MachineDiff DiffMachineStates(const MachineState& before, const MachineState& after,
                              const std::set<std::string>& expected) {
  MachineDiff diff;
  auto b = before.items.begin();
  auto a = after.items.begin();
  const auto line = [&](const char* what, const std::string& name, const std::string& text) {
    (expected.count(name) ? diff.expected : diff.unexpected).push_back(what + name + (text.empty() ? "" : ": " + text));
  };
  while (b != before.items.end() || a != after.items.end()) {
    // Takes the before side when the after side is used up or the before name sorts first.
    if (a == after.items.end() || (b != before.items.end() && b->first < a->first)) {
      line("removed ", b->first, b->second);
      ++b;
    } else if (b == before.items.end() || a->first < b->first) {
      line("added ", a->first, a->second);
      ++a;
    } else {
      if (a->second != b->second) line("changed ", a->first, b->second + " -> " + a->second);
      ++a;
      ++b;
    }
  }
  return diff;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  // Each line is indented two spaces and ends with a newline; no lines give an empty text.
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

std::set<std::string> WineChanges() {
  std::set<std::string> items;
  // Only the item names are kept, and a name listed twice appears once.
  for (const WineChange& change : kWineChanges) items.insert(change.item);
  return items;
}

}  // namespace testing_support
