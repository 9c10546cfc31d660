#pragma once
// The program's message boxes for the lower layers: IMessageSink shown as a
// modal Qt message box with the kind's title and the platform's button texts.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string_view>

#include "platform/message_sink.h"

namespace ruvato::widgets {

class QtMessageSink final : public platform::IMessageSink {
  public:
    // The boxes are application-modal and centred over `parent` (the main
    // window) when there is one.
    explicit QtMessageSink(QWidget* parent = nullptr);
    ~QtMessageSink() override;

    void SetParent(QWidget* parent);
    QWidget* Parent() const { return parent_; }

    // Safe from any thread: a call from another thread waits while the
    // user-interface thread shows the box. Without a QApplication the message
    // goes to the console sink and the default button answers.
    platform::MsgResult Show(platform::MsgKind kind, std::string_view text,
                             platform::MsgButtons buttons) override;

    // The multi-line box TMessageBox2 over the parent, on the user-interface
    // thread; without a QApplication the lines go through Show.
    platform::MsgResult ShowLines(platform::MsgKind kind, std::string_view caption,
                                  const std::vector<platform::TMessageLine>& lines) override;

    // The information box with the created file's path, its OK button and
    // "フォルダを開く", which shows the file's folder in the desktop's file
    // manager (QDesktopServices) and closes the box as OK does.
    void ShowFileCreated(std::string_view text, const std::string& file) override;

    // The platform's caption of a button: "OK", "キャンセル", "はい(&Y)", "いいえ(&N)".
    static QString ButtonText(platform::MsgResult button);

  private:
    // The window the user works in (a modal dialog in front of the main
    // window included), else the parent.
    QWidget* BoxParent() const;
    platform::MsgResult ShowHere(platform::MsgKind kind, std::string_view text,
                                 platform::MsgButtons buttons);

    QPointer<QWidget> parent_;
};

}  // namespace ruvato::widgets
