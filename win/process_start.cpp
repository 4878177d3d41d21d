/*
 * Starts a program through CreateProcessW, optionally with an extended startup block whose
 * attribute list holds one attribute. The list lives in a buffer owned by AttributeList, which is
 * built before the call and deleted when StartProcess returns, after CreateProcessW has read it.
 * Every failure, including an allocation that throws, comes back as no value.
 */
#include "win/process_start.h"

#include <vector>

namespace win {
namespace {

// An attribute list of one attribute, deleted when it goes.
class AttributeList {
 public:
  explicit AttributeList(const ProcessAttribute& attribute) {
    SIZE_T size = 0;
    // This first call only asks how large a one-attribute list is; it fails by design and fills
    // `size`. When `size` stays 0, `list_` stays null and get() reports the failure.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return;
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    // `list_` is set before the update so that Delete() undoes the initialisation when the
    // attribute cannot be added; get() then returns null.
    if (!UpdateProcThreadAttribute(list_, 0, attribute.id, const_cast<void*>(attribute.value), attribute.size, nullptr,
                                   nullptr)) {
      Delete();
    }
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList() { Delete(); }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  void Delete() {
    if (list_) DeleteProcThreadAttributeList(list_);
    list_ = nullptr;
  }
  // `list_` points into `buffer_`; the destructor deletes the list before the member buffer is
  // freed.
  std::vector<unsigned char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

std::optional<StartedProcess> StartProcess(const ProcessStart& start, const ProcessAttribute* attribute) noexcept {
  try {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(STARTUPINFOW);
    DWORD flags = start.environment ? CREATE_UNICODE_ENVIRONMENT : 0;
    std::optional<AttributeList> list;
    if (attribute) {
      list.emplace(*attribute);
      if (!list->get()) return std::nullopt;
      startup.StartupInfo.cb = sizeof(startup);
      startup.lpAttributeList = list->get();
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    std::wstring commandLine = start.commandLine;  // CreateProcessW may write into it
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(start.program.c_str(), commandLine.data(), nullptr, nullptr, start.inheritHandles, flags,
                        start.environment, start.folder.empty() ? nullptr : start.folder.c_str(), &startup.StartupInfo,
                        &info)) {
      return std::nullopt;
    }
    // The caller now owns both handles; dropping the result closes them.
    return StartedProcess{UniqueHandle(info.hProcess), UniqueHandle(info.hThread)};
  } catch (...) {
    return std::nullopt;  // only an allocation can fail here
  }
}

}  // namespace win
