/*
 * Gives start-up the installer's package: the module's resources, its own file held open, and the
 * record and payload read from them. ReadStoredRecord inflates SETUPINI in memory, and
 * UnpackConfigThroughTempFile later checks those bytes through tmp.cx and reads them with the
 * extension. OpenPayload returns the SETUPPACK resource, or the stretch of the file after the
 * image, which is read through OwnFile.
 */
#include "package/package_source_win.h"

#include <algorithm>

#include "base/error.h"
#include "base/strings.h"
#include "package/resource_names.h"
#include "package/pe_image.h"
#include "win/files.h"
#include "win/resources.h"
#include "win/system_error.h"
#include "win/text.h"

namespace setup {
namespace {

// The installer's own file, read with file I/O at any offset.
class OwnFile final : public ByteSource {
 public:
  explicit OwnFile(const std::wstring& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {
    if (!file_) win::ThrowSystemError("Cannot open the installer's own file");
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.get(), &size)) win::ThrowSystemError("Cannot read the installer's own file");
    size_ = static_cast<uint64_t>(size.QuadPart);
  }
  uint64_t size() const override { return size_; }
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    // The size is compared with what is left after offset, so offset + size is never computed and
    // cannot overflow.
    if (offset > size_ || out.size() > size_ - offset) throw Error("Read error: a read past the end of the installer");
    while (!out.empty()) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      // ReadFile takes a DWORD count, so a read is split into pieces of at most 1 GiB. Each
      // piece's OVERLAPPED carries the full 64-bit offset, so no file pointer is used.
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(out.size(), 1u << 30));
      DWORD read = 0;
      if (!ReadFile(file_.get(), out.data(), piece, &read, &at)) win::ThrowSystemError("Cannot read the installer's own file");
      // A read of zero bytes before out is filled ends with an error, not an endless loop.
      if (read == 0) throw Error("Read error: the installer's file ends early");
      offset += read;
      out = out.subspan(read);
    }
  }

 private:
  win::UniqueFile file_;
  uint64_t size_ = 0;
};

// Where the image's headers and sections end in the file.
uint64_t ImageEnd(const ByteSource& file) {
  // Only the first 64 KiB, or the whole file when it is shorter, is read for the headers.
  // ReadPeHeaders is also given the full file size.
  std::vector<uint8_t> headers(static_cast<size_t>(std::min<uint64_t>(file.size(), 64 * 1024)));
  file.ReadAt(0, headers);
  return pe::ReadPeHeaders(headers, file.size()).RawEnd();
}

std::span<const uint8_t> Resource(const PackageSource& source, const char* name) {
  return win::RcData(source.module, win::WideFromUtf8(name).c_str());
}

}  // namespace

PackageSource PackageOfModule(HMODULE module) {
  std::wstring folder = win::ModulePath(module);
  // When there is no backslash, npos + 1 wraps to 0 and the folder becomes empty.
  folder.resize(folder.find_last_of(L'\\') + 1);  // keeps the backslash
  std::shared_ptr<const ByteSource> file = std::make_shared<OwnFile>(win::ModulePath(module));
  return {module, std::move(folder), std::move(file)};
}

std::span<const uint8_t> FramedRecord(const PackageSource& source) { return Resource(source, kConfigResourceName); }

StoredRecord ReadStoredRecord(const PackageSource& source) {
  // The framed span is kept even when inflating fails. The error is held so that it is thrown only
  // when the record is unpacked, after tmp.cx has been written and checked.
  StoredRecord stored{FramedRecord(source), {}, nullptr};
  try {
    stored.block = ReadRecord(stored.framed);
  } catch (const std::exception&) {
    stored.error = std::current_exception();
  }
  return stored;
}

void UnpackConfigThroughTempFile(const PackageSource& source, StoredRecord stored, ProductRecord& record,
                                 const std::function<void(const std::wstring&)>& betweenWriteAndRead) {
  const std::wstring temp = source.folder + L"tmp.cx";
  {
    // Read back through the handle that wrote it, which shares neither
    // writing nor deleting (renaming is deleting the old name): what is read
    // is what was written, whatever happens to the folder meanwhile.
    const win::UniqueFile file =
        win::CreateFileHolding(temp, stored.framed, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    if (betweenWriteAndRead) betweenWriteAndRead(temp);
    const std::vector<uint8_t> readBack = win::ReadWholeFile(file.get(), temp);
    // std::equal over both ranges also fails when the lengths differ, so a short or long read-back
    // is caught as well.
    if (!std::equal(readBack.begin(), readBack.end(), stored.framed.begin(), stored.framed.end())) {
      throw Error("Read error: " + Quoted(win::Utf8FromWide(temp)) + " does not hold the bytes written");
    }
    if (stored.error) std::rethrow_exception(stored.error);
    record = ReadProductRecord(std::move(stored.block));
  }
  // This runs after the inner block has closed the handle, which was opened without delete
  // sharing. Any throw above skips it, so tmp.cx stays.
  DeleteFileW(temp.c_str());  // a failure is not reported
}

Payload OpenPayload(const PackageSource& source, const ProductRecord& record) {
  const auto& appended = record.appendedPayload();
  if (!appended) return FramedPayload(std::make_shared<MemoryBytes>(Resource(source, kPayloadResourceName)));
  if (!source.file) throw Error("Read error: the installer's own file is not open");
  const uint64_t start = ImageEnd(*source.file);
  const uint64_t left = source.file->size() - start;
  // For example, a file of 1,000,000 bytes whose image ends at 900,000 leaves 100,000. A
  // storedSize of 120,000 is then refused with "100000 of 120000 bytes".
  if (appended->storedSize > left) {
    throw Error("Read error: the package data after the program is cut short: " + std::to_string(left) + " of " +
                std::to_string(appended->storedSize) + " bytes");
  }
  return AppendedPayloadOf(*appended, std::make_shared<SubBytes>(source.file, start, appended->storedSize));
}

}  // namespace setup
