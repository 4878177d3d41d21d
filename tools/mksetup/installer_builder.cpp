#include "tools/mksetup/installer_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::string QuotedPath(const fs::path& path) { return Quoted(path.string()); }
std::string Reason() { return std::strerror(errno); }

// Closes a descriptor when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting what close reports.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// The file that a source path names, or an empty path when no folder has it.
fs::path FindSource(const fs::path& source, const fs::path& descriptionDir, const std::vector<fs::path>& searchDirs) {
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

std::vector<uint8_t> ReadWholeFile(const fs::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0) throw Error("Cannot read " + QuotedPath(path) + ": " + Reason());
  if (S_ISDIR(info.st_mode)) throw Error("Cannot read " + QuotedPath(path) + ": it is a folder");
  std::vector<uint8_t> bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error("Cannot read " + QuotedPath(path) + ": " + Reason());
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

void WriteFileReplacing(const fs::path& path, std::span<const uint8_t> bytes, unsigned mode) {
  std::string temporary = path.string() + ".XXXXXX";
  FileDescriptor file(::mkstemp(temporary.data()));
  if (file.get() < 0) throw Error("Cannot create a file beside " + QuotedPath(path) + ": " + Reason());
  try {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Error("Cannot write " + Quoted(temporary) + ": " + Reason());
      done += static_cast<size_t>(n);
    }
    if (::fchmod(file.get(), mode) != 0 || !file.Close()) throw Error("Cannot write " + Quoted(temporary) + ": " + Reason());
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw Error("Cannot create " + QuotedPath(path) + ": " + Reason());
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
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
      ParseDescription({reinterpret_cast<const char*>(text.data()), text.size()}, request.description.string());
  ReadBrandFiles(description, request.description.parent_path());
  auto files =
      ReadSources(description.sources, request.description.parent_path(), request.searchDirs, request.progress);

  const std::vector<uint8_t> stub = ReadWholeFile(request.stub);
  RequireRole(stub, kStubRole, "Stub", request.stub);
  struct stat info {};
  const unsigned mode = ::stat(request.stub.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0755;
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
