#pragma once
// Starting a program: the one place that calls CreateProcessW, with an
// attribute list when one is asked for (the parent a child gets, the
// handles it inherits). The handles of what it starts are owned.
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "win/handles.h"

namespace win {

struct ProcessStart {
  std::wstring program;      // a full path
  std::wstring commandLine;  // the whole line, the program's quoted path first
  std::wstring folder;       // empty: this process's
  void* environment = nullptr;  // a UTF-16 block (CREATE_UNICODE_ENVIRONMENT); null: this process's
  bool inheritHandles = false;
};

// One attribute of the new process (UpdateProcThreadAttribute): `value`
// points at `size` bytes that stay valid until the call returns.
struct ProcessAttribute {
  DWORD_PTR id = 0;  // PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, ...
  const void* value = nullptr;
  size_t size = 0;
};

// The started process's handles, closed when this goes.
struct StartedProcess {
  UniqueHandle process;
  UniqueHandle thread;
};

// Starts `start`, with `attribute` in its attribute list when given.
// Nothing when the list cannot be made or the system refuses (the last
// error says why); nothing was started then.
std::optional<StartedProcess> StartProcess(const ProcessStart& start, const ProcessAttribute* attribute = nullptr) noexcept;

}  // namespace win
