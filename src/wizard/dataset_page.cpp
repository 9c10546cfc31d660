/*
 * The dataset page of the wizard: its button runs the hand-off's SelectDataset, and on success the
 * chosen folder and the dataset's basic settings are kept and listed as name/value rows. Chosen,
 * InfoRows and ValidatePage read the choice back from that list. Next is refused while nothing is
 * listed, or when an individuals-only edition meets a dataset whose DATATYPE is not 2.
 */
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/app_settings.h"
#include "wizard/page_widgets.h"
#include "wizard/wizard_pages.h"

namespace ruvato::wizard {

using platform::MsgButtons;
using platform::MsgKind;
using widgets::FromQString;

TDatasetPage::TDatasetPage(const TPageContext& context, TDatasetHandOff* handOff)
    : TWizardPage(PageId::Dataset), ctx_(context), handOff_(handOff) {
    QVBoxLayout* l = Layout();
    auto* instruction = WrappedLabel(
        QStringLiteral("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"),
        this);
    chooseButton_ = new QPushButton(QStringLiteral("データ選択を開く"), this);
    chooseButton_->setObjectName(QStringLiteral("chooseDatasetButton"));
    chooseButton_->setFixedWidth(160);
    infoList_ = new QTreeWidget(this);
    infoList_->setObjectName(QStringLiteral("datasetInfoList"));
    infoList_->setColumnCount(2);
    infoList_->setHeaderHidden(true);
    infoList_->setRootIsDecorated(false);
    infoList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    infoList_->setColumnWidth(0, 150);
    infoList_->setColumnWidth(1, 261);
    infoList_->setFixedWidth(150 + 261 + 4);
    l->addWidget(instruction);
    l->addSpacing(12);
    l->addWidget(chooseButton_);
    l->addWidget(infoList_, 1);
    l->addWidget(WrappedLabel(
        QStringLiteral(
            "対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"),
        this));
    connect(chooseButton_, &QPushButton::clicked, this, [this] { ChooseDataset(); });
}

void TDatasetPage::ChooseDataset() {
    // Without a hand-off the button does nothing.
    if (handOff_ == nullptr)
        return;
    const link::TComDataExport& ex = ctx_.Export;
    // `show` is true, so the selection dialog always opens from the button.
    const bool ok = handOff_->SelectDataset(
        true, SelectionParameters(ex.SelectionKind, ex.DataVersionMajor), ex.RequiredVersion);
    if (ok) {
        infoList_->clear();
        chosen_ =
            TChosenDataset{platform::AppSettings().DatasetFolder, handOff_->Steps().Company()};
        for (const auto& [name, value] : DatasetInfoRows(chosen_->Company)) {
            auto* item = new QTreeWidgetItem(infoList_);
            item->setText(0, Q(name));
            item->setText(1, Q(value));
        }
    }
    // Runs after success and failure alike: whenever the hand-off holds no connection or no folder
    // is set, the list and the choice are dropped and any connection the steps still hold is
    // closed.
    if (!(handOff_->Connected() && !platform::AppSettings().DatasetFolder.empty())) {
        infoList_->clear();
        chosen_.reset();
        IDatasetSteps& steps = handOff_->Steps();
        if (steps.IsConnected())
            steps.Disconnect(platform::AppSettings().DatasetFolder);
    }
}

std::optional<TChosenDataset> TDatasetPage::Chosen() const {
    // Both the folder and a filled list are needed, so clearing the list withdraws the choice even
    // while chosen_ still holds a value.
    if (platform::AppSettings().DatasetFolder.empty() || infoList_->topLevelItemCount() == 0)
        return std::nullopt;
    return chosen_;
}

std::vector<std::pair<std::string, std::string>> TDatasetPage::InfoRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(static_cast<std::size_t>(infoList_->topLevelItemCount()));
    for (int i = 0; i < infoList_->topLevelItemCount(); ++i)
        rows.emplace_back(FromQString(infoList_->topLevelItem(i)->text(0)),
                          FromQString(infoList_->topLevelItem(i)->text(1)));
    return rows;
}

void TDatasetPage::PageShown() {
    // Focus goes to the button only while nothing is listed yet.
    if (infoList_->topLevelItemCount() == 0)
        chooseButton_->setFocus();
}

bool TDatasetPage::ValidatePage() {
    const std::optional<TChosenDataset> chosen = Chosen();
    if (!chosen) {
        ctx_.Messages.Show(MsgKind::Warning, kNoDatasetText, MsgButtons::Ok);
        chooseButton_->setFocus();
        return false;
    }
    // OnTaken hears of the dataset before the individuals check, so it is told even of a dataset
    // that check then refuses.
    if (OnTaken)
        OnTaken(*chosen);
    if (ctx_.Edition.IndividualsOnly && chosen->Company.DATATYPE != 2) {
        ctx_.Messages.Show(MsgKind::Warning, kNotIndividualText, MsgButtons::Ok);
        return false;
    }
    return true;
}

}  // namespace ruvato::wizard
