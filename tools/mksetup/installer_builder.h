#pragma once
// Building an installer: the description and the product's files packed
// into a copy of the stub, streamed from the files through the compressor
// into the output, so that memory does not grow with the product.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "package/package_builder.h"
#include "package/product_record.h"
#include "tools/mksetup/description.h"
#include "tools/mksetup/file_io.h"
#include "tools/mksetup/host.h"
#include "tools/mksetup/pe_resources.h"

namespace setup {

// What a build has done so far, for a person watching it. Told on the
// building thread.
class BuildProgress {
 public:
  virtual ~BuildProgress() = default;
  // `read` of `files` source files read, `bytes` bytes in all.
  virtual void FilesRead(size_t read, size_t files, uint64_t bytes) = 0;
  // `done` of the payload's `total` bytes compressed.
  virtual void Compressed(uint64_t done, uint64_t total) = 0;
};

struct BuildRequest {
  std::filesystem::path stub;
  std::filesystem::path out;
  std::filesystem::path description;
  // Where relative Source paths are looked for after the description's own
  // folder (built programs, say).
  std::vector<std::filesystem::path> searchDirs;
  // The uninstaller packed when the description packs no "\uninstall.exe";
  // empty: "uninstall.exe" beside the stub.
  std::filesystem::path uninstaller;
  // Threads to compress on; 0: one for each core. The output is the same.
  unsigned threads = 0;
  BuildProgress* progress = nullptr;  // optional
  // The payload after the image even when it would fit the SETUPPACK
  // resource (kMaxResourcePayload).
  bool payloadAfterImage = false;
};

// One source file as the first pass read it.
struct ScannedSource {
  std::filesystem::path path;
  std::string location;  // the description's place, for messages
  uint64_t size = 0;
  uint32_t byteSum = 0;
  size_t sameAs = 0;  // the first source with the same bytes (itself when none before)
};

// The first pass over the sources: each found (a relative path in
// `descriptionDir`, then in each of `searchDirs`), read once for its size,
// byte sum and a hash, and compared byte for byte with an earlier source
// of the same size and hash. Throws setup::Error naming the entry and the
// file when one is missing or cannot be read.
class SourceScan {
 public:
  SourceScan(std::filesystem::path descriptionDir, std::vector<std::filesystem::path> searchDirs,
             BuildProgress* progress, size_t expected);
  void Add(const FileSource& source);
  const std::vector<ScannedSource>& files() const { return files_; }

 private:
  std::filesystem::path descriptionDir_;
  std::vector<std::filesystem::path> searchDirs_;
  BuildProgress* progress_;
  size_t expected_;
  uint64_t bytes_ = 0;
  std::vector<ScannedSource> files_;
  std::unordered_multimap<uint64_t, size_t> byKey_;  // (size, hash) -> a file with other bytes than earlier ones
};

// Gives each file entry its Offset and Size (an entry with the bytes of an
// earlier one gets that one's) and the record its PackChecksum; returns the
// payload's size.
uint64_t LayOutFiles(ProductRecord& record, const std::vector<ScannedSource>& files);

// The path a description's Source names: UTF-8, with a backslash or a
// slash between folders on every host, so that one description serves
// Linux and Windows.
std::filesystem::path SourcePath(std::string_view utf8);

// `stub` with `package` as its SETUPINI and SETUPPACK resources, and the
// changes of `identity` (IdentityResources: a branded product's version
// information and icon). Throws setup::Error for a stub that is not a PE
// image that holds together.
std::vector<uint8_t> PackInstaller(std::span<const uint8_t> stub, PackageResources package,
                                   ResourceChanges identity = {});

// Throws setup::Error, naming `what` and `path`, unless `image` carries
// our mark of `role` (kStubRole, kUninstallerRole: package/resource_names.h).
void RequireRole(std::span<const uint8_t> image, const char* role, const std::string& what,
                 const std::filesystem::path& path);

// Throws setup::Error when `request` would write its output over one of
// its inputs (the stub, the uninstaller, the description) or into a folder
// that does not exist, naming it.
void CheckOutputPath(const BuildRequest& request);

// Checks the output's path, reads, checks and packs (with the uninstaller
// as the last file when the description packs no "\uninstall.exe", and a
// branded product's identity); writes `out` through a temporary
// file beside it, so that a failure leaves no output (and an older `out`
// unchanged). The compressed payload waits in another temporary file
// beside `out` meanwhile. The output gets the stub's permissions. Throws
// setup::Error.
void BuildInstaller(const BuildRequest& request);

// Writes a temporary file beside `path` through `write`, gives it `mode`,
// then renames it to `path`: the streaming form of host.h's
// WriteFileReplacing. Throws setup::Error (and whatever `write` throws);
// the temporary file is removed on failure.
void WriteFileReplacing(const std::filesystem::path& path, const std::function<void(OutputFile&)>& write,
                        unsigned mode);

}  // namespace setup
