/*
 * Loads operator lists from the logon's system database and formats them for choice boxes. Each
 * Load first empties its list, so a failed read leaves the list empty. Load reports the error
 * itself before returning false.
 */
#include "datasel/logon_user_list.h"

#include <exception>

#include "data/data_module.h"
#include "data/db_error.h"

namespace ruvato::datasel {

bool TUserList::Load(int groupId) {
    rows_.clear();
    try {
        rows_ = data::ReadUserList(groupId);
        return true;
    } catch (const data::fb::Error& e) {
        // Database errors go to the database error report under this method's name; any other
        // exception is shown with its text as the detail.
        data::ReportDatabaseError(e, "TUserList.Load", "", true);
    } catch (const std::exception& e) {
        data::ShowErrorWithDetail("", e.what());
    }
    return false;
}

std::vector<std::string> TUserList::Items() const {
    std::vector<std::string> items;
    items.reserve(rows_.size());
    for (const auto& r : rows_) {
        items.push_back(std::to_string(r.OpCode) + ":" + r.OpName);
    }
    return items;
}

std::vector<std::string> TUserList::ChoiceItems() const {
    // The no-selection entry comes first, so choice index 0 means none and choice index i+1
    // matches Rows()[i].
    std::vector<std::string> items{std::string(kNoSelection)};
    for (auto& s : Items()) {
        items.push_back(std::move(s));
    }
    return items;
}

bool TLoginUserList::Load(int groupId, int operatorCode) {
    static constexpr std::string_view kMessage = "ログインユーザーリストの取得に失敗しました。";
    rows_.clear();
    try {
        rows_ = data::ReadLoginUserList(groupId, operatorCode);
        return true;
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, "TLoginUserList.Load", kMessage, true);
    } catch (const std::exception& e) {
        data::ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

}  // namespace ruvato::datasel
