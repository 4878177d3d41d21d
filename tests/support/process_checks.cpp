/*
 * Puts the test program in a fresh job object so that it and every process started beneath it can
 * be counted, and reads a process's name from the system's process list; the job's accounting and
 * the process list snapshot are read on each call, never cached.
 */
#include "process_checks.h"

#include <tlhelp32.h>

namespace testing_support {

LaunchCounter::LaunchCounter() : job_(CreateJobObjectW(nullptr, nullptr)) {
  AssignProcessToJobObject(job_.get(), GetCurrentProcess());
}

unsigned long LaunchCounter::Total() const {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr);
  // TotalProcesses counts every process that was ever in the job, ended ones included, while
  // ActiveProcesses counts only those still running.
  return info.TotalProcesses;
}

unsigned long LaunchCounter::Running() const {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr);
  return info.ActiveProcesses;
}

std::wstring ListedName(DWORD pid) {
  const win::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  // Stops at the first entry with this id; with no match the result is an empty string.
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == pid) return entry.szExeFile;
  }
  return {};
}

}  // namespace testing_support
