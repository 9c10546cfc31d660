/*
 * Turns an errno value into a Japanese message for the operator. A fixed switch maps the codes
 * that file, folder, process and network calls meet to set texts, several codes sharing one. Any
 * other value, 0 and negatives included, gets a general system-error sentence with the number
 * written in it.
 */
#include "util/errno_text.h"

#include <cerrno>

namespace ruvato::util {

namespace {

// The errors that the programs' file, folder, process and network calls can
// meet; the words follow the desktop's own messages.
const char* KnownText(int err) {
    // The cases must stay distinct values on every platform built for; two names that share one
    // value there would be a duplicate case label and fail to compile.
    switch (err) {
        case ENOENT:
            return "指定されたファイルまたはフォルダが見つかりません。";
        case EACCES:
        case EPERM:
            return "アクセスが拒否されました。";
        case EISDIR:
            return "同じ名前のフォルダがあります。";
        case ENOTDIR:
            return "パスの途中にフォルダではないものがあります。";
        case ENAMETOOLONG:
            return "ファイル名が長すぎます。";
        case ENOSPC:
            return "ディスクに十分な空き領域がありません。";
        case EDQUOT:
            return "ディスクの使用量の上限を超えました。";
        case EFBIG:
            return "ファイルが大きすぎます。";
        case EROFS:
            return "読み取り専用のディスクには書き込めません。";
        case EEXIST:
            return "同じ名前のファイルが既にあります。";
        case ENOTEMPTY:
            return "フォルダが空ではありません。";
        case EBUSY:
        case ETXTBSY:
            return "ファイルまたはフォルダは使用中です。";
        case EIO:
            return "ディスクの読み書きでエラーが発生しました。";
        case ENOMEM:
            return "メモリが不足しています。";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます。";
        case ELOOP:
            return "シンボリックリンクが多すぎるか、循環しています。";
        case EXDEV:
            return "別のディスクへは移動できません。";
        case EINVAL:
            return "引数が正しくありません。";
        case ENXIO:
        case ENODEV:
            return "デバイスが見つかりません。";
        case EAGAIN:
            return "リソースが一時的に使用できません。";
        case EINTR:
            return "処理が中断されました。";
        case ESTALE:
            return "ネットワーク上のファイルが無効になりました。";
        case ETIMEDOUT:
            return "接続がタイムアウトしました。";
        case ECONNREFUSED:
            return "接続が拒否されました。";
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "ネットワークに到達できません。";
        case EMLINK:
            return "リンクが多すぎます。";
        case EOVERFLOW:
            return "値が大きすぎます。";
        case ENOTSUP:
            return "この操作はサポートされていません。";
        default:
            // A null pointer tells ErrnoText that the code has no text of its own.
            return nullptr;
    }
}

}  // namespace

std::string ErrnoText(int err) {
    if (const char* text = KnownText(err); text != nullptr)
        return text;
    // std::to_string writes the value as it stands, so an unlisted code such as 0 or -1 appears in
    // the parentheses with its sign.
    return "システムエラーが発生しました。(エラー番号 " + std::to_string(err) + ")";
}

}  // namespace ruvato::util
