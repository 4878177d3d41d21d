#include "tools/mksetup/file_io.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "base/error.h"
#include "base/strings.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

std::string Reason() { return errno != 0 ? std::strerror(errno) : "an input or output error"; }

}  // namespace

InputFile::InputFile(const fs::path& path) : path_(path) {
  std::error_code error;
  if (fs::is_directory(path, error)) Fail("it is a folder");
  errno = 0;
  in_.open(path, std::ios::binary);
  if (!in_) Fail(Reason());
}

void InputFile::Fail(const std::string& reason) const {
  throw Error("Cannot read " + Quoted(path_.string()) + ": " + reason);
}

size_t InputFile::Read(std::span<uint8_t> out) {
  errno = 0;
  in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  const auto got = static_cast<size_t>(in_.gcount());
  if (in_.bad() || (in_.fail() && !in_.eof())) Fail(Reason());
  return got;
}

void InputFile::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  if (!in_) Fail("cannot seek to byte " + std::to_string(offset));
  if (Read(out) != out.size()) Fail("it ends before byte " + std::to_string(offset + out.size()));
}

uint64_t InputFile::Size() {
  std::error_code error;
  const uintmax_t size = fs::file_size(path_, error);
  if (error) Fail(error.message());
  return size;
}

OutputFile::OutputFile(const fs::path& path) : path_(path) {
  errno = 0;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) throw Error("Cannot create " + Quoted(path.string()) + ": " + Reason());
}

void OutputFile::Fail() const { throw Error("Cannot write " + Quoted(path_.string()) + ": " + Reason()); }

void OutputFile::Write(std::span<const uint8_t> bytes) {
  errno = 0;
  out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out_) Fail();
}

void OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  const std::streampos end = out_.tellp();
  out_.seekp(static_cast<std::streamoff>(offset));
  Write(bytes);
  out_.seekp(end);
  if (!out_) Fail();
}

void OutputFile::Close() {
  errno = 0;
  out_.close();
  if (!out_) Fail();
}

RemovedUnlessKept::~RemovedUnlessKept() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove(path_, ignored);
}

fs::path UnusedNameBeside(const fs::path& path, const std::string& suffix) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (;;) {
    fs::path candidate = path;
    candidate += suffix + std::to_string(random() % 1000000);
    std::error_code error;
    if (!fs::exists(candidate, error) && !error) return candidate;
  }
}

}  // namespace setup
