#pragma once
// Files read and written in pieces, through the C++ library alone (no call
// of one system), so that mksetup streams a product of any size through a
// few buffers on every system it is built for.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "package/payload.h"

namespace setup {

// A file opened for reading. Every error is a setup::Error naming the file
// ("Cannot read "path": reason").
class InputFile {
 public:
  // Throws when the file cannot be opened or is a folder.
  explicit InputFile(const std::filesystem::path& path);
  // Up to out.size() bytes from where the last read ended; fewer only at
  // the end of the file (0 there).
  size_t Read(std::span<uint8_t> out);
  // Exactly out.size() bytes at `offset`.
  void ReadAt(uint64_t offset, std::span<uint8_t> out);
  uint64_t Size();
  const std::filesystem::path& path() const { return path_; }

 private:
  [[noreturn]] void Fail(const std::string& reason) const;

  std::filesystem::path path_;
  std::ifstream in_;
};

// A stretch of a file as a ByteSource (package/payload.h), read as needed.
class FileBytes final : public ByteSource {
 public:
  FileBytes(const std::filesystem::path& path, uint64_t offset, uint64_t length)
      : file_(path), offset_(offset), length_(length) {}
  uint64_t size() const override { return length_; }
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const override { file_.ReadAt(offset_ + offset, out); }

 private:
  mutable InputFile file_;
  uint64_t offset_, length_;
};

// A file created (or emptied) for writing.
class OutputFile {
 public:
  // Throws when the file cannot be created.
  explicit OutputFile(const std::filesystem::path& path);
  void Write(std::span<const uint8_t> bytes);
  // Writes `bytes` over the file's bytes at `offset`, which it holds
  // already; later writes go to its end again.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  // Writes and closes; throws when the bytes could not all be written.
  void Close();
  const std::filesystem::path& path() const { return path_; }

 private:
  [[noreturn]] void Fail() const;

  std::filesystem::path path_;
  std::ofstream out_;
};

// A file that is removed when the guard goes, unless kept.
class RemovedUnlessKept {
 public:
  explicit RemovedUnlessKept(std::filesystem::path path) : path_(std::move(path)) {}
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  ~RemovedUnlessKept();
  void Keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

// A name beside `path` that no file has yet: `path` followed by `suffix`
// and a number.
std::filesystem::path UnusedNameBeside(const std::filesystem::path& path, const std::string& suffix);

}  // namespace setup
