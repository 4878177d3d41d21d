#pragma once
// The installer's switches for unattended installs. The command line is read
// for these alone; anything else on it is ignored. Texts are UTF-8: the
// Windows side hands over the command line converted from UTF-16, and
// converts the folder to GBK itself.
#include <optional>
#include <string>
#include <string_view>

namespace setup {

struct InstallSwitches {
  bool silent = false;                 // "/S": no window, no question
  std::optional<std::string> folder;   // "/D=folder": the rest of the line
  std::optional<std::string> logFile;  // "/LOG=file": a log of the run
};

// Reads the switches from `commandLine` as the system gives it: the
// program's name first (quoted or not), then blank-separated words. Switch
// names are compared letter case aside. "/S" is a word of its own.
// "/LOG=" takes the rest of its word, or a double-quoted text right after
// the "=" (so that a file name may hold blanks); an empty name is ignored.
// "/D=" takes the rest of the line as it stands, blanks included, and ends
// the reading, so it comes last; a value that is wholly in double quotes
// loses them (no folder name holds a quote). A word wholly in double quotes
// is read as the word inside ("/D=C:\a b" takes just "C:\a b"), as the
// system's tools quote an argument that holds blanks. Words the installer
// does not know are skipped.
InstallSwitches ParseInstallSwitches(std::string_view commandLine);

}  // namespace setup
