#pragma once
// One uninstallation, from the record in the install folder to the
// self-removal: what the window and the silent run share.
#include <memory>
#include <string>

#include "package/product_record.h"
#include "uninstall/removal_win.h"

namespace setup {

// The program's exit status, for the user's tools as much as for ours.
enum ExitStatus : int {
  kAllRemoved = 0,
  kCancelled = 1,
  kSomethingStays = 2,  // removed, but items are listed as staying
  kNoRecord = 3,        // "G_ls.cx" is missing or damaged (or not bound to the product key): nothing removed
  kBusy = 1618,         // another installer or uninstaller of the product runs: nothing removed
};

inline constexpr char kMissingRecordMessage[] = "找不到安装信息文件 G_ls.cx，无法卸载。请重新安装本软件后再卸载。";
inline constexpr char kDamagedRecordMessage[] = "安装信息文件 G_ls.cx 已损坏，无法卸载。";

// The product as the record in the install folder describes it.
struct InstalledProduct {
  ProductRecord record;
  std::wstring ownFile;       // the running uninstaller
  std::string installFolder;  // its folder (GBK), without a trailing backslash
  std::string recordDigest;   // the SHA-256 of the record file's bytes as read (HexText)
};

struct ProductLookup {
  std::unique_ptr<InstalledProduct> product;  // null when the record is missing or damaged
  const char* problem = nullptr;              // then kMissingRecordMessage or kDamagedRecordMessage
};

// Reads "G_ls.cx" in the folder of `ownFile` once into memory, and reads
// the record from those bytes and takes their digest (no second read that
// another program could change between the two). A folder whose name GBK
// cannot hold cannot be one the wizard installed into: its record counts
// as damaged.
ProductLookup FindInstalledProduct(const std::wstring& ownFile);

// Whether the record is the one the installation wrote: the product key
// its names give (HKLM, the registry view the programs write) holds its
// digest (product_value::kRecordDigest). A standard user can rewrite a
// file in an unprotected folder, never that value: a record whose digest
// is missing or differs is damaged, and nothing of it is acted on.
bool RecordIsBound(const InstalledProduct& product);

// The removal: ends the product's processes (every one whose program lies
// in the install folder, and the two programs the wizard ends) and waits
// for them, then removes what the record and the shell folders say the
// installation made, and the keys the product key lists as made by the
// installations, when empty (removal_win.h); the uninstaller's own file
// stays.
RemovalResult RemoveProduct(const InstalledProduct& product, RemovalView& view);

// RemoveProduct, then the self-removal (self_removal_win.h).
RemovalResult UninstallProduct(const InstalledProduct& product, RemovalView& view);

inline ExitStatus StatusOf(const RemovalResult& result) {
  return result.stays.empty() ? kAllRemoved : kSomethingStays;
}

}  // namespace setup
