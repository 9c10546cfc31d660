/*
 * A stacked-widget wizard that steps through pages in the order they were added, driven by
 * externally supplied Next and Back buttons wired to NextClick and BackClick. Next asks the
 * current page to validate and lets the OnNextClicking hook veto. It then initializes and shows
 * the following page, refreshes the header and info labels by page index, and tells OnNextClick
 * whether the last page was already reached. Back steps one page back and hides the Back button on
 * the first page. Pages are found by PageId through a linear scan.
 */
#include "wizard/tx_wizard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace ruvato::wizard {

TWizardPage::TWizardPage(PageId id, QWidget* parent)
    : QWidget(parent), id_(id), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(24, 20, 24, 12);
    // The object name comes from the page id, which is what CurrentPageName reports.
    setObjectName(QString::fromLatin1(PageName(id)));
}

TxWizard::TxWizard(QWidget* parent) : QStackedWidget(parent) {}

void TxWizard::SetNextButton(QAbstractButton* button) {
    // Drops the old button's connections so its clicks stop driving this wizard.
    if (next_ != nullptr)
        disconnect(next_, nullptr, this, nullptr);
    next_ = button;
    if (next_ != nullptr)
        connect(next_, &QAbstractButton::clicked, this, [this] { NextClick(); });
}

void TxWizard::SetBackButton(QAbstractButton* button) {
    if (back_ != nullptr)
        disconnect(back_, nullptr, this, nullptr);
    back_ = button;
    if (back_ != nullptr) {
        back_->setText(BackButtonCap);
        // Starts hidden because the wizard opens on the first page; NextClick shows it after the
        // first advance.
        back_->setVisible(false);
        connect(back_, &QAbstractButton::clicked, this, [this] { BackClick(); });
    }
}

void TxWizard::AddPage(TWizardPage* page) {
    addWidget(page);
}

bool TxWizard::RemovePage(PageId id) {
    TWizardPage* page = Page(id);
    if (page == nullptr)
        return false;
    removeWidget(page);
    // removeWidget only detaches the page, so it is deleted here and any held pointer to it
    // becomes dangling.
    delete page;
    return true;
}

TWizardPage* TxWizard::PageAt(int index) const {
    // The cast assumes every stacked widget was added through AddPage as a TWizardPage.
    return static_cast<TWizardPage*>(widget(index));
}

TWizardPage* TxWizard::Page(PageId id) const {
    for (int i = 0; i < count(); ++i) {
        if (PageAt(i)->Id() == id)
            return PageAt(i);
    }
    return nullptr;
}

std::vector<PageId> TxWizard::PageIds() const {
    std::vector<PageId> ids;
    ids.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        ids.push_back(PageAt(i)->Id());
    return ids;
}

TWizardPage* TxWizard::CurrentPage() const {
    return currentIndex() >= 0 ? PageAt(currentIndex()) : nullptr;
}

QString TxWizard::CurrentPageName() const {
    const TWizardPage* page = CurrentPage();
    return page != nullptr ? page->objectName() : QString();
}

void TxWizard::UpdateLabels() {
    const int index = currentIndex();
    // Captions are matched by page position; an index past a caption list leaves that label
    // unchanged.
    if (header_ != nullptr && index >= 0 && index < HeaderCaption.size())
        header_->setText(HeaderCaption.at(index));
    if (info_ != nullptr && index >= 0 && index < InfoCaption.size())
        info_->setText(InfoCaption.at(index));
}

void TxWizard::NextClick() {
    const int pages = count();
    const int index = currentIndex();
    TWizardPage* leaving = CurrentPage();
    bool allow = leaving == nullptr || leaving->ValidatePage();
    // The hook may set allow to false to block the advance.
    if (allow && OnNextClicking)
        OnNextClicking(false, allow);
    if (!allow) {
        if (next_ != nullptr && index < pages - 1)
            next_->setText(NextButtonCap);
        return;
    }
    bool finalState = false;
    // With 3 pages at index 2, finalState is true and the page stays; at index 1, page 2 is shown
    // and Next gets the finish caption.
    if (pages <= 1 || index >= pages - 1) {
        finalState = true;
    } else {
        // InitializePage runs before the switch, so the page is prepared before it becomes
        // visible.
        PageAt(index + 1)->InitializePage();
        setCurrentIndex(index + 1);
        UpdateLabels();
        if (back_ != nullptr)
            back_->setVisible(true);
        CurrentPage()->PageShown();
    }
    if (next_ != nullptr && currentIndex() == count() - 1)
        next_->setText(NextButtonFinCap);
    if (OnNextClick)
        OnNextClick(finalState);
}

void TxWizard::BackClick() {
    const int index = currentIndex();
    if (count() > 1 && index > 0) {
        setCurrentIndex(index - 1);
        UpdateLabels();
        if (next_ != nullptr)
            next_->setText(NextButtonCap);
        CurrentPage()->PageShown();
    }
    if (back_ != nullptr && currentIndex() == 0)
        back_->setVisible(false);
    if (OnBackClick)
        OnBackClick();
}

}  // namespace ruvato::wizard
