#include "tools/mksetup/installer_builder.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "base/error.h"
#include "base/strings.h"
#include "package/checksum.h"
#include "package/framing.h"
#include "package/payload.h"
#include "package/product_record.h"
#include "package/resource_names.h"
#include "package/sha256.h"
#include "tools/mksetup/brand_files.h"
#include "tools/mksetup/compression.h"
#include "tools/mksetup/installer_identity.h"
#include "package/pe_image.h"
#include "tools/mksetup/pe_resources.h"
#include "tools/mksetup/uninstaller_entry.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// Files are read and copied in pieces of this size.
constexpr size_t kPiece = 1024 * 1024;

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

// Whether two files hold the same bytes (both of `size` bytes, as read).
bool SameBytes(const fs::path& a, const fs::path& b) {
  InputFile first(a), second(b);
  std::vector<uint8_t> x(kPiece), y(kPiece);
  for (;;) {
    const size_t n = first.Read(x);
    if (second.Read(std::span(y).first(n)) != n || !std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), y.begin())) {
      return false;
    }
    if (n < x.size()) return true;
  }
}

// The payload's bytes: every source whose bytes are not an earlier one's,
// in order, read again; one that changed since the first pass is an error.
class SourceFeed {
 public:
  explicit SourceFeed(const std::vector<ScannedSource>& files) {
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].sameAs == i && files[i].size > 0) stored_.push_back(&files[i]);
    }
  }

  void operator()(std::span<uint8_t> out) {
    while (!out.empty()) {
      if (!file_) Open();
      const size_t want = static_cast<size_t>(std::min<uint64_t>(out.size(), left_));
      const size_t got = file_->Read(out.first(want));
      sum_ += ByteSum(out.first(got));
      left_ -= got;
      out = out.subspan(got);
      if (got < want || (left_ == 0 && !AtEnd())) Changed();
      if (left_ == 0) {
        if (sum_ != stored_[next_ - 1]->byteSum) Changed();
        file_.reset();
      }
    }
  }

 private:
  void Open() {
    if (next_ == stored_.size()) throw Error("More bytes asked of the files than they hold");
    file_ = std::make_unique<InputFile>(stored_[next_]->path);
    left_ = stored_[next_]->size;
    sum_ = 0;
    ++next_;
  }
  bool AtEnd() {
    uint8_t beyond;
    return file_->Read({&beyond, 1}) == 0;
  }
  [[noreturn]] void Changed() const {
    const ScannedSource& s = *stored_[next_ - 1];
    throw Error(s.location + ": " + QuotedPath(s.path) + " changed while mksetup read it");
  }

  std::vector<const ScannedSource*> stored_;
  size_t next_ = 0;
  std::unique_ptr<InputFile> file_;
  uint64_t left_ = 0;
  uint32_t sum_ = 0;
};

// The compressed payload, waiting in a file beside the output.
struct CompressedBody {
  uint64_t storedSize = 0;
  Sha256Digest digest{};
};

CompressedBody CompressSources(const std::vector<ScannedSource>& files, uint64_t payloadSize, PayloadCodec codec,
                               const fs::path& bodyPath, const BuildRequest& request) {
  OutputFile body(bodyPath);
  Sha256 hasher;
  CompressedBody result;
  CompressOptions options{request.threads, {}};
  if (request.progress) options.progress = [&](uint64_t done) { request.progress->Compressed(done, payloadSize); };
  SourceFeed feed(files);
  CompressStream(
      payloadSize, [&](std::span<uint8_t> out) { feed(out); }, codec,
      [&](std::span<const uint8_t> bytes) {
        body.Write(bytes);
        hasher.Add(bytes);
        result.storedSize += bytes.size();
      },
      options);
  body.Close();
  result.digest = hasher.Finish();
  return result;
}

// Whether `stub` is itself an installer whose payload follows its image
// (packed again as a stub): that payload is not the new one's.
bool CarriesPayloadAfterImage(std::span<const uint8_t> stub) {
  try {
    const auto record = FindRcdataResource(stub, kConfigResourceName);
    return record && ReadProductRecord(*record).appendedPayload().has_value();
  } catch (const Error&) {
    return false;  // not a record we read: nothing of ours follows the image
  }
}

std::vector<uint8_t> WithResources(std::span<const uint8_t> stub, const fs::path& stubPath,
                                   const ResourceChanges& changes) {
  try {
    return ChangeResources(stub, changes);
  } catch (const Error& e) {
    throw Error("Stub " + QuotedPath(stubPath) + ": " + e.what());
  }
}

// The installer whose payload follows its image: the image, then the body,
// with the image's checksum over both (written last, once the body is read).
void WriteWithPayloadAfterImage(const BuildRequest& request, std::vector<uint8_t> image, const fs::path& bodyPath,
                                unsigned mode) {
  const size_t checkSumAt = pe::ReadPeHeaders(image).CheckSumAt();
  WriteInt32LE(image, checkSumAt, 0);
  WriteFileReplacing(
      request.out,
      [&](OutputFile& out) {
        pe::PeWordSum sum;
        sum.Add(image);
        out.Write(image);
        InputFile body(bodyPath);
        std::vector<uint8_t> piece(kPiece);
        uint64_t length = image.size();
        for (size_t n; (n = body.Read(piece)) > 0; length += n) {
          out.Write(std::span(piece).first(n));
          sum.Add(std::span(piece).first(n));
        }
        uint8_t checksum[4];
        WriteInt32LE(checksum, 0, static_cast<int32_t>(pe::CombinedPeChecksum(sum.Folded(), 0, length)));
        out.WriteAt(checkSumAt, checksum);
      },
      mode);
}

}  // namespace

SourceScan::SourceScan(fs::path descriptionDir, std::vector<fs::path> searchDirs, BuildProgress* progress,
                       size_t expected)
    : descriptionDir_(std::move(descriptionDir)), searchDirs_(std::move(searchDirs)), progress_(progress),
      expected_(expected) {}

void SourceScan::Add(const FileSource& source) {
  const fs::path found = FindSource(source.path, descriptionDir_, searchDirs_);
  if (found.empty()) {
    throw Error(source.location + " \"" + source.path + "\": no such file in " + FolderList(descriptionDir_, searchDirs_));
  }
  ScannedSource scanned{found, source.location, 0, 0, files_.size()};
  uLong crc = crc32(0, nullptr, 0);
  try {
    InputFile file(found);
    std::vector<uint8_t> piece(kPiece);
    for (size_t n; (n = file.Read(piece)) > 0;) {
      const auto bytes = std::span(piece).first(n);
      scanned.size += n;
      scanned.byteSum += ByteSum(bytes);
      crc = crc32_z(crc, bytes.data(), bytes.size());
    }
  } catch (const Error& e) {
    throw Error(source.location + ": " + e.what());
  }
  const uint64_t key = scanned.size << 32 ^ crc;
  const auto [from, to] = byKey_.equal_range(key);
  for (auto it = from; it != to; ++it) {
    const ScannedSource& earlier = files_[it->second];
    if (earlier.size == scanned.size && earlier.byteSum == scanned.byteSum && SameBytes(earlier.path, found)) {
      scanned.sameAs = it->second;
      break;
    }
  }
  if (scanned.sameAs == files_.size()) byKey_.emplace(key, files_.size());
  bytes_ += scanned.size;
  files_.push_back(std::move(scanned));
  if (progress_) progress_->FilesRead(files_.size(), std::max(expected_, files_.size()), bytes_);
}

uint64_t LayOutFiles(ProductRecord& record, const std::vector<ScannedSource>& files) {
  std::vector<ProductFile> entries;
  entries.reserve(files.size());
  uint64_t payloadSize = 0;
  uint32_t sum = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    ProductFile entry = record.File(i);
    entry.size = static_cast<int64_t>(files[i].size);
    if (files[i].sameAs != i) {
      entry.offset = entries[files[i].sameAs].offset;
    } else {
      entry.offset = static_cast<int64_t>(payloadSize);
      payloadSize += files[i].size;
      sum += files[i].byteSum;
    }
    entries.push_back(std::move(entry));
  }
  record.SetFiles(std::move(entries));
  record.config.SetInt(field::kPackChecksum, static_cast<int32_t>(sum));
  return payloadSize;
}

void WriteFileReplacing(const fs::path& path, const std::function<void(OutputFile&)>& write, unsigned mode) {
  const fs::path temporary = UnusedNameBeside(path, ".tmp-");
  RemovedUnlessKept guard(temporary);
  OutputFile file(temporary);
  write(file);
  file.Close();
  std::error_code error;
  fs::permissions(temporary, static_cast<fs::perms>(mode & 07777), error);
  if (error) throw Error("Cannot write " + QuotedPath(temporary) + ": " + error.message());
  fs::rename(temporary, path, error);
  if (error) throw Error("Cannot create " + QuotedPath(path) + ": " + error.message());
  guard.Keep();
}

fs::path SourcePath(std::string_view utf8) {
  std::string path(utf8);
  std::replace(path.begin(), path.end(), '\\', '/');
  return PathFromUtf8(path);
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

namespace {

// The uninstaller --uninstaller names, else the one beside the stub as
// --stub gives it.
fs::path UninstallerToPack(const BuildRequest& request) {
  return request.uninstaller.empty() ? request.stub.parent_path() / "uninstall.exe" : request.uninstaller;
}

}  // namespace

void CheckOutputPath(const BuildRequest& request) {
  const fs::path folder = request.out.parent_path().empty() ? fs::path(".") : request.out.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw Error("The output folder " + QuotedPath(folder) + " does not exist");
  const struct {
    fs::path input;
    const char* what;
  } inputs[] = {{request.stub, "the stub"},
                {UninstallerToPack(request), "the uninstaller"},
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
  SourceScan scan(request.description.parent_path(), request.searchDirs, request.progress, description.sources.size());
  for (const FileSource& source : description.sources) scan.Add(source);

  std::vector<uint8_t> stub = ReadWholeFile(request.stub);
  RequireRole(stub, kStubRole, "Stub", request.stub);
  const unsigned mode = FileMode(request.stub);
  if (!PacksOwnUninstaller(description.record)) {
    uint16_t machine = 0;
    try {
      machine = MachineType(stub);
    } catch (const Error& e) {
      throw Error("Stub " + QuotedPath(request.stub) + ": " + e.what());
    }
    AddUninstaller(description, machine, UninstallerToPack(request));
    scan.Add(description.sources.back());
  }
  ProductRecord& record = description.record;
  const uint64_t payloadSize = LayOutFiles(record, scan.files());

  const fs::path bodyPath = UnusedNameBeside(request.out, ".payload-");
  const RemovedUnlessKept bodyGuard(bodyPath);
  const CompressedBody body = CompressSources(scan.files(), payloadSize, description.codec, bodyPath, request);

  try {
    if (CarriesPayloadAfterImage(stub)) stub = pe::ImageWithoutOverlay(stub);
  } catch (const Error& e) {
    throw Error("Stub " + QuotedPath(request.stub) + ": " + e.what());
  }
  const bool inResource = !request.payloadAfterImage && FitsPayloadResource(payloadSize, body.storedSize);
  // A branded product's version information and icon.
  ResourceChanges changes = IdentityResources(record.config, record.brand);
  if (inResource) {
    std::vector<uint8_t> framed = FrameBody(payloadSize, ReadWholeFile(bodyPath));
    changes.rcdata = {{kConfigResourceName, FrameProductRecord(record)}, {kPayloadResourceName, std::move(framed)}};
    WriteFileReplacing(request.out, WithResources(stub, request.stub, changes), mode);
    return;
  }
  record.SetAppendedPayload(AppendedPayload{description.codec, body.storedSize, payloadSize, body.digest});
  std::vector<uint8_t> image;
  try {
    image = pe::ImageWithoutOverlay(stub);
  } catch (const Error& e) {
    throw Error("Stub " + QuotedPath(request.stub) + ": " + e.what());
  }
  changes.rcdata = {{kConfigResourceName, FrameProductRecord(record)}};
  changes.removedRcdata = {kPayloadResourceName};
  image = WithResources(image, request.stub, changes);
  WriteWithPayloadAfterImage(request, std::move(image), bodyPath, mode);
}

}  // namespace setup
