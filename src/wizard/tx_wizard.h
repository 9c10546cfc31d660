#pragma once
// TxWizard: a page container whose pages are named, driven by a Next and a
// Back button. Next asks OnNextClicking first (the page's leaving rule) and
// reports the final state (pressed on the last page) to OnNextClick; Back
// never asks anything.
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QLabel;

namespace ruvato::wizard {

class TxWizard : public QStackedWidget {
    Q_OBJECT

  public:
    // (final state, in-out allow change): asked before Next acts.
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
    QAbstractButton* NextButton() const { return next_; }
    QAbstractButton* BackButton() const { return back_; }
    void SetLblHeader(QLabel* label) { header_ = label; }
    void SetLblInfo(QLabel* label) { info_ = label; }

    // Adds a page under its name (the widget's object name becomes the name).
    void AddPage(const QString& name, QWidget* page);
    // Removes and deletes a page; false when there is no page of that name.
    bool RemovePage(const QString& name);
    // Removes a page and hands it to the caller (nullptr when there is none).
    QWidget* TakePage(const QString& name);
    QWidget* Page(const QString& name) const;
    bool HasPage(const QString& name) const { return Page(name) != nullptr; }
    QStringList PageNames() const;
    // The name of the page at the current index.
    QString CurrentPageName() const;

    // The buttons' work.
    void NextClick();
    void BackClick();

  private:
    void UpdateLabels();

    QAbstractButton* next_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* info_ = nullptr;
};

}  // namespace ruvato::wizard
