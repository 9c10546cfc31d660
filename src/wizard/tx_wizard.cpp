#include "wizard/tx_wizard.h"

#include <QAbstractButton>
#include <QLabel>

namespace ruvato::wizard {

TxWizard::TxWizard(QWidget* parent) : QStackedWidget(parent) {}

void TxWizard::SetNextButton(QAbstractButton* button) {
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
        back_->setVisible(false);
        connect(back_, &QAbstractButton::clicked, this, [this] { BackClick(); });
    }
}

void TxWizard::AddPage(const QString& name, QWidget* page) {
    page->setObjectName(name);
    addWidget(page);
}

bool TxWizard::RemovePage(const QString& name) {
    QWidget* page = TakePage(name);
    delete page;
    return page != nullptr;
}

QWidget* TxWizard::TakePage(const QString& name) {
    QWidget* page = Page(name);
    if (page != nullptr)
        removeWidget(page);
    return page;
}

QWidget* TxWizard::Page(const QString& name) const {
    for (int i = 0; i < count(); ++i) {
        if (widget(i)->objectName() == name)
            return widget(i);
    }
    return nullptr;
}

QStringList TxWizard::PageNames() const {
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << widget(i)->objectName();
    return names;
}

QString TxWizard::CurrentPageName() const {
    QWidget* page = currentWidget();
    return page != nullptr ? page->objectName() : QString();
}

void TxWizard::UpdateLabels() {
    const int index = currentIndex();
    if (header_ != nullptr && index >= 0 && index < HeaderCaption.size())
        header_->setText(HeaderCaption.at(index));
    if (info_ != nullptr && index >= 0 && index < InfoCaption.size())
        info_->setText(InfoCaption.at(index));
}

void TxWizard::NextClick() {
    const int pages = count();
    const int index = currentIndex();
    bool allow = true;
    if (OnNextClicking)
        OnNextClicking(false, allow);
    if (!allow)
        return;
    bool finalState = false;
    if (pages <= 1 || index >= pages - 1) {
        finalState = true;
    } else {
        setCurrentIndex(index + 1);
        UpdateLabels();
        if (back_ != nullptr)
            back_->setVisible(true);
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
    }
    if (back_ != nullptr && currentIndex() == 0)
        back_->setVisible(false);
    if (OnBackClick)
        OnBackClick();
}

}  // namespace ruvato::wizard
