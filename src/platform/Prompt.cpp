#include "platform/Prompt.h"

#include "platform/DatabaseErrorReason.h"
#include "platform/FileLists.h"
#include "platform/IconTheme.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetError.h"

#include <QApplication>
#include <QKeyEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QRegularExpression>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGridLayout>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>
#include <climits>

namespace {

Q_LOGGING_CATEGORY(lcDatabase, "zelquin.database")

PromptScript* g_script = nullptr;
FailureReasonScope* g_failureScope = nullptr;
BusyWorkScope* g_busyWork = nullptr;
// The title bar's own parts beside the caption: the icon, the buttons and the margins.
constexpr int kTitleBarRoom = 130;
// What the window system adds above and around a box: the title bar and the edges.
constexpr int kFrameRoom = 48;
// The part of a box's height its first lines may take when the rest scrolls below them.
constexpr int kHeadShare = 4;
QString g_caption;
std::function<void(const PromptRecord&)> g_observer;
QList<QPointer<QWidget>>& Covers()
{
    static QList<QPointer<QWidget>> covers;
    return covers;
}
QString g_fileFolder;
std::function<void(const QString&)>& LiftCheck()
{
    static std::function<void(const QString&)> check;
    return check;
}
std::function<void(const QString&, const QSize&)>& SizeCheck()
{
    static std::function<void(const QString&, const QSize&)> check;
    return check;
}
// The folder last chosen per kind of file in this run.
QHash<QString, QString>& LastFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

void Observe(const PromptRecord& record)
{
    if (g_observer)
        g_observer(record);
}

// The kind of file a chooser is for: the first pattern's extension, else the initial file's.
QString FileKindOf(FileChoice kind, const QString& initialPath, const QString& filter)
{
    if (kind == FileChoice::Folder)
        return QStringLiteral("/");
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^;| ()*?]+)"));
    const QStringList parts = filter.split(u'|');
    const QString patterns = parts.size() > 1 ? parts[1] : filter;
    if (const auto match = pattern.match(patterns); match.hasMatch())
        return match.captured(1).toLower();
    return QFileInfo(initialPath).suffix().toLower();
}

struct ButtonDef {
    int id;
    const char16_t* text;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonDef> ButtonsOf(unsigned style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, u"确定", QMessageBox::AcceptRole}, {IDCANCEL, u"取消", QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, u"中止(&A)", QMessageBox::RejectRole},
                {IDRETRY, u"重试(&R)", QMessageBox::AcceptRole},
                {IDIGNORE, u"忽略(&I)", QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{IDYES, u"是(&Y)", QMessageBox::YesRole},
                {IDNO, u"否(&N)", QMessageBox::NoRole},
                {IDCANCEL, u"取消", QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{IDYES, u"是(&Y)", QMessageBox::YesRole}, {IDNO, u"否(&N)", QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, u"重试(&R)", QMessageBox::AcceptRole}, {IDCANCEL, u"取消", QMessageBox::RejectRole}};
    default:
        return {{IDOK, u"确定", QMessageBox::AcceptRole}};
    }
}

int DefaultButton(unsigned style)
{
    const auto buttons = ButtonsOf(style);
    const std::size_t index = (style & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0].id;
}

// What Esc and the close box answer: 取消 where there is one, 否 on a question without it
// (whatever its default: leaving a box never says 是), else the only or default button.
int EscapeAnswer(unsigned style)
{
    const auto buttons = ButtonsOf(style);
    for (const int id : {IDCANCEL, IDNO})
        if (std::any_of(buttons.begin(), buttons.end(), [id](const ButtonDef& b) { return b.id == id; }))
            return id;
    return DefaultButton(style);
}

QString CaptionOr(const QString& caption)
{
    if (!caption.isEmpty())
        return caption;
    return GetPromptCaption();
}

// A short message would give a box narrower than its caption, which the title bar then cuts
// ("Zelqui…"): the box is made as wide as the caption and the title bar's buttons need, within
// most of the screen.
void WidenForCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFontMetrics metrics(QApplication::font());
    int width = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width() * 3 / 5);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Each kind of box with the style's icon and the icon theme's picture of it.
struct BoxKind {
    unsigned style;
    QMessageBox::Icon icon;
    const char* themeName;
};
constexpr BoxKind kBoxKinds[] = {
    {MB_ICONERROR, QMessageBox::Critical, "dialog-error"},
    {MB_ICONQUESTION, QMessageBox::Question, "dialog-question"},
    {MB_ICONWARNING, QMessageBox::Warning, "dialog-warning"},
    {MB_ICONINFORMATION, QMessageBox::Information, "dialog-information"},
};

const BoxKind* KindOf(unsigned style)
{
    const unsigned icon = MessageBoxIconKind(style);
    for (const BoxKind& kind : kBoxKinds)
        if (kind.style == icon)
            return &kind;
    return nullptr;
}

QMessageBox::Icon IconOf(unsigned style)
{
    const BoxKind* kind = KindOf(style);
    return kind ? kind->icon : QMessageBox::NoIcon;
}

// One picture for each kind of box, from one place: the icon theme's. The style would draw its
// own until a tool bar had set the theme, and the theme's after, so that the same kind of box
// showed two different icons in one run.
void SetKindIcon(QMessageBox& box, unsigned style)
{
    const BoxKind* kind = KindOf(style);
    if (!kind)
        return;
    InstallIconTheme();
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(kind->themeName));
    if (icon.isNull())
        return;  // no theme has it: the style's own picture, for every box alike
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    box.setIconPixmap(icon.pixmap(QSize(size, size), box.devicePixelRatio()));
}

// The shown window a message box belongs to: its parent's window, or the nearest shown one
// above it (a dialog that refuses before it shows hands its own window), else the active one.
// A box over a window not yet shown would stand at the screen's corner.
QWidget* ShownOwnerOf(QWidget* parent)
{
    for (QWidget* w = parent; w; w = w->parentWidget())
        if (w->window()->isVisible())
            return w->window();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible())
            return top;
    return nullptr;
}

QRect AvailableAreaFor(const QWidget* owner)
{
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The width a box's text is wrapped to: the box's own limit (half the screen, at most 500
// pixels) less its icon and margins.
int WrapWidthIn(const QRect& area)
{
    return std::min(area.width() / 2, 500) - 120;
}

bool BreaksAfter(QChar c, bool items)
{
    static const QString punctuation = QStringLiteral("，。；：、！？）”,;:!?)");
    return items ? c == u'\t' : c == u' ' || punctuation.contains(c);
}

// The box would wrap a long line anywhere between two Chinese characters ("截/断"): a line too
// wide for it is broken here instead, after the last separator that fits (a tab between the
// items of a record line, else a blank or a punctuation mark). What is left of a line with
// nowhere to break stays as it is. Each character is measured once (a label stops tabs every
// 80 pixels: counted at their widest).
QString BreakBetweenWords(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        const bool items = line.contains(u'\t');
        qsizetype start = 0;  // where the part not yet put out begins
        qsizetype cut = -1;   // after the last separator of that part
        int run = 0;          // the part's width up to the character looked at
        int runAtCut = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            run += line[i] == u'\t' ? 80 : metrics.horizontalAdvance(line[i]);
            if (run > width) {
                if (cut <= start)
                    break;
                out << line.mid(start, cut - start).trimmed();
                start = cut;
                run -= runAtCut;
                cut = -1;
                if (run > width) {
                    // The character after the cut does not fit either: the rest, looked at anew.
                    i = start - 1;
                    run = 0;
                    continue;
                }
            }
            if (BreaksAfter(line[i], items)) {
                cut = i + 1;
                runAtCut = run;
            }
        }
        out << line.mid(start);
    }
    return out.join(u'\n');
}

// A message taller than the screen (a list of hundreds of vouchers not pasted, say) would push
// its buttons out of sight: its first lines stay in the box's text and the rest goes into a
// scrolling text area the operator can select and copy from, sized so that the whole box,
// buttons included, stays inside the screen's free area.
void FitMessageToScreen(QMessageBox& box, const QString& text, const QRect& area)
{
    box.adjustSize();
    const int room = area.height() - kFrameRoom;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !buttons || !label)
        return;
    const QFontMetrics metrics(label->font());
    // The box wraps a long text only once it shows, at no less than half the screen's width
    // (at most 500 pixels): measured that way, besides the box as it stands.
    const int wrapped = metrics.boundingRect(QRect(0, 0, std::min(area.width() / 2, 500), INT_MAX / 2),
                                             Qt::TextWordWrap, text).height();
    if (box.sizeHint().height() <= room && wrapped + buttons->sizeHint().height() + 4 * metrics.lineSpacing() <= room) {
        box.setText(BreakBetweenWords(text, metrics, WrapWidthIn(area)));
        return;
    }
    const int width = std::clamp(area.width() * 3 / 5, 240, 600);
    // The first lines, as many as fit in a share of the room; a first line longer than that
    // goes whole into the text area.
    const QStringList lines = text.split(u'\n');
    qsizetype head = 0;
    for (int height = 0; head < lines.size() - 1; ++head) {
        height += metrics.boundingRect(QRect(0, 0, width, room), Qt::TextWordWrap, lines[head]).height();
        if (height > room / kHeadShare)
            break;
    }
    // An indented line goes on the item above it (a failed cell's reason under its formula):
    // the item stays whole on one side of the cut.
    while (head > 0 && (lines[head].startsWith(u' ') || lines[head].startsWith(u'\t') || lines[head].startsWith(u'\u3000')))
        --head;
    box.setText(BreakBetweenWords(lines.mid(0, head).join(u'\n'), metrics, WrapWidthIn(area)));
    auto* more = new QPlainTextEdit(&box);
    more->setObjectName(QStringLiteral("VkMessageMore"));
    more->setReadOnly(true);
    more->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    more->setPlainText(lines.mid(head).join(u'\n'));
    more->setMinimumWidth(width);
    // Below the first lines, above the buttons, which move down a row.
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
    int labelRow = 0, labelColumn = 0, labelRows = 0, labelColumns = 0;
    grid->getItemPosition(grid->indexOf(label), &labelRow, &labelColumn, &labelRows, &labelColumns);
    grid->removeWidget(buttons);
    grid->addWidget(more, row, labelColumn, 1, grid->columnCount() - labelColumn);
    grid->addWidget(buttons, grid->rowCount(), 0, 1, grid->columnCount());
    more->setFixedHeight(metrics.lineSpacing() * 3);
    box.adjustSize();
    // As tall as the rest wraps in the area (a long paragraph as much as a long list), within
    // the room left.
    const int textWidth = width - more->verticalScrollBar()->sizeHint().width() - 2 * more->frameWidth() - 8;
    const int wanted = metrics.boundingRect(QRect(0, 0, textWidth, INT_MAX / 2), Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                            more->toPlainText())
                           .height()
                       + 2 * more->frameWidth() + 8;
    const int spare = room - box.sizeHint().height() + more->height();
    more->setFixedHeight(std::max(metrics.lineSpacing() * 3, std::min(wanted, spare)));
    box.adjustSize();
}

// Queued in a script for a box left with Esc or its close box (no button id is negative).
constexpr int kAnswerEscape = -1;
constexpr int kAnswerCloseBox = -2;

// Fills a message box with the style's buttons and widens it for its caption. Returns each
// button with its id, and the one Esc presses.
std::vector<std::pair<QAbstractButton*, int>> FillBox(QMessageBox& box, unsigned style)
{
    std::vector<std::pair<QAbstractButton*, int>> made;
    QAbstractButton* escape = nullptr;
    for (const ButtonDef& def : ButtonsOf(style)) {
        QPushButton* button = box.addButton(QString::fromUtf16(def.text), def.role);
        made.emplace_back(button, def.id);
        if (def.id == EscapeAnswer(style))
            escape = button;
        if (def.id == DefaultButton(style))
            box.setDefaultButton(button);
    }
    box.setEscapeButton(escape);
    WidenForCaption(box);
    return made;
}

// What the box as it would show answers when it is left with Esc or its close box (a script's
// answerEscape or answerCloseBox): the box is built and given the key or the close; 0 when
// they press nothing.
int LeftBoxAnswer(const QString& text, unsigned style, const QString& caption, int how)
{
    QMessageBox box(IconOf(style), CaptionOr(caption), text, QMessageBox::NoButton);
    const auto made = FillBox(box, style);
    // Shown as it would be (a box sets up what Esc and its close box press as it shows), but
    // off the screen.
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    if (how == kAnswerEscape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
    } else {
        box.close();
    }
    for (const auto& [button, id] : made)
        if (box.clickedButton() == button)
            return id;
    return 0;
}

} // namespace

unsigned MessageBoxIconKind(unsigned style)
{
    // A box whose caller named no icon still shows one, so that boxes of one kind look alike.
    if (const unsigned icon = style & MB_ICONMASK; icon != 0)
        return icon;
    switch (style & MB_KINDMASK) {
    // Input refused looks as the system's own refusals of a card or a voucher do: the error icon.
    case MB_KIND_REFUSED:
    case MB_KIND_UNUSABLE_FILE:
    case MB_KIND_FAILED: return MB_ICONERROR;
    case MB_KIND_DONE_EXCEPT: return MB_ICONWARNING;
    case MB_KIND_DONE:
    case MB_KIND_NOT_DONE: return MB_ICONINFORMATION;
    default: break;
    }
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNO:
    case MB_YESNOCANCEL: return MB_ICONQUESTION;
    case MB_RETRYCANCEL:
    case MB_ABORTRETRYIGNORE: return MB_ICONWARNING;
    default: return MB_ICONINFORMATION;
    }
}

bool EndsInChinesePunctuation(const QString& text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && QStringLiteral("！。？…").contains(trimmed.back());
}

QString AsSentence(const QString& text)
{
    return text.isEmpty() || EndsInChinesePunctuation(text) ? text : text + QStringLiteral("。");
}

QString ListedForMessage(const QStringList& items, const QString& unit, const QString& separator)
{
    constexpr int shown = 10;
    QString text = items.mid(0, shown).join(separator);
    if (items.size() > shown)
        text += (separator.contains(u'\n') ? separator : QString()) + QStringLiteral("等%1").arg(items.size()) + unit;
    return text;
}

QString NotDoneText(const QString& what, const QString& reason)
{
    return reason.isEmpty() ? AsSentence(what) : what + QStringLiteral("：") + AsSentence(reason);
}

void SetPromptCaption(const QString& caption)
{
    g_caption = caption;
}

QString GetPromptCaption()
{
    return g_caption.isEmpty() ? QCoreApplication::applicationName() : g_caption;
}

void SetPromptSizeCheck(std::function<void(const QString&, const QSize&)> check)
{
    SizeCheck() = std::move(check);
}

void CheckPromptSize(const QString& what, const QSize& size)
{
    if (SizeCheck())
        SizeCheck()(what, size);
}

int VkMessageBox(const QString& text, unsigned style, const QString& caption, QWidget* parent)
{
    const PromptCoverLift lift(text);
    PromptRecord record;
    record.kind = PromptRecord::Message;
    record.text = text;
    record.caption = CaptionOr(caption);
    record.style = style;
    record.coveredBy = WindowsOverPrompts();
    if (g_failureScope && MessageBoxIconKind(style) == MB_ICONERROR) {
        g_failureScope->m_reason = text;
        g_failureScope->m_gaveUpOnBusyFile = false;
        g_failureScope->m_diskFailed = false;
    }
    QWidget* owner = ShownOwnerOf(parent);
    if (owner && owner->isVisible())
        record.over = owner->frameGeometry();
    if (g_script) {
        if (SizeCheck()) {
            QMessageBox box(IconOf(style), CaptionOr(caption), text, QMessageBox::NoButton);
            SetKindIcon(box, style);
            FillBox(box, style);
            FitMessageToScreen(box, text, AvailableAreaFor(owner));
            SizeCheck()(text, box.size());
        }
        std::function<void()> whileShown;
        if (!g_script->m_answers.empty()) {
            record.answer = g_script->m_answers.front();
            g_script->m_answers.erase(g_script->m_answers.begin());
            whileShown = std::move(g_script->m_whileShown.front());
            g_script->m_whileShown.erase(g_script->m_whileShown.begin());
            record.scripted = true;
            if (record.answer == kAnswerEscape || record.answer == kAnswerCloseBox)
                record.answer = LeftBoxAnswer(text, style, caption, record.answer);
        } else {
            record.answer = DefaultButton(style);
        }
        g_script->m_shown.push_back(record);
        if (whileShown)
            whileShown();
        Observe(record);
        return record.answer;
    }

    QMessageBox box(IconOf(style), CaptionOr(caption), text, QMessageBox::NoButton, owner);
    SetKindIcon(box, style);
    const auto made = FillBox(box, style);
    FitMessageToScreen(box, text, AvailableAreaFor(owner));
    if (SizeCheck())
        SizeCheck()(text, box.size());
    box.exec();
    record.answer = EscapeAnswer(style);
    for (const auto& [button, id] : made)
        if (box.clickedButton() == button)
            record.answer = id;
    Observe(record);
    return record.answer;
}

QString FileFilterToQt(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    static const QRegularExpression shown(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const auto patternsOf = [](QString text) {
        text.replace(u';', u' ');
        return text.simplified().split(u' ', Qt::SkipEmptyParts);
    };
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i];
        if (name.isEmpty())
            break;
        const QStringList patterns = patternsOf(parts[i + 1]);
        // Qt filters by the last brackets of the text: a name that shows its own patterns
        // already is the whole filter.
        if (const auto match = shown.match(name); match.hasMatch() && patternsOf(match.captured(1)) == patterns)
            out << name;
        else
            out << name + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out.join(u";;");
}

void SetPromptFileFolder(const QString& folder)
{
    g_fileFolder = folder;
}

QString PromptStartPath(FileChoice kind, const QString& initialPath, const QString& filter)
{
    if (!initialPath.isEmpty() && QDir::isAbsolutePath(initialPath))
        return initialPath;
    QString folder = LastFolders().value(FileKindOf(kind, initialPath, filter));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = g_fileFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return initialPath.isEmpty() ? QDir::cleanPath(folder) : QDir(folder).filePath(initialPath);
}

QString PromptForFile(FileChoice kind, const QString& caption, const QString& initialPath, const QString& filter,
                      QWidget* parent)
{
    const PromptCoverLift lift(caption);
    PromptRecord record;
    record.kind = PromptRecord::File;
    record.text = initialPath;
    record.caption = caption;
    record.style = unsigned(kind);
    record.filter = filter;
    record.startPath = PromptStartPath(kind, initialPath, filter);
    record.coveredBy = WindowsOverPrompts();
    if (g_script) {
        if (!g_script->m_files.empty()) {
            record.file = g_script->m_files.front();
            g_script->m_files.erase(g_script->m_files.begin());
            record.scripted = true;
        }
        g_script->m_shown.push_back(record);
        Observe(record);
        return record.file;
    }

    // The toolkit's own chooser, whose lists the program can make speak its language.
    QFileDialog dialog(parent, caption, record.startPath, FileFilterToQt(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    ShowFilesInProgramLocale(dialog);
    switch (kind) {
    case FileChoice::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileChoice::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case FileChoice::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (dialog.exec() == QDialog::Accepted)
        record.file = dialog.selectedFiles().value(0);
    if (!record.file.isEmpty()) {
        const QFileInfo chosen(record.file);
        LastFolders().insert(FileKindOf(kind, initialPath, filter),
                             kind == FileChoice::Folder ? chosen.absoluteFilePath() : chosen.absolutePath());
    }
    Observe(record);
    return record.file;
}

void SetPromptObserver(std::function<void(const PromptRecord&)> observer)
{
    g_observer = std::move(observer);
}

void SetPromptLiftCheck(std::function<void(const QString& what)> check)
{
    LiftCheck() = std::move(check);
}

void RegisterPromptCover(QWidget* window)
{
    if (window && !Covers().contains(window))
        Covers().append(window);
}

void UnregisterPromptCover(QWidget* window)
{
    Covers().removeAll(window);
    Covers().removeAll(nullptr);
}

PromptCoverLift::PromptCoverLift(const QString& what)
{
    for (const QPointer<QWidget>& cover : std::as_const(Covers()))
        if (cover && cover->isVisible()) {
            cover->hide();
            m_hidden.append(cover);
        }
    // The wait cursor of the work that asks would say the prompt cannot be used yet.
    if (const QCursor* cursor = QGuiApplication::overrideCursor(); cursor && cursor->shape() != Qt::ArrowCursor) {
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        m_bArrow = true;
    }
    if (LiftCheck())
        LiftCheck()(what);
}

PromptCoverLift::~PromptCoverLift()
{
    if (m_bArrow)
        QGuiApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& cover : std::as_const(m_hidden))
        if (cover && Covers().contains(cover.data())) {
            cover->show();
            cover->repaint();
        }
}

QStringList WindowsOverPrompts()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        out << (w->objectName().isEmpty() ? w->windowTitle() : w->objectName());
    }
    return out;
}

PromptScript::PromptScript() : m_outer(g_script)
{
    g_script = this;
}

PromptScript::~PromptScript()
{
    g_script = m_outer;
}

PromptScript& PromptScript::answer(int buttonId)
{
    return answer(buttonId, {});
}

PromptScript& PromptScript::answer(int buttonId, std::function<void()> whileShown)
{
    m_answers.push_back(buttonId);
    m_whileShown.push_back(std::move(whileShown));
    return *this;
}

PromptScript& PromptScript::answerEscape()
{
    return answer(kAnswerEscape);
}

PromptScript& PromptScript::answerCloseBox()
{
    return answer(kAnswerCloseBox);
}

PromptScript& PromptScript::answerFile(const QString& path)
{
    m_files.push_back(path);
    return *this;
}

QStringList PromptScript::messages() const
{
    QStringList out;
    for (const PromptRecord& r : m_shown)
        if (r.kind == PromptRecord::Message)
            out << r.text;
    return out;
}

void LogDatabaseError(const JetError& error)
{
    // The statement as the caller gave it, else what the layer ran (a commit, say).
    const QString statement = error.jetSql().isEmpty() ? error.nativeSql() : error.jetSql();
    qCWarning(lcDatabase).noquote() << JetError::className(error.kind()) << error.message()
                                    << (statement.isEmpty() ? QString() : u'\n' + statement);
}

QString DatabaseErrorText(const JetError& error)
{
    LogDatabaseError(error);
    return DatabaseErrorReason(error);
}

FailureReasonScope::FailureReasonScope(const QString& work) : m_outer(g_failureScope), m_work(work)
{
    g_failureScope = this;
}

FailureReasonScope::~FailureReasonScope()
{
    g_failureScope = m_outer;
}

BusyWorkScope::BusyWorkScope(const QString& work) : m_outer(g_busyWork), m_work(work)
{
    g_busyWork = this;
}

BusyWorkScope::~BusyWorkScope()
{
    g_busyWork = m_outer;
}

namespace {

QString TitleOf(const QWidget* window)
{
    return window->windowTitle().remove(QStringLiteral("[*]")).trimmed();
}

// The window a command ran in, as the operator knows it: the title of the nearest dialog or
// document window around `widget` (without one, the active window); in the program's main
// window, its current document window's.
QString WorkOfWindow(QWidget* widget)
{
    if (!widget)
        widget = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        const bool frame = qobject_cast<QMainWindow*>(w) != nullptr;
        if (frame && w->isWindow()) {
            const auto* area = w->findChild<QMdiArea*>();
            const QMdiSubWindow* document = area ? area->currentSubWindow() : nullptr;
            return document ? TitleOf(document) : QString();
        }
        if (!w->isWindow() && !frame && !qobject_cast<QMdiSubWindow*>(w))
            continue;
        if (QString title = TitleOf(w); !title.isEmpty())
            return title;
    }
    return QString();
}

} // namespace

QString BusyWorkOfScopes()
{
    if (g_failureScope && !g_failureScope->m_work.isEmpty())
        return g_failureScope->m_work;
    if (g_busyWork && !g_busyWork->m_work.isEmpty())
        return g_busyWork->m_work;
    return QString();
}

QString BusyWorkName(QWidget* parent)
{
    if (QString work = BusyWorkOfScopes(); !work.isEmpty())
        return work;
    return WorkOfWindow(parent);
}

bool VkBusyFileBox(const QString& file, unsigned defaultButton, QWidget* parent)
{
    FailureReasonScope* scope = g_failureScope;
    QString work = BusyWorkName(parent);
    if (!work.isEmpty())
        work += QStringLiteral("：");
    const bool retry = VkMessageBox(work + BusyFileMessage(file), MB_RETRYCANCEL | MB_ICONEXCLAMATION | defaultButton,
                                    QString(), parent) == IDRETRY;
    // The reason a list of failures gives names the file, as the message did.
    if (scope && !retry) {
        scope->m_reason = file.isEmpty() ? QStringLiteral("数据文件正忙")
                                         : QStringLiteral("数据文件“") + QFileInfo(file).fileName() + QStringLiteral("”正忙");
        scope->m_gaveUpOnBusyFile = true;
    }
    return retry;
}

bool VkDatabaseErrorBox(const JetError& error, QWidget* parent)
{
    FailureReasonScope* scope = g_failureScope;
    const QString work = scope && !scope->m_work.isEmpty() ? scope->m_work + QStringLiteral("：") : QString();
    if (error.kind() == JetErrorClass::Locked) {
        LogDatabaseError(error);
        return VkBusyFileBox(JetBusyFile(), MB_DEFBUTTON1, parent);
    }
    const QString reason = DatabaseErrorText(error);
    VkMessageBox(work + reason, MB_ICONERROR, QString(), parent);
    if (scope) {
        scope->m_reason = reason;
        scope->m_gaveUpOnBusyFile = false;
        scope->m_diskFailed = IsDiskError(error);
    }
    return false;
}

void PassOnBusyFile(const JetError& error)
{
    if (error.kind() == JetErrorClass::Locked)
        throw;
}

bool RunRetryingBusyFile(const std::function<void()>& command, QWidget* parent)
{
    for (;;) {
        try {
            command();
            return true;
        } catch (const JetError& error) {
            if (error.kind() != JetErrorClass::Locked)
                throw;
            if (!VkDatabaseErrorBox(error, parent))
                return false;
        }
    }
}
