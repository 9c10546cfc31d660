#pragma once
// The look-ups of the system database beside the settings tables: the logon
// list, the database version, the era table, the catalogue row of a data folder
// and the menu control.
#include <string>

namespace ruvato::data {

class TDM;

struct TSystemDbVersion {
    int Major = 0, Minor1 = 0, Minor2 = 0;
};

// FindDataListRec: the catalogue row of a data folder and the second (child) number.
struct TDataListPos {
    int Rec = 0;
    int Sub = 0;
};

class TSystemQueries final {
  public:
    explicit TSystemQueries(TDM& dm) : dm_(dm) {}

    void DeleteLogonInfo();
    // Reads the newest VERSION row; zeros after a failure.
    void GetSystemDbVersion();
    const TSystemDbVersion& SystemDbVersion() const noexcept { return version_; }
    void LoadGengoTable();
    TDataListPos FindDataListRec(const std::string& folder);
    // Menu control: whether the logged-on operator's job level may run a process
    // (with an option word when `option` is not empty). False after a failure.
    bool SetJobControl(const std::string& processName, const std::string& option);

  private:
    TDM& dm_;
    TSystemDbVersion version_;
};

}  // namespace ruvato::data
