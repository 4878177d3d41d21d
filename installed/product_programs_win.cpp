/*
 * Wraps the process helpers for the product's two executables, first turning the GBK install
 * folder into wide text. The two noexcept wrappers turn any exception into an empty list or false.
 */
#include "installed/product_programs_win.h"

#include "installed/texts.h"
#include "shell/process_kill_win.h"
#include "win/text.h"

namespace setup {

std::vector<std::wstring> RunningProductPrograms(const std::string& installFolder) noexcept {
  try {
    return RunningProgramsOf(win::WideFromGbk(installFolder), {kProductProcessName, kUpdaterProcessName});
  } catch (...) {
    return {};  // only an allocation can fail here
  }
}

bool EndProductPrograms(const std::string& installFolder) noexcept {
  try {
    return EndProcessesAndWait(win::WideFromGbk(installFolder), {kProductProcessName, kUpdaterProcessName},
                               kProcessExitTimeoutMs);
  } catch (...) {
    return false;  // only an allocation can fail here
  }
}

std::string EndProgramsQuestion(const std::vector<std::wstring>& running) {
  std::string text = kEndProgramsQuestion;
  // Each running name goes on its own line after the question, in GBK.
  for (const std::wstring& name : running) text += "\r\n" + win::GbkFromWide(name);
  return text;
}

}  // namespace setup
