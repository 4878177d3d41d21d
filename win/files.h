#pragma once
// Files on disk, named in UTF-16: existence, whole-file reads and writes,
// removal at the next restart, and the path of a module's own file.
#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "win/handles.h"

namespace win {

// Whether `path` names an existing file (a folder does not count).
bool FileExists(const std::wstring& path);
// Whether `path` names an existing folder (a file does not count).
bool IsFolder(const std::wstring& path);

// The whole content of the open `file`, read from its start; `path` names
// it in errors. Throws setup::Error with the system's reason when it cannot
// be read, and for a file over 2 GiB.
std::vector<uint8_t> ReadWholeFile(HANDLE file, const std::wstring& path);

// Replaces the file `path` by a new one holding `bytes` and returns it still
// open with `access`, shared with others as `share` allows. A file of that
// name is deleted first, so the new one starts with none of the old one's
// attributes or security. Throws setup::Error naming the path, with the
// system's reason, when the old file cannot be deleted or the new one
// created or written.
UniqueFile CreateFileHolding(const std::wstring& path, std::span<const uint8_t> bytes, DWORD access, DWORD share);

// CreateFileHolding, shared with nobody, and closed again.
void WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes);

// Asks the system to delete the file or empty folder `path` at the next
// restart; false when it refuses (no right to, say).
bool MarkForRestart(const std::wstring& path);

// The full path of `module`'s file (null: the running executable), of any
// length. Throws setup::Error with the system's reason when it is unknown.
std::wstring ModulePath(HMODULE module = nullptr);

}  // namespace win
