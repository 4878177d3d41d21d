#pragma once
// Paths and scratch folders for the Windows tests.
#include <string>

namespace testing_support {

// A Linux path seen through Wine's drive Z: ("/a/b" -> "Z:\a\b").
std::wstring WinPathFromUnix(const std::string& unixPath);

// A Windows environment variable, empty when unset.
std::wstring EnvVar(const wchar_t* name);

// A program or file built beside the tests, named by an environment
// variable (CTest gives a Linux path, seen here through drive Z:). Throws
// setup::Error when the variable is not set.
std::wstring ProgramFromEnvironment(const wchar_t* name);

// The installer stub built beside the tests (environment SETUP_STUB).
std::wstring StubPath();

// A file in the test's artifact folder (ARTIFACT_DIR, else the current
// folder), for screenshots and logs.
std::wstring ArtifactPath(const std::wstring& name);

// A fresh folder below C:\ that is removed with everything in it when the
// guard goes; `path()` has no trailing backslash.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& stem = L"scratch");
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

}  // namespace testing_support
