#pragma once
// Every text of the uninstaller's window and notices, GBK (every narrow
// literal is compiled to GBK), in one place. The texts it shares with the
// wizard are in installed/texts.h; the uninstall shortcut's caption, which
// it computes again to find the shortcut, is a stored fact
// (package/installation.h), not one of these.
#include <string>

#include "installed/texts.h"

namespace setup {

// The notices when there is nothing to uninstall (MB_OK | MB_ICONERROR).
inline constexpr char kMissingRecordMessage[] = "找不到安装信息文件 G_ls.cx，无法卸载。请重新安装本软件后再卸载。";
inline constexpr char kDamagedRecordMessage[] = "安装信息文件 G_ls.cx 已损坏，无法卸载。";

// The window's caption, the application's title and the confirm page's
// header title.
inline std::string UninstallTitle(const std::string& product) { return "卸载" + product; }
inline std::string ConfirmSubtitle(const std::string& product) {
  return "本程序将从您的计算机中删除" + product + "及其所有组件";
}

// The pages' tab captions (hidden tabs).
inline constexpr char kConfirmPageCaption[] = "确认卸载";
inline constexpr char kProgressPageCaption[] = "正在卸载";
inline constexpr char kDonePageCaption[] = "卸载完毕";

// The confirm page.
inline constexpr char kFolderCaption[] = "安装文件夹：";
inline constexpr char kConfirmHint[] = "单击“卸载”开始卸载，单击“取消”退出。";

// The progress page and its header.
inline constexpr char kRemovingCaption[] = "正在删除：";
inline constexpr char kProgressTitle[] = "正在卸载...";
inline constexpr char kProgressSubtitle[] = "正在删除文件、注册信息和快捷方式";
// Ends the list of what stays when an error stopped the removal.
inline constexpr char kNotAllRemovedLine[] = "卸载没有全部完成。";

// The finished page and its header.
inline constexpr char kDoneTitle[] = "卸载完毕";
inline constexpr char kDoneSubtitle[] = "卸载程序已经完成所有工作";
inline std::string AllRemovedText(const std::string& product) { return product + " 已从您的计算机中删除。"; }
inline constexpr char kStaysCaption[] = "以下内容未删除：";

// The button that starts the removal (Cancel and Finish: installed/texts.h).
inline constexpr char kUninstallButton[] = "卸载";

}  // namespace setup
