#pragma once
// Checks that a place chosen for saving may be written to.
//
// On Windows with UAC on, the root of the system drive is refused and the
// user is offered the documents folder instead. Linux has no UAC: IsUacOn() is
// always false, so CheckSaveFolder and CheckSaveFile only normalise their
// argument and answer true. The full check stays available through the *With
// forms (the protected place is the system drive, "/").
#include <string>

#include "platform/message_sink.h"

namespace ruvato::platform {

// Always false on Linux.
bool IsUacOn();

// The folder gets a trailing "/" (a blank folder stays blank). True.
bool CheckSaveFolder(std::string& folder);
// CheckSaveFolder on the file's folder; the path becomes that folder plus the
// file name. A path without a folder part is left as it is.
bool CheckSaveFile(std::string& path);

// The same with UAC given: when `uacOn` and the folder is the protected place,
// asks (warning, Yes/No) "この場所に保存するアクセス許可がありません。\r管理者に連絡して
// アクセス許可を取得してください。\r\r代わりに［ドキュメント］フォルダに保存しますか？\r";
// Yes replaces the folder by the documents folder (true), No gives false.
bool CheckSaveFolderWith(std::string& folder, bool uacOn, IMessageSink& sink);
bool CheckSaveFileWith(std::string& path, bool uacOn, IMessageSink& sink);

}  // namespace ruvato::platform
