#pragma once
// The window IDs of the uninstaller window's controls: the end-to-end tests
// and accessibility tools find the controls by them.
namespace uninstall_ctl {

enum Id : int {
  kHeader = 2001,
  kPageCtl,
  kBevel,
  kUninstallBt,  // "卸载"
  kCancelBt,     // "取消"; "完成" on the finished page
  kTitleLb = 2101,
  kSubtitleLb,
  kPresenterLb,  // the vendor's presenter line
  kConfirmSheet = 2201,
  kProgressSheet,
  kDoneSheet,
  kFolderCaptionLb = 2301,
  kFolderLb,
  kHintLb,
  kWorkLb = 2401,
  kItemLb,
  kRemoveProgress,
  kDoneImage = 2501,
  kResultLb,
  kStaysMemo,
};

}  // namespace uninstall_ctl
