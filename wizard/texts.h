#pragma once
// Every text of the wizard's window, notices and questions, GBK (every
// narrow literal is compiled to GBK), in one place: the folder page's
// rules (rules/) take theirs from here too. The texts it shares with the
// uninstaller are in installed/texts.h. Not here: the vendor's brand and
// its defaults (package/brand.h), which the description sets, and the
// uninstall shortcut's caption, a stored fact (package/installation.h).
// Design names that no one sees ("NameLb", "kill up1") stay in the layout.
#include <string>

namespace setup {

// ---- the window -------------------------------------------------------------

// The window's caption and the application's title (the taskbar's) differ
// by one blank.
inline std::string WizardCaption(const std::string& product) { return product + "安装向导"; }
inline std::string WizardTitle(const std::string& product) { return product + " 安装向导"; }

// The buttons: Back, Next, Agree (Cancel and Finish: installed/texts.h).
inline constexpr char kBackButton[] = "上一步";
inline constexpr char kNextButton[] = "下一步";
inline constexpr char kAgreeButton[] = "同意";

// The pages' tab captions (hidden tabs), page 0 to 5.
inline constexpr const char* kPageCaptions[] = {"欢迎界面", "许可协议", "选择目录", "开始安装", "复制文件", "显示成功"};

// ---- the pages, each with its header's title and subtitle ------------------

// Page 0, welcome (its title is the brand's setup title).
inline constexpr char kNameCaption[] = "软件名称:";
inline constexpr char kVersionCaption[] = "发行版本:";
inline constexpr char kIntroCaption[] = "软件简介:";
inline std::string WelcomeSubtitle(const std::string& product) { return "本安装程序将" + product + "软件安装到您的计算机上"; }

// Page 1, licence.
inline constexpr char kLicenceTitle[] = "软件许可协议";
inline constexpr char kLicenceSubtitle[] = "请认真阅读本软件的许可协议";
inline constexpr char kReadCaption[] = "请阅读";
inline constexpr char kLicenceLink[] = "“软件许可协议”";
inline constexpr char kAgreeHint[] = "如果您同意协议请按“同意”进行安装";

// Page 2, choose folder.
inline constexpr char kFolderTitle[] = "选择安装目标文件夹";
inline constexpr char kFolderSubtitle[] = "您所选择的文件夹将存放该软件的所有文件";
inline constexpr char kFolderHint[] = "如果有两个以上分区，建议安装到非系统分区:";
// The title of the folder browser.
inline constexpr char kBrowseFolderTitle[] = "选择安装目标文件夹";
// Refusals of the folder page, shown with the flags MB_OK | MB_ICONEXCLAMATION.
inline constexpr char kFolderEmptyMessage[] = "  提示：请选择目标文件夹！     ";
inline constexpr char kFolderNotFullPathMessage[] = "必须指定完全路径!\r\n比如:\r\nC:\\TAVRO-Y";
inline constexpr char kFolderIsDriveRootMessage[] = "  提示：不能安装到驱动器的根目录下!  ";
inline constexpr char kFolderNotCreatedMessage[] = "  提示：创建子文件夹失败！         ";

// Page 3, ready.
inline constexpr char kReadyTitle[] = "开始安装";
inline constexpr char kReadySubtitle[] = "选择结束,即将开始安装工作";
inline constexpr char kReadyCaption[] = "安装提示：";
inline constexpr char kTargetCaption[] = "目标文件夹：";

// Page 4, copying.
inline constexpr char kCopyingTitle[] = "正在安装...";
inline constexpr char kCopyingSubtitle[] = "安装程序正在复制文件,注册信息,创建快捷方式";
inline constexpr char kWorkCaption[] = "正在复制文件:";
inline constexpr char kFileCaption[] = "文件复制进度:";
// The engine's steps as the page names them (install/install_view.h's
// InstallStep).
inline constexpr char kCopyingFilesStep[] = "正在复制文件...";
inline constexpr char kRegisteringStep[] = "正在注册相关信息...";
inline constexpr char kCreatingShortcutsStep[] = "正在创建快捷方式...";
// The notice about a file that could not be written: this, then its path.
inline constexpr char kFileErrorText[] = "安装下列文件时发生错误，\r\n建议重新启动后再次安装!\r\n";

// Page 5, finished.
inline constexpr char kFinishedTitle[] = "安装完毕";
inline constexpr char kFinishedSubtitle[] = "已经完成本软件的所有安装工作";
inline constexpr char kInstalledCaption[] = "软件安装成功!";
inline std::string RunHint(const std::string& product) { return "请双击桌面的" + product + "图标运行软件。"; }

// ---- questions and the check's window ---------------------------------------

// Asked by Cancel and by a close request before the installation.
inline constexpr char kQuitConfirmation[] =
    "安装程序还没有完成,如果您现在关闭安装程序，程序将退出安装，\r"
    "您也可以稍后运行安装程序来完成安装。\r\n"
    "要继续安装，请单击“No”按钮；要退出安装，请单击“Yes”按钮。";

// The text of the check's window (check_window.h); the percentage follows it.
inline constexpr char kCheckText[] = "正在校验安装包…";

}  // namespace setup
