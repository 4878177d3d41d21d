#pragma once
// The stand-in browser (programs/test_url_recorder.cpp), copied into a
// folder of the test's choosing: every start of it records the command
// line it was given in a file of its own beside it, and the process that
// started it in another.
#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

class StandInBrowser {
 public:
  // Makes `folder` (when missing) and copies the program there as
  // browser.exe; throws setup::Error when it cannot.
  explicit StandInBrowser(const std::wstring& folder);

  const std::wstring& exe() const { return exe_; }
  // The command that opens a web page with it, as the system keeps it.
  std::wstring Command() const { return L"\"" + exe_ + L"\" -nohome \"%1\""; }
  // Makes it the program that opens web pages (kHtmlOpenCommand).
  void Register() const;

  // The command lines recorded so far, each whole.
  std::vector<std::wstring> Records() const;
  // The processes that started it, one per start, in no order.
  std::vector<DWORD> Parents() const;
  void RemoveRecords() const;

 private:
  std::wstring folder_, exe_;
};

}  // namespace testing_support
