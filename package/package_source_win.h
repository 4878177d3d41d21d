#pragma once
// The package an installer carries in its resources: "SETUPINI", the framed
// record, and "SETUPPACK", the framed payload. Start-up is given the package
// source; nothing here reads the running executable by itself.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "package/brand.h"
#include "package/framing.h"
#include "package/setup_config.h"

namespace setup {

struct PackageSource {
  HMODULE module = nullptr;  // carries the two resources
  std::wstring folder;       // the installer's folder, ending in a backslash
};

// The package of an installer's own module, in the folder of its file
// (taken in UTF-16, so a folder name that GBK cannot hold works too).
// Throws setup::Error when the module's file is unknown.
PackageSource PackageOfModule(HMODULE module);

// The SETUPINI bytes, as stored; valid while the module is loaded. Throws
// setup::Error when the resource is missing.
std::span<const uint8_t> FramedRecord(const PackageSource& source);

// Start-up's passage of the record through "tmp.cx" in the source's folder:
// write, read back, delete. The installer runs elevated from a folder that
// other programs of the user may write (a downloads folder), so the file is
// held open from its creation until it has been read back, through the same
// handle, and others may only read it meanwhile: nobody can swap the record
// under the installer. The errors are those of a missing resource, of
// replacing the file (win::CreateFileHolding: an old "tmp.cx" that cannot
// be deleted, a file that cannot be created or written) and of reading the
// record with its extension (ReadProductRecord, package/product_record.h:
// a shorter record fills only the start of `config`, the rest zero; the
// brand goes into `brand`). The file stays behind only when reading it
// back fails. `betweenWriteAndRead`, when given, runs with the file's path
// after the bytes are written and before they are read back (tests).
void UnpackConfigThroughTempFile(const PackageSource& source, SetupConfig& config, Brand& brand,
                                 const std::function<void(const std::wstring&)>& betweenWriteAndRead = {});

// The decoded SETUPPACK (a zlib stream or a zstd frame).
ByteBuffer LoadPayload(const PackageSource& source);

}  // namespace setup
