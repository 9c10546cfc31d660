#pragma once
// The dataset update check: does a dataset still need a database update, i.e.
// does the list of dataset update steps hold a step newer than its version?
// The update itself belongs to the accounting product and is never run here.
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::dbupdate {

struct TDbUpdateStep {
    int major;
    int minor;
    int revision;
    std::string description;
};

class TDbUpdateBox {
  public:
    // Reads "major.minor.revision"; any other shape counts as 0.0.0. Each call
    // starts from a cleared state; read UpdateNeeded() right after the call.
    void CheckDataVersion(std::string_view versionText);

    bool UpdateNeeded() const { return updateNeeded_; }
    int DataMajor() const { return major_; }
    int DataMinor() const { return minor_; }
    int DataRevision() const { return revision_; }

    // The dataset update steps in ascending version order.
    static const std::vector<TDbUpdateStep>& Steps();

  private:
    bool updateNeeded_ = false;
    int major_ = 0;
    int minor_ = 0;
    int revision_ = 0;
};

}  // namespace ruvato::dbupdate
