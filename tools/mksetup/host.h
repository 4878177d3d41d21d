#pragma once
// What mksetup needs of the system it runs on: whole files read and
// written, the cores it may use, its own file. host_posix.cpp serves Linux,
// host_win.cpp Windows; everything else in mksetup is the same on both.
// Paths given as text are UTF-8 on both hosts.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The path that UTF-8 `text` names, and back (never the ANSI code page,
// which on Windows holds few of the characters a path may have).
inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The whole file; throws setup::Error naming it with the system's reason.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// The permission bits of a file, for a file made from it; 0755 when they
// cannot be read, and on Windows, where files have none.
unsigned FileMode(const std::filesystem::path& path);

// Writes `bytes` to a temporary file beside `path`, then renames it to
// `path`, replacing an older file. Throws setup::Error; the temporary file
// is removed on failure, and an older `path` stays as it was. `mode`: the
// permission bits (not on Windows).
void WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes, unsigned mode);

// The cores this process may use, at least 1.
unsigned UsableCores();

// This program's own file, or an empty path when the system does not say.
std::filesystem::path OwnExecutable();

}  // namespace setup
