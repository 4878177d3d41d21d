#pragma once
// Building an installer: the description and the product's files packed
// into a copy of the stub.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "package/package_builder.h"
#include "package/setup_config.h"
#include "tools/mksetup/description.h"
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
};

// The path a description's Source names: UTF-8, with a backslash or a
// slash between folders on every host, so that one description serves
// Linux and Windows.
std::filesystem::path SourcePath(std::string_view utf8);

// The bytes of each source, in table order. A relative path is looked for
// in `descriptionDir`, then in each of `searchDirs`, and the first existing
// file is taken. Throws setup::Error naming the entry and the file when one
// is missing or cannot be read.
std::vector<std::vector<uint8_t>> ReadSources(const std::vector<FileSource>& sources,
                                              const std::filesystem::path& descriptionDir,
                                              const std::vector<std::filesystem::path>& searchDirs,
                                              BuildProgress* progress = nullptr);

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
// unchanged).
// The output gets the stub's permissions. Throws setup::Error.
void BuildInstaller(const BuildRequest& request);

}  // namespace setup
