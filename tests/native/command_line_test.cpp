#include "wizard/rules/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace setup {
namespace {

TEST(InstallSwitches, ReadFromTheCommandLine) {
  using Text = std::optional<std::string>;
  const Text none;
  struct Case {
    std::string line;
    bool silent;
    Text folder, log;
  } cases[] = {
      // No switch: the wizard as always.
      {"setup.exe", false, none, none},
      {"\"C:\\My Downloads\\setup.exe\"", false, none, none},
      {"setup.exe /X -S S /SILENT \"/S /S/", false, none, none},
      // The program's name is never a switch, quoted or not.
      {"/S", false, none, none},
      {"\"C:\\a b\\/S\" x", false, none, none},
      // Letter case aside; a switch anywhere before "/D=".
      {"setup.exe /S", true, none, none},
      {"setup.exe\t/s", true, none, none},
      {"\"C:\\dl dir\\setup.exe\" foo /S", true, none, none},
      {"\"C:\\dl dir\\setup.exe\"/S", true, none, none},
      // "/D=": the rest of the line, blanks included; it ends the reading.
      {"setup.exe /S /D=C:\\Program Files\\App", true, Text("C:\\Program Files\\App"), none},
      {"setup.exe /d=C:\\x  /LOG=y  ", false, Text("C:\\x  /LOG=y  "), none},
      {"setup.exe /D=C:\\x /S", false, Text("C:\\x /S"), none},
      {"setup.exe /S /D=", true, Text(""), none},
      {"setup.exe /S /D=\"C:\\Program Files\\App\" ", true, Text("C:\\Program Files\\App"), none},
      {"setup.exe /S /D=C:\\a\"b", true, Text("C:\\a\"b"), none},  // not enclosing: as given
      {"setup.exe /S /D=C:\\\xe9\x9d\x92\xe5\xb2\x9a", true, Text("C:\\\xe9\x9d\x92\xe5\xb2\x9a"), none},
      // A word wholly in quotes, as tools that join arguments write those
      // with blanks, is the word inside.
      {"setup.exe \"/S\"", true, none, none},
      {"\"C:\\dl\\setup.exe\" /S \"/D=C:\\Program Files\\App\"", true, Text("C:\\Program Files\\App"), none},
      {"setup.exe /S \"/D=C:\\a b\" /LOG=x", true, Text("C:\\a b"), none},
      {"setup.exe \"/LOG=C:\\my logs\\a.log\" /S", true, none, Text("C:\\my logs\\a.log")},
      // A "/D=" inside a quoted word is part of that word.
      {"setup.exe \"x /D=C:\\y\" /S", true, none, none},
      // "/LOG=": the rest of its word, or a quoted name with blanks.
      {"setup.exe /S /LOG=C:\\setup.log", true, none, Text("C:\\setup.log")},
      {"setup.exe /log=\"C:\\my logs\\a.log\" /S", true, none, Text("C:\\my logs\\a.log")},
      {"setup.exe /LOG=\"C:\\unclosed /S", false, none, Text("C:\\unclosed /S")},
      {"setup.exe /LOG= /S", true, none, none},
      {"setup.exe /LOG=a /LOG=b", false, none, Text("b")},
      {"setup.exe /S /LOG=C:\\l.txt /D=C:\\App", true, Text("C:\\App"), Text("C:\\l.txt")},
  };
  for (const Case& c : cases) {
    const InstallSwitches s = ParseInstallSwitches(c.line);
    EXPECT_EQ(s.silent, c.silent) << c.line;
    EXPECT_EQ(s.folder, c.folder) << c.line;
    EXPECT_EQ(s.logFile, c.log) << c.line;
  }
}

}  // namespace
}  // namespace setup
