#include "tools/mksetup/uninstaller_entry.h"

#include <cstdio>
#include <string>

#include "base/error.h"
#include "base/strings.h"
#include "package/installation.h"
#include "package/resource_names.h"
#include "tools/mksetup/installer_builder.h"
#include "tools/mksetup/pe_image.h"

namespace setup {
namespace {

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

bool PacksOwnUninstaller(const SetupConfig& config) {
  const int count = EntriesInUse(config.FileCount());
  for (int i = 0; i < count; ++i) {
    if (AsciiLower(config.File(i).relPath) == kUninstallerRelPath) return true;
  }
  return false;
}

uint16_t MachineType(std::span<const uint8_t> image) {
  const pe::PeHeaders headers = pe::ReadPeHeaders(image);
  return pe::CheckedU16(image, headers.coffHeader);
}

void AddUninstaller(SetupConfig& config, std::vector<std::vector<uint8_t>>& files, uint16_t stubMachine,
                    const std::filesystem::path& path) {
  const std::string name = "Uninstaller " + Quoted(Utf8FromPath(path));
  const int count = EntriesInUse(config.FileCount());
  if (count >= kTableCapacity) {
    throw Error("The description packs 256 files and no \\uninstall.exe: no entry is left for the uninstaller");
  }
  std::vector<uint8_t> bytes;
  try {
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
  config.SetFile(count, {kUninstallerRelPath, 0, 1, 0, 0});
  config.SetInt(field::kFileCount, count + 1);
  files.push_back(std::move(bytes));
}

}  // namespace setup
