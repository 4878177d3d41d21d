// mksetup on Windows: the same program, its arguments read as UTF-16 and
// handed on as UTF-8, its output written unchanged (UTF-8, "\n"), as on
// Linux.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/mksetup/host.h"
#include "tools/mksetup/mksetup_cli.h"

namespace {

// The console shows UTF-8 while mksetup runs; its code page is the
// console's, not the process's, so the old one comes back at the end.
class Utf8Console {
 public:
  Utf8Console() : old_(GetConsoleOutputCP()) {
    if (old_ != 0) SetConsoleOutputCP(CP_UTF8);
  }
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;
  ~Utf8Console() {
    if (old_ != 0) SetConsoleOutputCP(old_);
  }

 private:
  UINT old_;
};

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const Utf8Console console;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  const int status = setup::RunMksetup(args, std::cout, std::cerr, _isatty(_fileno(stderr)) != 0, setup::OwnExecutable());
  std::cout.flush();
  return status;
}
