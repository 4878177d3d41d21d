#pragma once
// The uninstaller that mksetup packs into every product that brings none of
// its own: the last Files entry "\uninstall.exe", of the stub's machine
// type, so that both use the same registry view.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "package/setup_config.h"

namespace setup {

// Whether the record packs a file at "\uninstall.exe" (Latin letters in any case).
bool PacksOwnUninstaller(const SetupConfig& config);

// The machine type of a PE image (its COFF header's Machine: 0x14c i386,
// 0x8664 x86-64). Throws setup::Error for what is not a PE image.
uint16_t MachineType(std::span<const uint8_t> image);

// Appends the uninstaller at `path` to `config`'s file table as
// "\uninstall.exe" and its bytes to `files`. Throws setup::Error naming the
// file when it cannot be read, is not a PE image, is not our uninstaller
// (RequireRole), is not of `stubMachine`, or the table has no room left.
void AddUninstaller(SetupConfig& config, std::vector<std::vector<uint8_t>>& files, uint16_t stubMachine,
                    const std::filesystem::path& path);

}  // namespace setup
