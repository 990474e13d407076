#pragma once

// The state an update handler gives a menu item or tool-bar button of one command.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}

    void Enable(bool on = true) { m_bEnabled = on; }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) { m_nCheck = check; }

    int m_nID;
    bool m_bEnabled = true;
    int m_nCheck = 0;
};

// Something a command is routed to. The main frame offers every command to the active
// document frame first, then to itself (and its bars), then to the application; the first
// target that answers true owns it. A command nobody owns is disabled.
class CVkCmdTarget {
public:
    virtual ~CVkCmdTarget() = default;

    // With ui null: runs the command. Otherwise: sets ui (enable, check) when the target
    // owns the command. True when the target owns it.
    virtual bool OnCmdMsg(int id, CCmdUI* ui) { return false; }
};

// Command ids of the main frame, its bars and the application.
enum : int {
    ID_OPEN_DEFAULT = 1,
    ID_CALCULATOR = 43002,
    ID_BAR_HIDE = 43020,
    ID_BAR_TOGGLE_DOCKING = 43021,
    ID_CHANGE_BACKGROUND = 43022,
    ID_LOGIN_AGAIN = 43100,
    ID_VIEW_TEMPLATEBOX = 43101,
    ID_VIEW_INFOBOX = 43102,
    ID_VIEW_TOOLBAR = 43120,
    ID_VIEW_STATUS_BAR = 43121,
    ID_RENAME_MODULE = 43122,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT_SETUP = 57606,
    ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_HELP_FINDER = 57671,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    // The window menu's list of document windows: the first nine, then "其他窗口(&M)...".
    ID_WINDOW_FIRST_CHILD = 0xFF00,
    ID_WINDOW_MORE = 0xFF00 + 9,
};

// The help commands a help request is turned into.
enum : int { HELP_CONTEXTPOPUP = 8, HELP_FINDER = 11 };
