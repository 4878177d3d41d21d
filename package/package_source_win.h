#pragma once
// The package an installer carries in its resources: "SETUPINI", the framed
// record, and "SETUPPACK", the framed payload. Start-up is given the package
// source; nothing here reads the running executable by itself.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "package/payload.h"
#include "package/product_record.h"

namespace setup {

struct PackageSource {
  HMODULE module = nullptr;  // carries the two resources
  std::wstring folder;       // the installer's folder, ending in a backslash
  // The module's file, open for reading and shared for reading only from
  // start-up to the end of the run, so that nobody can change or swap the
  // payload that lies after the image while it is read again; null when
  // the source was made without it (then no payload after the image reads).
  std::shared_ptr<const ByteSource> file;
};

// The package of an installer's own module, in the folder of its file
// (taken in UTF-16, so a folder name that GBK cannot hold works too), with
// the file held open. Throws setup::Error when the module's file is
// unknown or cannot be opened.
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
// a shorter record fills only the start of the fixed record, the rest
// zero). The file stays behind only when reading it back fails.
// `betweenWriteAndRead`, when given, runs with the file's path after the
// bytes are written and before they are read back (tests).
void UnpackConfigThroughTempFile(const PackageSource& source, ProductRecord& record,
                                 const std::function<void(const std::wstring&)>& betweenWriteAndRead = {});

// The payload `record` names, to be read as a stream (PayloadStream): the
// SETUPPACK resource in memory, or, when the record says the payload lies
// after the image, the stretch of the source's file that begins where the
// image's last section's bytes end (a signature may follow it). Reads only
// the image's headers. Throws setup::Error for a missing resource, headers
// that do not hold together, or a file shorter than the payload.
Payload OpenPayload(const PackageSource& source, const ProductRecord& record);

}  // namespace setup
