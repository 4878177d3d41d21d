#pragma once
// The uninstaller that mksetup packs into every product that brings none of
// its own: the last Files entry "\uninstall.exe", of the stub's machine
// type, so that both use the same registry view.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "package/product_record.h"
#include "tools/mksetup/description.h"

namespace setup {

// Whether the record packs a file at "\uninstall.exe" (Latin letters in any case).
bool PacksOwnUninstaller(const ProductRecord& record);

// The machine type of a PE image (its COFF header's Machine: 0x14c i386,
// 0x8664 x86-64). Throws setup::Error for what is not a PE image.
uint16_t MachineType(std::span<const uint8_t> image);

// Appends the uninstaller at `path` (a relative one from the working
// folder) to the description's file table as "\uninstall.exe", its source
// that file. Throws setup::Error naming the
// file when it cannot be read, is not a PE image, is not our uninstaller
// (RequireRole) or is not of `stubMachine`.
void AddUninstaller(ProductDescription& description, uint16_t stubMachine, const std::filesystem::path& path);

}  // namespace setup
