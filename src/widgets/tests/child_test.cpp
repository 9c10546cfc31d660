// Child: a window's widget by object name, the widgets of an owned dialog
// kept apart, and a clear failure for a name the window does not hold.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "widgets/tests/widget_test_support.h"

namespace ruvato::widgets {
namespace {

using testing::Child;

// A window with a group of its own and an owned dialog, both holding an
// "btnOK" of their own.
struct TwoWindows {
    QDialog outer;
    QWidget* group = new QWidget(&outer);
    QPushButton* outerOk = new QPushButton(group);
    QDialog* inner = new QDialog(&outer);
    QPushButton* innerOk = new QPushButton(inner);

    TwoWindows() {
        inner->setObjectName("innerBox");
        outerOk->setObjectName("btnOK");
        innerOk->setObjectName("btnOK");
        (new QLineEdit(group))->setObjectName("edtName");
        (new QVBoxLayout(&outer))->addWidget(group);
    }
};

// Child's failure as a message: empty when it found the widget.
template <class W>
std::string FailureOf(QObject& root, const char* name) {
    try {
        Child<W>(root, name);
        return {};
    } catch (const std::logic_error& error) {
        return error.what();
    }
}

TEST(ChildTest, FindsTheWidgetsOfTheWindowAndTheDialogsItOwns) {
    TwoWindows w;
    EXPECT_EQ(Child<QPushButton>(w.outer, "btnOK"), w.outerOk);
    EXPECT_EQ(Child<QPushButton>(*w.inner, "btnOK"), w.innerOk);
    EXPECT_EQ(Child<QDialog>(w.outer, "innerBox"), w.inner);
    EXPECT_NE(Child<QLineEdit>(w.outer, "edtName"), nullptr);
}

TEST(ChildTest, AMissingOrDoubledNameFailsTheTestWithItsName) {
    TwoWindows w;
    EXPECT_NONFATAL_FAILURE(FailureOf<QLineEdit>(w.outer, "edtCode"),
                            "no QLineEdit named \"edtCode\" in QDialog");
    EXPECT_NONFATAL_FAILURE(FailureOf<QPushButton>(w.outer, "edtName"),
                            "no QPushButton named \"edtName\" in QDialog");
    EXPECT_NONFATAL_FAILURE(FailureOf<QLineEdit>(*w.inner, "edtName"),
                            "no QLineEdit named \"edtName\" in QDialog");
    (new QPushButton(&w.outer))->setObjectName("btnOK");
    EXPECT_NONFATAL_FAILURE(FailureOf<QPushButton>(w.outer, "btnOK"),
                            "more than one QPushButton named \"btnOK\" in QDialog");
}

}  // namespace
}  // namespace ruvato::widgets
