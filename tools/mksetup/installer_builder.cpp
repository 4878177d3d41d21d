#include "tools/mksetup/installer_builder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/strings.h"
#include "package/package_builder.h"
#include "package/product_record.h"
#include "package/resource_names.h"
#include "tools/mksetup/brand_files.h"
#include "tools/mksetup/compression.h"
#include "tools/mksetup/installer_identity.h"
#include "tools/mksetup/pe_resources.h"
#include "tools/mksetup/uninstaller_entry.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

std::string QuotedPath(const fs::path& path) { return Quoted(Utf8FromPath(path)); }

// The file that a source path names, or an empty path when no folder has it.
fs::path FindSource(const std::string& utf8, const fs::path& descriptionDir, const std::vector<fs::path>& searchDirs) {
  const fs::path source = SourcePath(utf8);
  if (source.is_absolute()) return source;
  std::vector<fs::path> candidates{descriptionDir / source};
  for (const fs::path& dir : searchDirs) candidates.push_back(dir / source);
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::exists(candidate, error)) return candidate;
  }
  return {};
}

// Whether two paths name one file: the same file where both exist (links
// and other names of it too), else the same path once made absolute.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code errorA, errorB;
  if (fs::equivalent(a, b, errorA)) return true;
  const fs::path canonicalA = fs::weakly_canonical(a, errorA), canonicalB = fs::weakly_canonical(b, errorB);
  return !errorA && !errorB && canonicalA == canonicalB;
}

std::string FolderList(const fs::path& descriptionDir, const std::vector<fs::path>& searchDirs) {
  std::string list = QuotedPath(descriptionDir.empty() ? fs::path(".") : descriptionDir);
  for (const fs::path& dir : searchDirs) list += ", " + QuotedPath(dir);
  return list;
}

}  // namespace

fs::path SourcePath(std::string_view utf8) {
  std::string path(utf8);
  std::replace(path.begin(), path.end(), '\\', '/');
  return PathFromUtf8(path);
}

std::vector<std::vector<uint8_t>> ReadSources(const std::vector<FileSource>& sources, const fs::path& descriptionDir,
                                              const std::vector<fs::path>& searchDirs, BuildProgress* progress) {
  std::vector<std::vector<uint8_t>> files;
  uint64_t bytes = 0;
  for (const FileSource& source : sources) {
    const fs::path found = FindSource(source.path, descriptionDir, searchDirs);
    if (found.empty()) {
      throw Error(source.location + " \"" + source.path + "\": no such file in " + FolderList(descriptionDir, searchDirs));
    }
    try {
      files.push_back(ReadWholeFile(found));
    } catch (const Error& e) {
      throw Error(source.location + ": " + e.what());
    }
    bytes += files.back().size();
    if (progress) progress->FilesRead(files.size(), sources.size(), bytes);
  }
  return files;
}

std::vector<uint8_t> PackInstaller(std::span<const uint8_t> stub, PackageResources package,
                                   ResourceChanges identity) {
  identity.rcdata.push_back({kConfigResourceName, std::move(package.setupIni)});
  identity.rcdata.push_back({kPayloadResourceName, std::move(package.setupPack)});
  return ChangeResources(stub, identity);
}

void RequireRole(std::span<const uint8_t> image, const char* role, const std::string& what, const fs::path& path) {
  std::optional<std::vector<uint8_t>> mark;
  try {
    mark = FindRcdataResource(image, kRoleResourceName);
  } catch (const Error& e) {
    throw Error(what + " " + QuotedPath(path) + ": " + e.what());
  }
  if (!mark || std::string(mark->begin(), mark->end()) != role) {
    throw Error(what + " " + QuotedPath(path) + " is not our " + role + " (it carries no " + kRoleResourceName +
                " mark of one); name the " + role + " the build makes");
  }
}

void CheckOutputPath(const BuildRequest& request) {
  const fs::path folder = request.out.parent_path().empty() ? fs::path(".") : request.out.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw Error("The output folder " + QuotedPath(folder) + " does not exist");
  const struct {
    fs::path input;
    const char* what;
  } inputs[] = {{request.stub, "the stub"},
                {request.uninstaller.empty() ? request.stub.parent_path() / "uninstall.exe" : request.uninstaller,
                 "the uninstaller"},
                {request.description, "the description"}};
  for (const auto& in : inputs) {
    if (SameFile(request.out, in.input)) {
      throw Error("--out " + QuotedPath(request.out) + " names " + in.what + "; write the installer elsewhere");
    }
  }
}

void BuildInstaller(const BuildRequest& request) {
  CheckOutputPath(request);
  const std::vector<uint8_t> text = ReadWholeFile(request.description);
  ProductDescription description =
      ParseDescription({reinterpret_cast<const char*>(text.data()), text.size()}, Utf8FromPath(request.description));
  ReadBrandFiles(description, request.description.parent_path());
  auto files =
      ReadSources(description.sources, request.description.parent_path(), request.searchDirs, request.progress);

  const std::vector<uint8_t> stub = ReadWholeFile(request.stub);
  RequireRole(stub, kStubRole, "Stub", request.stub);
  const unsigned mode = FileMode(request.stub);
  if (!PacksOwnUninstaller(description.config)) {
    uint16_t machine = 0;
    try {
      machine = MachineType(stub);
    } catch (const Error& e) {
      throw Error("Stub " + QuotedPath(request.stub) + ": " + e.what());
    }
    const fs::path uninstaller =
        request.uninstaller.empty() ? request.stub.parent_path() / "uninstall.exe" : request.uninstaller;
    AddUninstaller(description.config, files, machine, uninstaller);
  }
  const PackageLayout layout = LayOutPackage(description.config, files);
  CompressOptions options{request.threads, {}};
  if (request.progress) {
    options.progress = [&](uint64_t done) { request.progress->Compressed(done, layout.payload.size()); };
  }
  PackageResources package{FrameProductRecord(layout.config, description.brand),
                           CompressFramed(layout.payload, description.compression, options)};
  std::vector<uint8_t> installer;
  try {
    installer = PackInstaller(stub, std::move(package), IdentityResources(layout.config, description.brand));
  } catch (const Error& e) {
    throw Error("Stub " + QuotedPath(request.stub) + ": " + e.what());
  }
  WriteFileReplacing(request.out, installer, mode);
}

}  // namespace setup
