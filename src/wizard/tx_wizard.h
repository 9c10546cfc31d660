#pragma once
// TxWizard: a page container driven by a Next and a Back button. Next asks the
// page it leaves (TWizardPage::ValidatePage) and OnNextClicking, prepares the
// page it enters (TWizardPage::InitializePage) and reports the final state
// (pressed on the last page) to OnNextClick; Back never asks anything.
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "wizard/edition.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace ruvato::wizard {

// One page of the wizard. Its widgets are its own; what it holds for the pages
// after it and for the window is read through the page's typed accessors.
class TWizardPage : public QWidget {
  public:
    explicit TWizardPage(PageId id, QWidget* parent = nullptr);

    PageId Id() const { return id_; }
    // Entered by Next: prepares what the page shows from the pages before it.
    virtual void InitializePage() {}
    // Shown, by Next, by Back or as the first page.
    virtual void PageShown() {}
    // Left by Next: the page's checks. False keeps the user on the page (the
    // page has told why).
    virtual bool ValidatePage() { return true; }

  protected:
    QVBoxLayout* Layout() const { return layout_; }

  private:
    PageId id_;
    QVBoxLayout* layout_;
};

class TxWizard : public QStackedWidget {
    Q_OBJECT

  public:
    // (final state, in-out allow change): asked before Next acts, after the
    // page allowed it.
    using NextClickingHandler = std::function<void(bool finalState, bool& allowChange)>;
    // (final state): told after Next acted.
    using NextClickHandler = std::function<void(bool finalState)>;

    explicit TxWizard(QWidget* parent = nullptr);

    QString NextButtonCap = QStringLiteral("次へ(&N) >");
    QString NextButtonFinCap = QStringLiteral("完了(&F)");
    QString BackButtonCap = QStringLiteral("< 戻る(&B)");
    QStringList HeaderCaption;
    QStringList InfoCaption;
    NextClickingHandler OnNextClicking;
    NextClickHandler OnNextClick;
    std::function<void()> OnBackClick;

    // Takes over the button's clicks. The Back button is hidden when assigned.
    void SetNextButton(QAbstractButton* button);
    void SetBackButton(QAbstractButton* button);
    void SetLblHeader(QLabel* label) { header_ = label; }
    void SetLblInfo(QLabel* label) { info_ = label; }

    // Adds a page after the others; the wizard takes it over. Its object name
    // becomes the page's name ("page1" ...).
    void AddPage(TWizardPage* page);
    // Removes and deletes a page; false when there is no such page.
    bool RemovePage(PageId id);
    TWizardPage* Page(PageId id) const;
    bool HasPage(PageId id) const { return Page(id) != nullptr; }
    std::vector<PageId> PageIds() const;
    TWizardPage* CurrentPage() const;
    // The name of the page at the current index.
    QString CurrentPageName() const;

    // The buttons' work.
    void NextClick();
    void BackClick();

  private:
    void UpdateLabels();
    TWizardPage* PageAt(int index) const;

    QAbstractButton* next_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* info_ = nullptr;
};

}  // namespace ruvato::wizard
