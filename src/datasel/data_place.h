#pragma once
// The data places of the client/server mode without their window: the rows of
// DATAPLACEMAN in memory, what the data selection dialog asks of them (the
// drop-down of named places) and the actions of the data place dialog. The
// dialog TDataPlaceBox (data_place_box.h) shows it; tests drive it directly.
// Messages go to platform::Messages().
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/place_queries.h"

namespace ruvato::datasel {

inline constexpr std::string_view kDataPlaceCaption = "データの場所の設定";
inline constexpr std::string_view kMsgPlaceNoName = "名称が入力されていません。";
inline constexpr std::string_view kMsgPlaceFolderExists =
    "既にデータサーバーにフォルダが作成されています。";
inline constexpr std::string_view kMsgPlaceMkDirFailed =
    "データサーバーへフォルダの作成に失敗しました。";
inline constexpr std::string_view kMsgPlaceHasData1 =
    "このフォルダ配下には会計データが存在しているため削除することが出来ません。";
inline constexpr std::string_view kMsgPlaceHasData2 =
    "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。";
// Reported with the Firebird error when the changes could not be written.
inline constexpr std::string_view kMsgPlaceWriteFailed = "データの場所の更新に失敗しました。";

// The input dialog of a place name.
struct TPlaceNameRequest {
    std::string_view Caption;
    std::string_view Text;
    std::string_view Hint;
    std::string Initial;
    int MaxLength = 20;
};
inline constexpr std::string_view kCreateCaption = "新規作成";
inline constexpr std::string_view kCreateText =
    "新しく作成するデータ管理フォルダの名称を入力して下さい。";
inline constexpr std::string_view kCreateHint =
    "新しく作成するデータ管理フォルダの名称を入力します。";
inline constexpr std::string_view kRenameCaption = "名称の変更";
inline constexpr std::string_view kRenameText = "データ管理フォルダの名称を入力して下さい。";
inline constexpr std::string_view kRenameHint = "データ管理フォルダの管理名称を変更します。";
// The entry, or nothing when the user cancels.
using PlaceNamePrompt = std::function<std::optional<std::string>(const TPlaceNameRequest&)>;

// One row of DATAPLACEMAN in memory.
struct TDataPlaceEntry {
    int Rec = 0;
    data::TDataPlaceChange Change = data::TDataPlaceChange::None;
    int OrderKbn = 0;
    std::string Path;
    std::string Name;
    std::string Spare;
    bool Named() const { return !Name.empty(); }
};
using TDataPlaceList = std::vector<TDataPlaceEntry>;

// The captions of the function buttons for the focused row; a caption that is
// only its key name ("F2:") means the button does nothing.
struct TDataPlaceButtons {
    std::string F2 = "F2:";
    std::string F3 = "F3:";
    std::string F5 = "F5:";
    bool UpEnabled = false;
    bool DownEnabled = false;
};

class TDataPlaceLogic {
  public:
    // Reads the rows (seeding DATAPLACEMAN when it is empty), only the named
    // ones when `namedOnly`. False, with an empty list, on a database error.
    bool Load(bool namedOnly);

    const TDataPlaceList& List() const noexcept { return list_; }
    int Count() const noexcept { return static_cast<int>(list_.size()); }
    // The names of the named places, each followed by "\r", in list order.
    std::string NamesText() const;
    // -1 / '' when `index` is outside the list.
    int RecAt(int index) const;
    std::string PathAt(int index) const;
    // -1 / '' when the place is not in the list.
    int IndexOfRec(int rec) const;
    std::string PathOfRec(int rec) const;

    TDataPlaceButtons ButtonsFor(int index) const;
    // The grid's hint; in the OEM edition with the edition's server data folder.
    static std::string HintText();

    // The actions of the dialog on the row at `index`. Each writes its changes
    // at once and answers whether it changed anything; a row the action does
    // not apply to changes nothing. A failed write raises fb::Error after the
    // list was read again, so that it shows what the database holds.
    bool Create(int index, const PlaceNamePrompt& prompt);
    bool Rename(int index, const PlaceNamePrompt& prompt);
    bool Delete(int index);
    // The row's new position (unchanged when it cannot move).
    int MoveUp(int index);
    int MoveDown(int index);

  private:
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    int Move(int index, int delta);
    // Whether any slot folder of the place exists on the data server; also
    // true when that cannot be found out.
    bool PlaceHoldsData(int rec) const;
    void WriteChanges();

    TDataPlaceList list_;
    bool namedOnly_ = false;
};

// The place the data selection dialog selects among the named places: the
// remembered one while it is named, else the standard place 0.
struct TPlaceChoice {
    int Rec = 0;
    std::string Path;  // SystemDataFolder when even place 0 is not listed
    int Index = -1;    // in the named list; -1 when not listed
};
TPlaceChoice ChoosePlace(const TDataPlaceLogic& named, int remembered);

}  // namespace ruvato::datasel
