#pragma once
// The command line of mksetup, as a function the tests can call.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace setup {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;      // the message names the field or file
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDamaged = 3;    // --inspect: checksum mismatch or record problems

// Runs mksetup with `args` (without the program name). The description
// printed by --inspect and the version go to `out`; messages go to `err`,
// and so does a line of progress while packing when `errIsTerminal`.
// `executable`, mksetup's own file, locates the default stub (none when
// empty).
int RunMksetup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false,
               const std::filesystem::path& executable = {});

// The stub packed when no --stub is given: the i686 stub installed with
// mksetup, at <prefix>/share/setupwizard/i686/setup.exe for
// <prefix>/bin/mksetup (the install layout's relative path is compiled in).
std::filesystem::path DefaultStub(const std::filesystem::path& executable);

}  // namespace setup
