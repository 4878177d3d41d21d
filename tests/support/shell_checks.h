#pragma once
// Reading back what the installer leaves in the shell: link files, the
// files left for the next restart, and the prefix's desktop and Programs
// folders moved to folders of the test's choosing.
#include <string>

namespace testing_support {

struct Link {
  std::wstring target, arguments, workingDirectory, iconPath;
  int iconIndex = -1;
};

// What the shell's link object reads from the .lnk file `file`. Needs COM
// on the calling thread.
Link ReadLink(const std::wstring& file);

// The key below HKEY_CLASSES_ROOT whose default value is the command that
// opens a web page (an HTML file): where the wizard finds the browser.
inline constexpr wchar_t kHtmlOpenCommand[] = L"htmlfile\\shell\\open\\command";

// Points the current user's desktop and Programs folders ("Shell Folders"
// and "User Shell Folders": the shell rewrites the first from the second
// when a link's target is set) at `desktop` and `programs`.
void MoveShellFolders(const std::wstring& desktop, const std::wstring& programs);

// The desktop and Programs folders of a test: two folders below `parent`,
// made here (`parent` too, when missing), to which MoveShellFolders points
// the current user's, so that the shortcuts the programs under test save
// land where the test looks, and nowhere else.
struct ShellFolders {
  std::wstring desktop, programs;
};
ShellFolders MoveShellFoldersInto(const std::wstring& parent, const std::wstring& desktopName = L"desktop",
                                  const std::wstring& programsName = L"programs");

// The files the system removes or renames at the next restart, as it keeps
// them: pairs of a file and its new name (empty for a removal), every NUL
// of the list shown as "|" ("C:\\a.txt||" for a removal); empty when none
// wait.
// Throws when the list is there but cannot be read.
std::wstring PendingRemovals();
// Forgets every file left for the next restart.
void ClearPendingRemovals();

}  // namespace testing_support
