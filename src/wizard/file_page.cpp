/*
 * Builds three wizard pages. The introduction takes its texts from the export's product and target
 * names. The file page is where the intermediate file is typed or browsed for and checked on Next,
 * and the summary page shows read-only fixed-pitch lines. The file page keeps confirmedFile_, the
 * resolved path whose replacement the user has already accepted, so the overwrite question comes
 * once per path; any change through SetFile forgets it. Browse uses the injected save-dialog hook
 * when one is given, and Qt's dialog otherwise.
 */
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "wizard/page_widgets.h"
#include "wizard/wizard_pages.h"

namespace ruvato::wizard {

using platform::MsgButtons;
using platform::MsgKind;
using widgets::FromQString;

namespace {

// The fixed-pitch Japanese font of the summary; IPA Gothic stands in where
// the named face is not installed.
QFont SummaryFont(const QFont& base) {
    QFont font(base);
    // The families are tried in order, and the typewriter hint and fixed pitch pick a monospaced
    // face when none of them is installed.
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                      QStringLiteral("IPAゴシック"), QStringLiteral("Noto Sans Mono CJK JP"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// Splits "a|b|c|d" (description|pattern pairs) into Qt file dialog filters.
// The dialog shows the descriptions only; file names match without regard to
// case as they do on the system the filter texts were written for, so each
// pattern comes in its lower- and upper-case form.
QStringList QtFilters(std::string_view filter) {
    // Example: "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*" gives "中間ﾌｧｲﾙ (*.xml) (*.xml *.XML)" and
    // "すべてのﾌｧｲﾙ(*.*) (*.*)", because the two case forms of the second pattern are equal and kept
    // once.
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    // Steps by pairs, so a trailing description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            for (const QString& form : {p.toLower(), p.toUpper()}) {
                if (!patterns.contains(form))
                    patterns << form;
            }
        }
        out << parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QStringLiteral(")");
    }
    return out;
}

// Qt's own dialog on every platform: the same look and behaviour everywhere,
// and reachable by the tests without a desktop session.
std::optional<std::string> QtSaveDialog(QWidget* parent, const TSaveDialogRequest& request) {
    QFileDialog dialog(parent, Q(request.Title), Q(request.InitialFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Hides the parenthesised pattern lists, so the user sees the descriptions only.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(QtFilters(request.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no suffix.
    dialog.setDefaultSuffix(Q(request.DefaultExt));
    if (!request.FileName.empty())
        dialog.selectFile(Q(request.FileName));
    // Only the first selected file counts; a cancelled dialog gives nullopt.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return FromQString(dialog.selectedFiles().constFirst());
    return std::nullopt;
}

}  // namespace

// --- the introduction

TIntroductionPage::TIntroductionPage(const TPageContext& context)
    : TWizardPage(PageId::Introduction) {
    const link::TComDataExport& ex = context.Export;
    purposeText_ = ReadOnlyText(this, true);
    purposeText_->setMaximumHeight(70);
    instructionsText_ = ReadOnlyText(this, true);
    Layout()->addWidget(purposeText_);
    Layout()->addWidget(instructionsText_, 1);
    // A called run links directly, so its purpose text speaks of the link; started alone, the
    // wizard only writes the intermediate file.
    purposeText_->setPlainText(context.Called
                                   ? Q("『" + ex.SourceProductName + "』から『" + ex.TargetName +
                                       "』へデータの連動を行います。")
                                   : Q("『" + ex.SourceProductName + "』から『" + ex.TargetName +
                                       "』へデータを連動させるための中間ファイルを作成します。"));
    instructionsText_->setPlainText(
        Q("『" + ex.SourceProductName + "』が起動している場合は終了してください。") +
        QStringLiteral("\n\n\n\n\n\n作成を始めるには[次へ]をクリックしてください。"));
}

QString TIntroductionPage::Purpose() const {
    return purposeText_->toPlainText();
}

QString TIntroductionPage::Instructions() const {
    return instructionsText_->toPlainText();
}

// --- the intermediate file

TFilePage::TFilePage(const TPageContext& context, SaveDialogHook saveDialog)
    : TWizardPage(PageId::File), ctx_(context), saveDialog_(std::move(saveDialog)) {
    QVBoxLayout* l = Layout();
    auto* instruction = WrappedLabel(
        Q("連動先となる『" + ctx_.Export.TargetName + "』で使用する中間ファイルを指定します。"),
        this);
    auto* g = new QGroupBox(QStringLiteral("中間ﾌｧｲﾙ"), this);
    auto* gl = new QHBoxLayout(g);
    fileEdit_ = new QLineEdit(g);
    fileEdit_->setObjectName(QStringLiteral("fileEdit"));
    auto* browse = new QPushButton(QStringLiteral("参照"), g);
    browse->setObjectName(QStringLiteral("browseButton"));
    gl->addWidget(fileEdit_, 1);
    gl->addWidget(browse);
    l->addWidget(instruction);
    l->addSpacing(12);
    l->addWidget(g);
    l->addStretch(1);
    l->addWidget(WrappedLabel(
        QStringLiteral(
            "中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"),
        this));
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    // Starts from the export's configured file.
    fileEdit_->setText(Q(ctx_.Export.ExportFile));
}

std::string TFilePage::File() const {
    return FromQString(fileEdit_->text());
}

void TFilePage::SetFile(const std::string& file) {
    fileEdit_->setText(Q(file));
    // Any new text forgets the accepted overwrite, so the question is asked again for the new
    // path.
    confirmedFile_.clear();
}

void TFilePage::Browse() {
    TSaveDialogRequest request;
    request.Title = "中間ﾌｧｲﾙの指定";
    request.InitialFolder = ctx_.DocumentsFolder;
    request.Filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    request.DefaultExt = "xml";
    const std::string current = File();
    // Only an existing regular file is preselected; with the error_code overload, a failed check
    // simply means no preselection.
    if (!current.empty()) {
        std::error_code ec;
        const std::filesystem::path resolved(ResolveFile(current, ctx_.DocumentsFolder));
        if (std::filesystem::is_regular_file(resolved, ec))
            request.FileName = resolved.string();
    }
    const std::optional<std::string> chosen =
        saveDialog_ ? saveDialog_(request) : QtSaveDialog(window(), request);
    if (chosen) {
        SetFile(*chosen);
        // The save dialog has asked before an existing file is replaced.
        confirmedFile_ = ResolveFile(*chosen, ctx_.DocumentsFolder);
    }
}

bool TFilePage::ValidatePage() {
    // The .xml extension is added before the checks, and the folder check runs only when the page
    // check passes; only the first warning found is shown.
    const std::string typed = WithXmlExtension(File(), ctx_.DocumentsFolder);
    std::optional<std::string> warning =
        CheckFilePage(typed, ctx_.DocumentsFolder, ctx_.SystemDrive, ctx_.WindowsMajor);
    const std::string resolved = ResolveFile(typed, ctx_.DocumentsFolder);
    if (!warning)
        warning = CheckFileFolder(resolved);
    if (warning) {
        ctx_.Messages.Show(MsgKind::Warning, *warning, MsgButtons::Ok);
        return false;
    }
    // Writing the extended name back goes through SetFile and so clears confirmedFile_; the
    // overwrite question below then follows for that name if the file exists.
    if (typed != File())
        SetFile(typed);
    std::error_code ec;
    // With the error_code overload, a failed existence check counts as no file, and the page is
    // accepted without asking.
    if (resolved != confirmedFile_ && std::filesystem::exists(resolved, ec)) {
        if (ctx_.Messages.Show(MsgKind::Confirmation, OverwriteQuestion(resolved),
                               MsgButtons::YesNo) != platform::MsgResult::Yes)
            return false;
        // Remembered so that going Back and then Next again does not ask twice.
        confirmedFile_ = resolved;
    }
    return true;
}

// --- the summary

TSummaryPage::TSummaryPage() : TWizardPage(PageId::Summary) {
    auto* doneText = ReadOnlyText(this, true);
    doneText->setPlainText(
        QStringLiteral("以上で設定が完了しました。\n内容を確認し、よろしければ[完了]"
                       "をクリックしてください。"));
    doneText->setMaximumHeight(50);
    summaryText_ = ReadOnlyText(this, false);
    summaryText_->setObjectName(QStringLiteral("summaryText"));
    summaryText_->setFont(SummaryFont(font()));
    summaryText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    summaryText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    Layout()->addWidget(doneText);
    Layout()->addWidget(summaryText_, 1);
    previewButton_ = new QPushButton(QStringLiteral("内容の確認"), this);
    previewButton_->setObjectName(QStringLiteral("previewButton"));
    Layout()->addWidget(previewButton_, 0, Qt::AlignRight);
}

void TSummaryPage::SetLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << Q(line);
    // Joined with newlines that Lines splits again, so lines without newlines come back as given,
    // while an empty list comes back as one empty line.
    summaryText_->setPlainText(text.join(QLatin1Char('\n')));
}

QStringList TSummaryPage::Lines() const {
    return summaryText_->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace ruvato::wizard
