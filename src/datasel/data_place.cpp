/*
 * Keeps the list of data management folders for editing: Load reads the rows into entries, and
 * each edit updates the entry in memory and marks it with a change kind. WriteChanges then sends
 * only the marked rows to the database and clears the marks, reloading the list if the write
 * throws. Create, Rename and Delete ask through a supplied name prompt or a confirmation, and the
 * move methods renumber the display order. ButtonsFor and HintText give what the list window
 * shows, and ChoosePlace picks the starting folder from a named-only list.
 */
#include "datasel/data_place.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "data/data_module.h"
#include "data/fb/fb.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "util/ascii.h"
#include "util/text.h"

namespace ruvato::datasel {

namespace {

using data::TDataPlaceChange;
using platform::MsgButtons;
using platform::MsgKind;

constexpr std::string_view kHint =
    "データ管理フォルダの情報を管理します。|[F2]で新規作成、[F3]で名称変更、[F5]で削除します。"
    "（例外：\"ﾄﾞﾗｲﾌﾞ:\\ZUZURODURE\\DATA\"行の削除は禁止）\r\n"
    "[上へ][下へ]でリストの並べ替えが行えます。";
constexpr std::string_view kStandardFolder = "\\ZUZURODURE\\DATA";

void Inform(std::string_view text) {
    platform::Messages().Show(MsgKind::Information, text, MsgButtons::Ok);
}

// The name the user entered, or nothing after a cancel or a refused entry.
std::optional<std::string> AskName(const PlaceNamePrompt& prompt,
                                   const TPlaceNameRequest& request) {
    // A missing prompt is treated like a cancel, so Create and Rename do nothing without one.
    if (!prompt) {
        return std::nullopt;
    }
    std::optional<std::string> name = prompt(request);
    if (!name) {
        return std::nullopt;
    }
    // A name of only half-width or full-width spaces is refused with a message instead of being
    // stored.
    if (util::TrimWide(*name).empty()) {
        Inform(kMsgPlaceNoName);
        return std::nullopt;
    }
    return name;
}

}  // namespace

bool TDataPlaceLogic::Load(bool namedOnly) {
    // The mode is remembered so that a failed write can reload the same kind of list.
    namedOnly_ = namedOnly;
    list_.clear();
    try {
        for (data::TDataPlaceRow& row :
             data::ReadDataPlaces(namedOnly, platform::AppSettings().SystemDataFolder)) {
            TDataPlaceEntry entry;
            entry.Rec = row.Rec;
            entry.OrderKbn = row.OrderKbn;
            entry.Path = std::move(row.Path);
            entry.Name = std::move(row.Name);
            list_.push_back(std::move(entry));
        }
        return true;
    } catch (const std::exception&) {
        // After a read failure the list is left empty rather than partly filled.
        list_.clear();
        return false;
    }
}

std::string TDataPlaceLogic::NamesText() const {
    std::string text;
    for (const TDataPlaceEntry& entry : list_) {
        if (entry.Named()) {
            text += entry.Name;
            // Each name is followed by a carriage return, so names "A" and "B" give "A\rB\r" and
            // no named entry gives "".
            text += '\r';
        }
    }
    return text;
}

int TDataPlaceLogic::RecAt(int index) const {
    // An index that Valid rejects gives -1 here and an empty path in PathAt.
    return Valid(index) ? list_[static_cast<std::size_t>(index)].Rec : -1;
}

std::string TDataPlaceLogic::PathAt(int index) const {
    return Valid(index) ? list_[static_cast<std::size_t>(index)].Path : std::string();
}

int TDataPlaceLogic::IndexOfRec(int rec) const {
    const auto it = std::find_if(list_.begin(), list_.end(),
                                 [rec](const TDataPlaceEntry& e) { return e.Rec == rec; });
    return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

std::string TDataPlaceLogic::PathOfRec(int rec) const {
    return PathAt(IndexOfRec(rec));
}

TDataPlaceButtons TDataPlaceLogic::ButtonsFor(int index) const {
    TDataPlaceButtons buttons;
    if (!Valid(index)) {
        return buttons;
    }
    const TDataPlaceEntry& entry = list_[static_cast<std::size_t>(index)];
    if (entry.Named()) {
        buttons.F3 = "F3:名称変更";
        // Record 0 never offers delete, matching the refusal in Delete.
        if (entry.Rec != 0) {
            buttons.F5 = "F5:削除";
        }
    } else {
        buttons.F2 = "F2:新規作成";
    }
    // Up is off for the first row and down for the last, matching Move, which leaves the list
    // alone at either end.
    buttons.UpEnabled = index > 0;
    buttons.DownEnabled = index < Count() - 1;
    return buttons;
}

std::string TDataPlaceLogic::HintText() {
    std::string hint(kHint);
    const std::uint8_t oem = platform::AppSettings().OemEdition;
    // For OEM editions 1 and 2 the standard folder in the hint is replaced by the published server
    // folder name in upper case.
    if (oem == 1 || oem == 2) {
        const auto at = hint.find(kStandardFolder);
        if (at != std::string::npos) {
            hint.replace(at, kStandardFolder.size(),
                         util::AsciiUpper(platform::Published().ServerDir));
        }
    }
    return hint;
}

bool TDataPlaceLogic::Create(int index, const PlaceNamePrompt& prompt) {
    // Only an unnamed slot can be created; a named one must be renamed instead.
    if (!Valid(index) || list_[static_cast<std::size_t>(index)].Named()) {
        return false;
    }
    const std::optional<std::string> name =
        AskName(prompt, TPlaceNameRequest{kCreateCaption, kCreateText, kCreateHint, "", 20});
    if (!name) {
        return false;
    }
    TDataPlaceEntry& entry = list_[static_cast<std::size_t>(index)];
    const int placeKind = platform::AppSettings().PlaceKind;
    // A folder that already exists is only reported and the slot is still named; only a failed
    // mkdir stops the creation before anything changes.
    if (data::DM().Places().DataDirExists(entry.Path, placeKind)) {
        Inform(kMsgPlaceFolderExists);
    } else if (!data::DM().Places().DataMkDir(entry.Path, placeKind)) {
        Inform(kMsgPlaceMkDirFailed);
        return false;
    }
    entry.Name = *name;
    entry.Change = TDataPlaceChange::Created;
    // WriteChanges can throw; the exception leaves this method and the reloaded list shows what
    // the database holds.
    WriteChanges();
    return true;
}

bool TDataPlaceLogic::Rename(int index, const PlaceNamePrompt& prompt) {
    if (!Valid(index) || !list_[static_cast<std::size_t>(index)].Named()) {
        return false;
    }
    TDataPlaceEntry& entry = list_[static_cast<std::size_t>(index)];
    const std::optional<std::string> name = AskName(
        prompt, TPlaceNameRequest{kRenameCaption, kRenameText, kRenameHint, entry.Name, 20});
    if (!name) {
        return false;
    }
    entry.Name = *name;
    entry.Change = TDataPlaceChange::Changed;
    WriteChanges();
    return true;
}

bool TDataPlaceLogic::PlaceHoldsData(int rec) const {
    std::vector<std::string> folders;
    try {
        folders = data::ReadDataPlaceFolders(rec);
    } catch (const std::exception&) {
        // A failed read counts as holding data, so Delete refuses rather than freeing a slot it
        // cannot check.
        return true;
    }
    const int placeKind = platform::AppSettings().PlaceKind;
    for (const std::string& folder : folders) {
        // Blank folder entries are skipped and never count as data.
        if (util::TrimBlanks(folder).empty()) {
            continue;
        }
        if (placeKind == platform::kPlaceServer || placeKind == platform::kPlaceSharedServer) {
            // A server that cannot be asked must not let the slots go.
            const std::optional<bool> exists =
                data::DM().Places().ServerFileQuery("DExist", folder, "");
            // A server that gives no answer counts the same as one whose folder exists.
            if (!exists || *exists) {
                return true;
            }
        } else if (data::DM().Places().DataDirExists(folder, placeKind)) {
            return true;
        }
    }
    return false;
}

bool TDataPlaceLogic::Delete(int index) {
    if (!Valid(index)) {
        return false;
    }
    TDataPlaceEntry& entry = list_[static_cast<std::size_t>(index)];
    // Only named entries other than record 0 can be deleted.
    if (!entry.Named() || entry.Rec == 0) {
        return false;
    }
    if (PlaceHoldsData(entry.Rec)) {
        platform::Messages().Show(
            MsgKind::Information,
            std::string(kMsgPlaceHasData1) + "\r" + std::string(kMsgPlaceHasData2), MsgButtons::Ok);
        return false;
    }
    const std::string question = "[" + entry.Name + "]を削除します。よろしいですか？";
    if (platform::Messages().Show(MsgKind::Confirmation, question, MsgButtons::YesNo) !=
        platform::MsgResult::Yes) {
        return false;
    }
    // Clearing the name frees the slot, so ButtonsFor then offers F2 for it again.
    entry.Name.clear();
    entry.Change = TDataPlaceChange::Deleted;
    WriteChanges();
    return true;
}

int TDataPlaceLogic::MoveUp(int index) {
    return Move(index, -1);
}

int TDataPlaceLogic::MoveDown(int index) {
    return Move(index, 1);
}

int TDataPlaceLogic::Move(int index, int delta) {
    const int target = index + delta;
    if (!Valid(index) || !Valid(target)) {
        return index;
    }
    // After the swap every display order is renumbered from 1 and only rows whose number changed
    // are marked. With orders 1, 2, 3, MoveUp(2) swaps rows 1 and 2, giving 1, 3, 2, then
    // renumbers them to 2 and 3, so both are written.
    std::swap(list_[static_cast<std::size_t>(index)], list_[static_cast<std::size_t>(target)]);
    for (int i = 0; i < Count(); ++i) {
        TDataPlaceEntry& entry = list_[static_cast<std::size_t>(i)];
        if (entry.OrderKbn != i + 1) {
            entry.OrderKbn = i + 1;
            entry.Change = TDataPlaceChange::Changed;
        }
    }
    WriteChanges();
    return target;
}

void TDataPlaceLogic::WriteChanges() {
    std::vector<data::TDataPlaceWrite> rows;
    // Only marked rows are sent, so an unchanged list writes an empty set.
    for (const TDataPlaceEntry& entry : list_) {
        if (entry.Change != TDataPlaceChange::None) {
            rows.push_back(data::TDataPlaceWrite{entry.Rec, entry.Change, entry.OrderKbn,
                                                 entry.Name, entry.Path});
        }
    }
    try {
        data::WriteDataPlaces(rows, platform::Published().DataListCnt);
    } catch (...) {
        // Nothing was written: show what the database holds.
        Load(namedOnly_);
        throw;
    }
    // The marks are cleared only after a successful write, so a failure never leaves changes
    // marked as written.
    for (TDataPlaceEntry& entry : list_) {
        entry.Change = TDataPlaceChange::None;
    }
}

TPlaceChoice ChoosePlace(const TDataPlaceLogic& named, int remembered) {
    TPlaceChoice choice;
    // The remembered record comes first, then record 0; with neither in the list the choice keeps
    // its default index and record, and points at the system data folder.
    int index = named.IndexOfRec(remembered);
    if (index < 0) {
        index = named.IndexOfRec(0);
    }
    if (index < 0) {
        choice.Path = platform::AppSettings().SystemDataFolder;
        return choice;
    }
    choice.Index = index;
    choice.Rec = named.RecAt(index);
    choice.Path = named.PathAt(index);
    return choice;
}

}  // namespace ruvato::datasel
