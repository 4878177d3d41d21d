// Linked into the shipped programs only (cmake/ProgramSize.cmake): the C++
// runtime's default handler for an exception that nothing catches writes
// the exception's demangled type to standard error, which a windowed
// program does not have, and so brings the whole demangler (about 40 KiB)
// into every installer. This one ends the program as that one does after
// writing, without it. The tests keep the runtime's handler.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
