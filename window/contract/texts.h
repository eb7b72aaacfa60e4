// The program's own user-facing texts, written here in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kPromptSource = "选择您要处理文件的目录";
inline constexpr std::string_view kPromptDestination = "请选择您要分类保存的目的文件夹";
inline constexpr std::string_view kMessageNoFiles = "该目录下没有任何文件！";
inline constexpr std::string_view kMessageDone = "恭喜您，分类完成";
// The closing message when some files were not sorted: before and after their count in digits.
inline constexpr std::string_view kMessageSomeLeftBefore = "分类完成，但有 ";
inline constexpr std::string_view kMessageSomeLeftAfter = " 个文件未能复制或移动，它们仍在原处。";
// After a listing in which some folders could not be read: how many files were listed, and how
// many folders could not be read, each count in digits between these.
inline constexpr std::string_view kScanUnreadBefore = "已列出 ";
inline constexpr std::string_view kScanUnreadMiddle = " 个文件，但有 ";
inline constexpr std::string_view kScanUnreadAfter = " 个文件夹未能读取，其中的文件未列出。";
// What a screen reader is told when a listing has ended: how many files it listed, in digits
// between kScanUnreadBefore and this.
inline constexpr std::string_view kListedAfter = " 个文件";
inline constexpr std::string_view kMessageTitle = "信息：";
// The buttons of the Windows message box that has details (Qt's box brings its own, in the
// desktop's language): the one that shows or hides the details (Alt+D), and OK.
inline constexpr std::string_view kShowDetails = "显示详细信息(&D)";
inline constexpr std::string_view kHideDetails = "隐藏详细信息(&D)";
inline constexpr std::string_view kOk = "确定";

// Below the closing message's first line, one line per file that was not sorted: its full path,
// this separator, and why. At most kListedInMessage such lines; the rest are counted in one more.
inline constexpr std::string_view kBetweenPathAndReason = " — ";
inline constexpr std::size_t kListedInMessage = 10;
inline constexpr std::string_view kMoreBefore = "……另有 ";
inline constexpr std::string_view kMoreAfter = " 个文件未列出。";
inline constexpr std::string_view kMoreFoldersAfter = " 个文件夹未列出。";
// The details area opens with one line per reason: the reason, and between these how many files
// it kept back; then, after an empty line, every file as in the message.
inline constexpr std::string_view kCountBefore = "（";
inline constexpr std::string_view kCountAfter = " 个文件）";
inline constexpr std::string_view kFolderCountAfter = " 个文件夹）";

// Why a file was not sorted. A folder that could not be made names the folder, then says why.
inline constexpr std::string_view kFolderNotMadeBefore = "无法建立文件夹“";
inline constexpr std::string_view kFolderNotMadeAfter = "”：";
inline constexpr std::string_view kReasonFolderBlocked = "目标处已有同名文件";
inline constexpr std::string_view kReasonNameRefused = "目标文件系统不接受这个文件名";
inline constexpr std::string_view kReasonNoSpace = "目标磁盘空间不足";
inline constexpr std::string_view kReasonReadOnlyTarget = "目标处的同名文件是只读的";
inline constexpr std::string_view kReasonHiddenTarget = "目标处的同名文件是隐藏文件";
inline constexpr std::string_view kReasonNoPermission = "没有权限";
inline constexpr std::string_view kReasonSourceGone = "文件已不存在";
inline constexpr std::string_view kReasonNotRegular = "不是普通文件，无法复制";
inline constexpr std::string_view kReasonPathTooLong = "路径过长";
inline constexpr std::string_view kReasonChangedAfterCopy = "复制后文件有变化，原文件已保留";
// A failure the program has no words of its own for, and the system none either.
inline constexpr std::string_view kReasonUnknown = "未知错误";

// A UTF-8 text of the program in the encoding the controls take on this platform: UTF-8 on
// every platform (the Windows window converts to UTF-16 at its wide calls), so the text itself.
std::string native_text(std::string_view utf8);

}  // namespace orvane
