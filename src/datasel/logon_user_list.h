#pragma once
// The lists of operators that the logon's system database provides: the
// operators of the group (person-in-charge choices) and the other logged-on
// operators (the database update function).
#include <string>
#include <vector>

#include "data/logon_queries.h"

namespace ruvato::datasel {

// The first choice of the person-in-charge list.
inline constexpr std::string_view kNoSelection = "選択なし";

class TUserList {
  public:
    // Reads the operators of `groupId` with code 10 and above; false (list
    // empty) when the system database refuses, after the error report.
    bool Load(int groupId);
    const std::vector<data::TUserListRow>& Rows() const noexcept { return rows_; }
    // "%d:%s" of code and name, by code.
    std::vector<std::string> Items() const;
    // kNoSelection, then Items().
    std::vector<std::string> ChoiceItems() const;

  private:
    std::vector<data::TUserListRow> rows_;
};

class TLoginUserList {
  public:
    // The operators of `groupId` logged on under another full code than
    // `operatorCode`; false (list empty) with "ログインユーザーリストの取得に失敗しました。".
    bool Load(int groupId, int operatorCode);
    const std::vector<data::TLoginUserRow>& Rows() const noexcept { return rows_; }

  private:
    std::vector<data::TLoginUserRow> rows_;
};

}  // namespace ruvato::datasel
