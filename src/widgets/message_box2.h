#pragma once
// The multi-line message box: a title by kind, up to ten lines each in its own
// colour, and the buttons "OK(&O)" (plus "ｷｬﾝｾﾙ(&C)" for a confirmation).
#include <QDialog>
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/message_sink.h"
#include "widgets/colors.h"

class QLabel;
class QPushButton;

namespace ruvato::widgets {

struct TMessage2Line {
    std::string text;  // UTF-8; a "\r" inside a line breaks it on screen
    TColor color = clWindowText;
};

// What one box shows. Kept free of Qt so that the code that words a message
// needs no user interface.
struct TMessage2InfoRec {
    static constexpr std::size_t kMaxLines = 10;

    platform::MsgKind kind = platform::MsgKind::Information;
    // Window title; empty means the kind's title ("情報", "警告", "エラー", "確認").
    std::string caption;
    // Only the first kMaxLines are shown.
    std::vector<TMessage2Line> lines;

    TMessage2InfoRec& Add(std::string text, TColor color = clWindowText) {
        lines.push_back(TMessage2Line{std::move(text), color});
        return *this;
    }
};

class TMessageBox2 : public QDialog {
    Q_OBJECT

  public:
    explicit TMessageBox2(QWidget* parent = nullptr);
    explicit TMessageBox2(const TMessage2InfoRec& info, QWidget* parent = nullptr);
    ~TMessageBox2() override;

    // Replaces what the box shows.
    void SetInfo(const TMessage2InfoRec& info);
    // Shows the box modally. Ok for "OK(&O)"; Cancel for "ｷｬﾝｾﾙ(&C)". Escape or
    // closing the window answers Cancel when the box has that button, else Ok.
    platform::MsgResult Execute();
    // The answer of the last Execute (Ok before any).
    platform::MsgResult Result() const { return result_; }

    bool HasCancel() const { return cancelButton_ != nullptr; }
    int LineCount() const { return static_cast<int>(lineLabels_.size()); }
    QString LineText(int index) const;
    QColor LineColor(int index) const;
    QLabel* LineLabel(int index) const;
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    void Build(const TMessage2InfoRec& info);

    platform::MsgKind kind_ = platform::MsgKind::Information;
    platform::MsgResult result_ = platform::MsgResult::Ok;
    std::vector<QLabel*> lineLabels_;
    QLabel* iconLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Shows one box and returns the answer.
platform::MsgResult ShowMessageBox2(const TMessage2InfoRec& info, QWidget* parent = nullptr);

}  // namespace ruvato::widgets
