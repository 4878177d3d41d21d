#pragma once
// The installation: every packed file into the install folder, "G_ls.cx",
// the registry entries, the shortcuts. It runs synchronously on the GUI
// thread and shows its progress through an InstallView.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "install/install_view.h"
#include "package/payload.h"
#include "package/product_record.h"

namespace setup {

struct InstallInputs {
  const ProductRecord& record;
  Payload payload;                        // the file pack, decoded again as the files are written
  std::span<const uint8_t> framedRecord;  // the package's record as stored, written as "G_ls.cx"
  // The earlier installation installed over, when its record is bound
  // (earlier_installation_win.h); null otherwise: nothing of it is removed.
  const ProductRecord* earlierRecord = nullptr;
  std::string earlierFolder;
  // The folders above the install folder that this installation made (the
  // folder check, on its way to the folder), outermost first.
  std::vector<std::string> foldersMadeAbove;
};

// Runs the whole installation. First, with an earlier record, the cleanup
// before an upgrade (RemoveEarlierVersion: the product's programs ended,
// then what the earlier installation made and this one will not make
// again removed). Then, item by item as DescribeInstallation
// (the record, its InstallFolder, the SHA-256 of `framedRecord`) gives it
// (package/installation.h): the files, "G_ls.cx", the product's keys (the
// record's digest among the product key's values, which binds the record
// file to a key only administrators can write), the extra values and the
// shortcuts. A file whose RelPath leaves the install folder (a damaged
// package the user chose to install), or whose way from the install folder
// passes through a link, is reported as a file not written, with its
// notice, and nothing of it is made. A shortcut whose caption is no plain
// file name (IsPlainName), or that goes into a group whose name is no
// group name (IsGroupName: "..", "A/B", "A|B"), is not saved (reported as
// a shortcut not saved). The product key also lists what the product's
// installations made that was not there before (CreatedItems: the earlier
// list, read before the cleanup, with the keys this one creates and
// `foldersMadeAbove`), for the uninstaller. Errors it does not handle itself (writing "G_ls.cx", the product's own registry keys and
// values, the shell-link object, the Programs-menu group) end the run and
// leave it as setup::Error; a key that cannot be opened is reported with
// the system's reason.
void InstallProduct(const InstallInputs& in, InstallView& view);

// The file phase of InstallProduct alone: every file of the description
// into the install folder, in table order, with the file name and the
// progress on the view. The payload is decoded once, in blocks, straight
// into the files: a file whose bytes lie before the decoder's position (an
// identical file stored once) is copied from the file that was written
// with them when there is one, else the decoder starts again from the
// payload's start. Memory holds a block and the decoder, never a file.
// A file that cannot be written is reported on the view and the run goes on.
void InstallFiles(const InstallInputs& in, InstallView& view);

}  // namespace setup
