#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

// The one place where the program asks the operator something in a standard box: message
// boxes (text, icon, buttons, caption) and file and folder choosers. Tests answer them from
// a script (PromptScript) and read back what would have been shown.

// Message box styles and answers, with the numbers the callers are written with.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
    // What a box the program words itself tells, given in its style in place of an icon: the
    // icon comes from one table (MessageBoxIconKind), so that one kind of box looks alike
    // wherever it shows. A box whose wording and icon are the system's own keeps its icon
    // (MB_ICON…); every other one names its kind, and its text ends in Chinese punctuation.
    MB_KIND_REFUSED = 0x10000,        // input refused: the operator is to give something else
    MB_KIND_UNUSABLE_FILE = 0x20000,  // a file that cannot be used (missing, foreign, damaged)
    MB_KIND_FAILED = 0x30000,         // work that failed, nothing or part of it done
    MB_KIND_DONE = 0x40000,           // work done whole
    MB_KIND_DONE_EXCEPT = 0x50000,    // work done, with exceptions the text names
    MB_KIND_NOT_DONE = 0x60000,       // work left undone at the operator's word (取消, 否)
    MB_KINDMASK = 0x70000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Shows a modal message box and returns the id of the button pressed. An empty caption
// means the application's title (SetPromptCaption). Closing the box with Esc or its close
// button answers IDCANCEL where there is a cancel button, IDNO on a 是/否 question whatever
// its default, else the only or default button; Enter gives the default button.
int VkMessageBox(const QString& text, unsigned style = MB_OK, const QString& caption = QString(),
                 QWidget* parent = nullptr);

// The icon kind (an MB_ICON… value) a box of that style shows: its own, else its kind's (a
// refusal, an unusable file and a failure the error, a success with exceptions the warning,
// a success and work left undone at the operator's word the information icon), else by its buttons, a question for 是/否 and 确定/取消, a
// warning for 重试, the information icon for 确定 alone. Every box takes its icon from this one
// table.
unsigned MessageBoxIconKind(unsigned style);

// Whether `text` ends as a sentence of the program's boxes does: in Chinese punctuation that
// ends a sentence (！。？…), blanks after it aside.
bool EndsInChinesePunctuation(const QString& text);
// `text` as a sentence: "。" added where it does not end so.
QString AsSentence(const QString& text);
// Items as a message lists them: the first ten joined by `separator`, the rest counted
// ("等12张", with `unit`), so the box stays on the screen.
QString ListedForMessage(const QStringList& items, const QString& unit, const QString& separator = QStringLiteral("、"));
// What a job did not do and why, as one sentence: "凭证没有存盘：数据文件“2008.rwd”正忙。"
// (`reason` "" leaves the why out).
QString NotDoneText(const QString& what, const QString& reason);

class JetError;
// Tells the operator about a database error that ended a command: a file another operator
// holds is the busy message with 重试 and 取消 (true when the operator asks to try again),
// naming the work that met it and the file ("打开明细账：数据文件“2008.rwd”正忙，请稍后再试！");
// anything else is what failed in Chinese (DatabaseErrorText, false). The engine's text and
// the statement go to the log, never into the message. The work is the innermost
// FailureReasonScope's, else the innermost BusyWorkScope's, else the title of the window the
// command ran in (`parent`'s dialog or document window).
bool VkDatabaseErrorBox(const JetError& error, QWidget* parent = nullptr);

// The busy message's own words are BusyFileMessage's (DatabaseErrorReason.h).

// The busy message for `file` ("" when not known), named after the work as VkDatabaseErrorBox
// names it, with 重试 and 取消; `defaultButton` MB_DEFBUTTON2 makes 取消 the default. True when
// the operator asks to try again. For a wait that is not a statement's (a file held for
// replacement), so that it is told as every other wait for another operator.
bool VkBusyFileBox(const QString& file, unsigned defaultButton, QWidget* parent = nullptr);

// The work a busy message names, as VkBusyFileBox names it ("" when none is known).
QString BusyWorkName(QWidget* parent = nullptr);
// The work the innermost scope below names (FailureReasonScope, BusyWorkScope); "" when no
// scope names one (BusyWorkName then takes the window's title).
QString BusyWorkOfScopes();

// While an object of this class exists, the busy message names this work (a command's menu
// text, "打开明细账" while a book window opens), unless a FailureReasonScope inside it names
// its own. Other errors are told without it. Scopes nest; the innermost one names its work.
class BusyWorkScope {
public:
    explicit BusyWorkScope(const QString& work);
    ~BusyWorkScope();
    BusyWorkScope(const BusyWorkScope&) = delete;
    BusyWorkScope& operator=(const BusyWorkScope&) = delete;

private:
    friend bool VkBusyFileBox(const QString&, unsigned, QWidget*);
    friend QString BusyWorkName(QWidget*);
    friend QString BusyWorkOfScopes();

    BusyWorkScope* m_outer = nullptr;
    QString m_work;
};

// While an object of this class exists, the database error messages (VkDatabaseErrorBox and so
// RunRetryingBusyFile) name the work they stopped: the work's text, "：", then the message
// ("结转“会计科目”：数据文件正忙，请稍后再试！"). The reason of the last failure told meanwhile is
// kept: "数据文件“2007.rwd”正忙" when the operator gave up on a file another operator holds, else the
// error shown (without the work's name). Scopes nest; the innermost one names its work.
class FailureReasonScope {
public:
    explicit FailureReasonScope(const QString& work);
    ~FailureReasonScope();
    FailureReasonScope(const FailureReasonScope&) = delete;
    FailureReasonScope& operator=(const FailureReasonScope&) = delete;

    // "" when no failure was told.
    QString reason() const { return m_reason; }
    // Whether the last failure told was a file another operator holds that the operator gave
    // up on (the wait's or the busy message's 取消): what is left of the work would only wait
    // for it again.
    bool gaveUpOnBusyFile() const { return m_gaveUpOnBusyFile; }
    // Whether the last failure told was the disk's (IsDiskError): what is left of the work
    // would meet it again.
    bool diskFailed() const { return m_diskFailed; }

private:
    friend int VkMessageBox(const QString&, unsigned, const QString&, QWidget*);
    friend bool VkDatabaseErrorBox(const JetError&, QWidget*);
    friend bool VkBusyFileBox(const QString&, unsigned, QWidget*);
    friend QString BusyWorkName(QWidget*);
    friend QString BusyWorkOfScopes();

    FailureReasonScope* m_outer = nullptr;
    QString m_work;
    QString m_reason;
    bool m_gaveUpOnBusyFile = false;
    bool m_diskFailed = false;
};

// Runs `command`. When a file another operator holds stops it, the busy message of
// VkDatabaseErrorBox is shown, and 重试 runs the command again. True when it ran to its end,
// false when the operator gave up; any other error passes to the caller. For the places
// where commands start (menus, tool bars, dialog buttons): what a command begins it
// finishes or undoes, so running it again is safe.
bool RunRetryingBusyFile(const std::function<void()>& command, QWidget* parent = nullptr);

// Called inside a handler of `error`: a file another operator holds goes on (rethrown) to
// where the command began, which shows the busy message and offers 重试 (RunRetryingBusyFile);
// any other error returns for the handler to deal with.
void PassOnBusyFile(const JetError& error);

// What the operator is told of a database error where the command cannot be tried again:
// what failed, in Chinese (DatabaseErrorReason), the busy message for a file another operator
// holds; the engine's text and the statement go to the log.
QString DatabaseErrorText(const JetError& error);

// Writes a database error the operator is not shown (its engine text and statement) to the
// program's log.
void LogDatabaseError(const JetError& error);

// The program's own name, the caption that many dialogs and messages carry whatever the
// application's title.
inline const QString kProgramCaption = QStringLiteral("Zelquin软件");

// The caption of message boxes shown without one; the application sets its title here.
void SetPromptCaption(const QString& caption);
QString GetPromptCaption();

enum class FileChoice { Open, Save, Folder };

// Asks for a file to open, a file to save or a folder; "" when the operator cancels. The
// filter may be written as the program writes it ("位图文件(*.bmp)|*.bmp||") or in Qt's form.
// An initial path without a folder (a bare "Output.pdf", or nothing) opens in the folder last
// chosen for that kind of file (the filter's first pattern) in this run, else in the folder
// set with SetPromptFileFolder, never in the program's working folder.
QString PromptForFile(FileChoice kind, const QString& caption, const QString& initialPath,
                      const QString& filter = QString(), QWidget* parent = nullptr);

// Where file choosers open when nothing better is known: the user's data folder, which the
// application names at start (the home folder until then, or when it does not exist).
void SetPromptFileFolder(const QString& folder);
// The path a chooser for that kind, initial path and filter opens at.
QString PromptStartPath(FileChoice kind, const QString& initialPath, const QString& filter);

// "名称|*.a;*.b|...||" turned into Qt's filter list ("名称 (*.a *.b);;..."); each pattern list
// appears once: a name that ends with its own patterns ("位图文件(*.bmp)") keeps them; a text
// without "|" is returned as it is.
QString FileFilterToQt(const QString& filter);

// Windows kept above every other (the wait box) would hide a prompt and its buttons. Such a
// window is registered while it exists; while a message box, a file chooser or a program's
// dialog is up (PromptCoverLift), the registered windows that show are hidden, and they come
// back when it has gone. A window the program hid itself stays hidden. The work's wait cursor
// goes for that time too: a prompt always has the arrow. `what` names the prompt (its text or
// caption) for the check below.
void RegisterPromptCover(QWidget* window);
void UnregisterPromptCover(QWidget* window);
class PromptCoverLift {
public:
    explicit PromptCoverLift(const QString& what = QString());
    ~PromptCoverLift();
    PromptCoverLift(const PromptCoverLift&) = delete;
    PromptCoverLift& operator=(const PromptCoverLift&) = delete;

private:
    QList<QPointer<QWidget>> m_hidden;
    bool m_bArrow = false;
};
// Called with its name as each message, chooser or dialog comes up, once its covers are lifted
// (tests check what the operator sees over every prompt); null removes it.
void SetPromptLiftCheck(std::function<void(const QString& what)> check);
// Called with its name and size as each message box or program dialog comes up, shown or
// answered by a script (the box is then built as it would show, not shown): tests check that
// every one fits the smallest screen the program is made for. Null removes it.
void SetPromptSizeCheck(std::function<void(const QString& what, const QSize& size)> check);
// Hands a dialog's name and size to that check (the dialog base, as a dialog comes up).
void CheckPromptSize(const QString& what, const QSize& size);
// The windows that would stand over a prompt shown now: visible top-level windows kept on top,
// by object name (else title). Empty whenever the rule above holds.
QStringList WindowsOverPrompts();

// What a prompt showed and how it was answered, recorded while a PromptScript exists.
struct PromptRecord {
    enum Kind { Message, File };
    Kind kind = Message;
    QString text;        // the message, or the initial path of a chooser
    QString caption;     // as it would have been shown (the default caption filled in)
    unsigned style = 0;  // the message box style, or the FileChoice of a chooser
    QString filter;      // chooser only
    int answer = 0;      // message box: the button id answered
    QString file;        // chooser: the path answered ("" cancel)
    QString startPath;   // chooser: where it opened (PromptStartPath)
    bool scripted = false;  // false when the queue held no fitting answer
    QStringList coveredBy;  // windows kept on top that showed while the prompt was up
    QRect over;             // message box: the frame of the shown window it is centred over
};

// Hands every prompt, scripted or shown, to the observer once it was answered (a test looks
// at all the program's prompts this way); null removes it.
void SetPromptObserver(std::function<void(const PromptRecord&)> observer);

// While an object of this class exists, prompts are not shown: each takes the next queued
// answer of its kind and is recorded. A prompt that finds no queued answer of its kind gets
// the default button (a chooser: cancel) and is recorded with scripted = false. Scripts
// nest; the innermost one answers.
class PromptScript {
public:
    PromptScript();
    ~PromptScript();
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    PromptScript& answer(int buttonId);
    // The same, running `whileShown` before the answer is given: what happens while the
    // operator reads that message (another process starting on a file, say).
    PromptScript& answer(int buttonId, std::function<void()> whileShown);
    PromptScript& answerFile(const QString& path);
    // The next message box is left as the operator leaves it with Esc, or with its close box:
    // the box is built as it would show and given that key or close, and answers what it gives.
    PromptScript& answerEscape();
    PromptScript& answerCloseBox();

    const std::vector<PromptRecord>& shown() const { return m_shown; }
    // The message texts shown, in order.
    QStringList messages() const;
    // Answers queued but not taken.
    int pending() const { return int(m_answers.size() + m_files.size()); }

private:
    friend int VkMessageBox(const QString&, unsigned, const QString&, QWidget*);
    friend QString PromptForFile(FileChoice, const QString&, const QString&, const QString&, QWidget*);

    PromptScript* m_outer = nullptr;
    std::vector<int> m_answers;
    std::vector<std::function<void()>> m_whileShown;  // one per queued answer, maybe empty
    std::vector<QString> m_files;
    std::vector<PromptRecord> m_shown;
};
