#include "datasel/share_actions.h"

#include "datasel/com_data_sentaku.h"

namespace ruvato::datasel {

IShareProgress::~IShareProgress() = default;

TShareProgressScope::TShareProgressScope(IShareProgress* progress, std::string_view caption,
                                         std::string_view text)
    : progress_(progress) {
    if (progress_ != nullptr) {
        progress_->Show(caption, text);
    }
}

TShareProgressScope::~TShareProgressScope() {
    if (progress_ != nullptr) {
        progress_->Close();
    }
}

bool IsNamedShareRow(const TDataListRec& row) {
    return row.NetDrive == 1 && !row.DispName.empty() && row.DispName != kFreeAreaName &&
           row.DispName != kNewAreaName;
}

TShareButtons ShareButtonsFor(const TDataListRec* row, bool autoShare, TShareButtons current) {
    if (autoShare) {
        return current;
    }
    TShareButtons b;
    if (row == nullptr) {
        return b;
    }
    if (row->NetDrive == 1) {
        if (IsNamedShareRow(*row)) {
            b.Take = row->KyoyuLock == 0;
            b.Store = row->KyoyuLock == 1 && row->DataStatus != 1;
        }
        return b;
    }
    b.Take = row->DispName.empty();
    return b;
}

TShareActions::TShareActions(TDataSentakuListCtl& list, TDataInfomation& info,
                             IShareProgress* progress)
    : list_(list), info_(info), progress_(progress) {}

int TShareActions::Take(TDataSentakuRecArray&, std::size_t, bool) {
    return kShareFailed;
}

int TShareActions::Store(TDataSentakuRecArray&, std::size_t, bool) {
    return kShareFailed;
}

bool TShareActions::VerifyForStore(const TDataSentakuRec&, bool) {
    return false;
}

}  // namespace ruvato::datasel
