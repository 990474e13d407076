#pragma once

#include "platform/Prompt.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CVkDib;
class CVkDlgPlacement;
class QHBoxLayout;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;

// Commands every dialog knows (the context menu's items and the standard buttons).
enum : int {
    ID_VK_HELP = 57670,
    ID_VK_CALCULATOR = 43002,
    ID_VK_CHANGE_BACKGROUND = 43022,
    ID_VK_ENTERKEY = 3,  // the default-button id that makes Enter move to the next control
};

// The base of every dialog. Controls carry their id as objectName ("1052"), so code and
// tests find them with GetDlgItem; buttons made with MakeButton route their click through
// OnCommand as a command of their id (1 OK, 2 Cancel). DoModal initialises the dialog
// (OnInitDialog) and runs it; while a VkModalScript exists the script drives it instead of
// the operator.
//
// Behaviour shared by all dialogs: the program icon, an optional background picture from a
// bitmap file in the configuration folder, Enter moving the focus to the next control, a
// context menu with help, calculator and change-background items, and ValidateInput, which
// OK must pass before the dialog closes.
class CVkDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVkDlg(std::uint32_t templateId, QWidget* parent = nullptr, std::uint32_t iconId = 128);
    ~CVkDlg() override;

    // Initialises the dialog and runs it modally; returns the id it ended with (IDOK,
    // IDCANCEL or what EndDialog was given).
    int DoModal();
    // Initialises the dialog without running it, for dialogs shown modeless; always true.
    bool Create();
    bool IsInitialized() const { return m_bInitialized; }

    std::uint32_t GetTemplateId() const { return m_nTemplateId; }
    std::uint32_t GetIconId() const { return m_nIconId; }

    // Gives a control its id (public for the helpers that build a dialog's controls).
    static void SetControlId(QWidget* control, int id);
    // The control with that id (objectName), null when there is none.
    QWidget* GetDlgItem(int id) const;
    template <class T> T* GetDlgItemAs(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    // Runs a command as a button or menu item of that id would; true when it was handled.
    bool SendCommand(int id);
    // Ends a running dialog with that result (the dialog's OnOK and OnCancel end through it).
    void EndDialog(int result);
    int GetResult() const { return m_nResult; }

    // Transfers between the controls and the members through DoDataExchange; true unless
    // DoDataExchange refused.
    bool UpdateData(bool saveAndValidate = true);

    // The id of the command that Enter sends from a control that does not take the key
    // itself: ID_VK_ENTERKEY (3) after initialisation, so Enter moves on.
    void SetDefID(int id) { m_nDefId = id; }
    int GetDefID() const { return m_nDefId; }

    // Loads the background picture and keeps the painting mode (1 stretched, 2 centred,
    // else tiled); the result of the load.
    bool SetBackground(const QString& path, int mode);
    const CVkDib& GetBackground() const { return *m_pBackground; }
    int GetBackgroundMode() const { return m_nBackgroundMode; }
    // The program's name in the configuration folder, which background files are named
    // after: "<config>/<program>"; "" when it is not known.
    static QString BackgroundBaseName();
    // "<base>_Dlg<id>.bmp", the dialog's own picture (the one the change command writes).
    QString OwnBackgroundPath() const;

    // The context menu as it would be shown: OnPrepareContextMenu applied and every item
    // enabled by IsContextCommandEnabled. Each action's data is its command id.
    std::unique_ptr<QMenu> CreateContextMenu();

    // --- hooks ---
    // Checks the inputs after the controls were read on OK; shows its own message and
    // returns false to keep the dialog open.
    virtual bool ValidateInput();
    virtual void OnPrepareContextMenu(QMenu& popup);
    virtual bool IsContextCommandEnabled(int id);

    // TRUE after construction; a dialog in which Enter shall press OK at once clears it.
    bool m_bEnterMovesFocus = true;

    // The program's help: the application installs what the help commands show (there is
    // no help file on this system). Null: the commands do nothing.
    static void SetHelpHandler(std::function<void(QWidget*)> handler);

protected:
    // Fills the controls (UpdateData false) and loads the background picture; a derived
    // dialog sets its controls up here. True lets the first control take the focus.
    virtual bool OnInitDialog();
    // The dialog grew wider for its caption or its lists after the initialisation placed it.
    virtual void OnContentWidened() {}
    // Moves values between the controls and the members; false refuses the transfer.
    virtual bool DoDataExchange(bool saveAndValidate);
    virtual void OnOK();
    virtual void OnCancel();
    // Enter in a control that does not take it (command 3).
    virtual void OnEnterKey();
    // A command from a button or menu item; true when handled. The base knows 1, 2, 3 and
    // the context menu's commands; a derived dialog handles its own and calls the base.
    virtual bool OnCommand(int id);
    virtual void OnHelp();
    virtual void OnCalculator();
    virtual void OnChangeBackground();

    // A push button with that id whose click runs SendCommand(id).
    QPushButton* MakeButton(int id, const QString& text);
    // A row of buttons at the right, made left to right so that Tab meets them in the order
    // they read (buttons made as arguments of one call come in an order the language leaves
    // open); the one of `defaultId` is the default button.
    QHBoxLayout* MakeButtonRow(const QList<std::pair<int, QString>>& buttons, int defaultId = 0);
    // Lays the dialog out as `form` above a row of the confirm ("&S.确认", IDOK) and cancel
    // ("&X.取消", IDCANCEL) buttons at the right.
    void LayOutAboveConfirmCancel(QLayout* form);

    void accept() override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadBackgroundFile();
    void ApplyControlColours();
    void PaintBackground(QPainter& painter, const QSize& size) const;

    std::uint32_t m_nTemplateId;
    std::uint32_t m_nIconId;
    std::unique_ptr<CVkDib> m_pBackground;
    int m_nBackgroundMode = 0;
    int m_nDefId = ID_VK_ENTERKEY;
    int m_nResult = 0;
    bool m_bInitialized = false;
};

// A dialog that reappears where the operator left it: its top-left corner is remembered in
// the application's placement memory (Cs 9001 rows of the personal settings database).
class CVkPosDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkPosDlg(std::uint32_t templateId, QWidget* parent = nullptr, std::uint32_t iconId = 128);

    // 0 restore only; 10 restore, else at the bottom right of the main window; 11 restore,
    // else centred below the main window.
    int m_nPlacement = 0;
    // Cancel records the position too (OK always does).
    bool m_bRememberOnCancel = true;

protected:
    bool OnInitDialog() override;
    void OnContentWidened() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void PlaceByRule();
};

// The open-file dialog of the change-background command: caption "选择对话框背景图案".
// Returns the chosen file, "" when cancelled.
class CVkBmpFileDlg {
public:
    explicit CVkBmpFileDlg(const QString& initialFile, QWidget* parent = nullptr);
    int DoModal();
    QString GetPathName() const { return m_strPath; }

private:
    QString m_strInitial;
    QString m_strPath;
    QWidget* m_pParent;
};

// Tab and Enter go through the widgets one after the other, in the order given (nulls left
// out); the rest of the chain keeps its order around them.
void SetTabChain(const QList<QWidget*>& order);

// The placement memory the dialogs use: the application's, or one kept for the run when no
// application is installed.
CVkDlgPlacement& GetDialogPlacement();
// Places a window by a rule relative to a reference window (Restore first). See CVkPosDlg.
// With no reference the main window is used (the window's parent when useParent is set or
// there is no main window); false when there is neither.
bool PlaceDialog(CVkDlgPlacement& placement, std::uint32_t templateId, QWidget* window, int rule, bool useParent,
                 QWidget* reference = nullptr);
// The application's main window: the one set here, else the first top-level main window.
QWidget* GetMainWindow();
void SetMainWindow(QWidget* window);

// While an object of this class exists, DoModal does not wait for the operator: each run
// takes the next queued handler, which gets the initialised and shown dialog to set its
// controls and press its buttons (SendCommand(IDOK), a button's click()). A handler that
// leaves the dialog open, or is stopped by an exception (which then goes on), has it closed
// with IDCANCEL (without OnCancel). A run that finds
// no handler is not shown and returns IDCANCEL. Every run is recorded. Scripts nest; the
// innermost one answers.
class VkModalScript {
public:
    using Handler = std::function<void(CVkDlg&)>;
    struct Record {
        std::uint32_t templateId = 0;
        QString caption;
        int result = 0;
        bool scripted = false;      // a handler ran it
        bool leftOpen = false;      // the handler did not close it
    };

    VkModalScript();
    ~VkModalScript();
    VkModalScript(const VkModalScript&) = delete;
    VkModalScript& operator=(const VkModalScript&) = delete;

    VkModalScript& then(Handler handler);
    // Shorthands: press OK, press Cancel.
    VkModalScript& ok();
    VkModalScript& cancel();

    const std::vector<Record>& shown() const { return m_shown; }
    int pending() const { return int(m_handlers.size()); }

private:
    friend class CVkDlg;
    VkModalScript* m_outer = nullptr;
    std::vector<Handler> m_handlers;
    std::vector<Record> m_shown;
};

// A dialog's label named by its control number (0: unnamed). A label with a mnemonic needs
// its buddy, else it shows the "&" instead of underlining.
QLabel* MakeDlgLabel(QWidget* parent, int id, const QString& text, QWidget* buddy = nullptr);
