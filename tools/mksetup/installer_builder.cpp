#include "tools/mksetup/installer_builder.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/strings.h"
#include "package/package_builder.h"
#include "package/record.h"
#include "package/resource_names.h"
#include "tools/mksetup/compression.h"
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

std::vector<uint8_t> PackInstaller(std::span<const uint8_t> stub, PackageResources package) {
  return AddRcdataResources(stub, {{kConfigResourceName, std::move(package.setupIni)},
                                   {kPayloadResourceName, std::move(package.setupPack)}});
}

void BuildInstaller(const BuildRequest& request) {
  const std::vector<uint8_t> text = ReadWholeFile(request.description);
  ProductDescription description =
      ParseDescription({reinterpret_cast<const char*>(text.data()), text.size()}, Utf8FromPath(request.description));
  auto files =
      ReadSources(description.sources, request.description.parent_path(), request.searchDirs, request.progress);

  const std::vector<uint8_t> stub = ReadWholeFile(request.stub);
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
  PackageResources package{FrameRecord(layout.config),
                           CompressFramed(layout.payload, description.compression, options)};
  std::vector<uint8_t> installer;
  try {
    installer = PackInstaller(stub, std::move(package));
  } catch (const Error& e) {
    throw Error("Stub " + QuotedPath(request.stub) + ": " + e.what());
  }
  WriteFileReplacing(request.out, installer, mode);
}

}  // namespace setup
