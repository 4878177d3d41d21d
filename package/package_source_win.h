#pragma once
// The package an installer carries in its resources: "SETUPINI", the framed
// record, and "SETUPPACK", the framed payload. Start-up is given the package
// source; nothing here reads the running executable by itself.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "package/payload.h"
#include "package/product_record.h"
#include "package/record.h"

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

// The package's record as stored and inflated: SETUPINI looked up and
// inflated once a run, in memory, before anything is written (start-up
// names the product's guard by it), then read with its extension once it
// has passed through "tmp.cx".
struct StoredRecord {
  std::span<const uint8_t> framed;  // as stored; valid while the module is loaded
  Record block;                     // inflated (ReadRecord), unless `error`
  std::exception_ptr error;         // why it does not inflate: thrown when it is unpacked
};

// Looks up SETUPINI and inflates it, keeping an error of the inflating.
// Throws setup::Error when the resource is missing.
StoredRecord ReadStoredRecord(const PackageSource& source);

// Start-up's passage of the record through "tmp.cx" in the source's folder:
// write, read back, delete. The installer runs elevated from a folder that
// other programs of the user may write (a downloads folder), so the file is
// held open from its creation until it has been read back, through the same
// handle, and others may only read it meanwhile: nobody can swap the record
// under the installer. What is read back is checked to be the bytes of
// `stored`, which were inflated already, and `record` is then `stored`
// read with its extension (ReadProductRecord, package/product_record.h: a
// shorter record fills only the start of the fixed record, the rest zero).
// The errors are those of replacing the file (win::CreateFileHolding: an
// old "tmp.cx" that cannot be deleted, a file that cannot be created or
// written), of reading it back, and of reading the record (`stored.error`,
// or its extension's). The file stays behind only when reading fails.
// `betweenWriteAndRead`, when given, runs with the file's path after the
// bytes are written and before they are read back (tests).
void UnpackConfigThroughTempFile(const PackageSource& source, StoredRecord stored, ProductRecord& record,
                                 const std::function<void(const std::wstring&)>& betweenWriteAndRead = {});

// The payload `record` names, to be read as a stream (PayloadStream): the
// SETUPPACK resource in memory, or, when the record says the payload lies
// after the image, the stretch of the source's file that begins where the
// image's last section's bytes end (a signature may follow it). Reads only
// the image's headers. Throws setup::Error for a missing resource, headers
// that do not hold together, or a file shorter than the payload.
Payload OpenPayload(const PackageSource& source, const ProductRecord& record);

}  // namespace setup
