#include "tools/mksetup/uninstaller_entry.h"

#include <cstdio>
#include <string>

#include "base/error.h"
#include "base/strings.h"
#include "package/installation.h"
#include "package/resource_names.h"
#include "tools/mksetup/installer_builder.h"
#include "package/pe_image.h"

namespace setup {
namespace {

// Known machine codes get names for messages; any other prints as four hex digits, so 0x1c0 gives
// "machine type 0x01c0".
std::string MachineName(uint16_t machine) {
  switch (machine) {
    case 0x14c: return "i386";
    case 0x8664: return "x86-64";
    case 0xaa64: return "ARM64";
    default: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04x", machine);
      return std::string("machine type ") + hex;
    }
  }
}

}  // namespace

bool PacksOwnUninstaller(const ProductRecord& record) {
  for (size_t i = 0; i < record.FileCount(); ++i) {
    // Each relative path is compared after lowering ASCII letters, so any letter case of it
    // matches.
    if (AsciiLower(record.File(i).relPath) == kUninstallerRelPath) return true;
  }
  return false;
}

uint16_t MachineType(std::span<const uint8_t> image) {
  const pe::PeHeaders headers = pe::ReadPeHeaders(image);
  // Machine is the first 16-bit field of the COFF header, read with a bounds check.
  return pe::CheckedU16(image, headers.coffHeader);
}

void AddUninstaller(ProductDescription& description, uint16_t stubMachine, const std::filesystem::path& path) {
  const std::string name = "Uninstaller " + Quoted(Utf8FromPath(path));
  std::vector<uint8_t> bytes;
  try {
    // A read failure keeps its message and adds why this file was needed and how to name another
    // one.
    bytes = ReadWholeFile(path);
  } catch (const Error& e) {
    throw Error(std::string(e.what()) + " (the uninstaller that the description, packing no \\uninstall.exe, gets; "
                "name another with --uninstaller)");
  }
  uint16_t machine = 0;
  try {
    machine = MachineType(bytes);
  } catch (const Error& e) {
    throw Error(name + ": " + e.what());
  }
  RequireRole(bytes, kUninstallerRole, "Uninstaller", path);
  if (machine != stubMachine) {
    throw Error(name + " is built for " + MachineName(machine) + ", the stub for " + MachineName(stubMachine) +
                ": both must be of one machine type");
  }
  ProductRecord& record = description.record;
  std::vector<ProductFile> files;
  files.reserve(record.FileCount() + 1);
  // The file table is rebuilt as a copy plus one entry, since the record takes its files as a
  // whole; the uninstaller always ends up last.
  for (size_t i = 0; i < record.FileCount(); ++i) files.push_back(record.File(i));
  files.push_back({kUninstallerRelPath, 0, 1, 0, 0});
  record.SetFiles(std::move(files));
  // A path on the command line is taken from the working folder, as it was
  // read above; the description's folders are for the files it names.
  description.sources.push_back({Utf8FromPath(std::filesystem::absolute(path)), "Uninstaller"});
}

}  // namespace setup
