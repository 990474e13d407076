#pragma once

#include "generator/PzMaker.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CCmdUI;
class CVkEdit;
class JetDb;

// Dialog 942 "设置凭证生成器的数据源文件": one label (1000 + 2i) and one edit (1001 + 2i) per
// data source. OK stores, for each source whose file opens, the typed text as Cs 9130 of the
// year file and links the source file back to the year file's folder (its Cs 0 CsN 0); a
// source that does not open is named and keeps the dialog open.
class CPzMakerFileDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CPzMakerFileDlg(JetDb& ledger, QWidget* parent = nullptr);
    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;

private:
    JetDb& m_ledger;
    CPzMaker m_maker;
    QList<CVkEdit*> m_edits;
};

// A dialog's list whose one own command is opening: of the first nine entries of the standard
// menu only the open command (relabelled when a text is given) and the separators stay, and
// the changing commands do nothing.
class CPzMakerOpenList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CPzMakerOpenList(const QString& openText, QWidget* parent = nullptr);

    void OnPrepareContextMenu(QMenu* popup) override;
    void OnNew() override {}
    void OnModify() override {}
    void OnDelete() override {}
    void OnCut() override {}
    void OnCopy() override {}
    void OnPaste() override {}

private:
    QString m_strOpenText;
};

// The nine business kinds (list 1004 of dialog 944); opening a row is the dialog's OK.
class CPzMakerSelectList : public CPzMakerOpenList {
    Q_OBJECT
public:
    CPzMakerSelectList(JetDb& ledger, CVkDlg* dialog, QWidget* parent = nullptr);
    CPzMaker& Maker() { return m_maker; }

    bool IsCommandAllowed(int command) override;
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 645; }
    void OnOpen() override;
    bool OnKeyPress(QKeyEvent* event) override;

private:
    JetDb& m_ledger;
    CPzMaker m_maker;
    CVkDlg* m_pDialog;
};

// Dialog 944 "选择当前在使用凭证生成器": OK stores the selected kind as Cs 9131 CsN 1 (no
// selection removes it) and logs, only when the choice changed.
class CPzMakerSelectDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CPzMakerSelectDlg(JetDb& ledger, QWidget* parent = nullptr);
    CPzMakerSelectList* GetList() const { return m_pList; }
    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;

private:
    JetDb& m_ledger;
    CPzMakerSelectList* m_pList;
};

enum : int { ID_PZMAKER_FILE = 43708, ID_PZMAKER_LINK = 43709, ID_PZMAKER_SELECT = 40010 };

// 43708 (right 0126) and 43709 (right 0127, dialog 943), both only while no document window
// is active, and 40010 (right 0128) of the ledger's setup menu. With ui set: enables; without: checks again and runs the dialog on the
// open year file. True when the command is one of these.
bool OnGeneratorSetupCommand(int id, CCmdUI* ui);
