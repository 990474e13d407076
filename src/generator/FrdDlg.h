#pragma once

#include "generator/Frd.h"
#include "generator/InvDlgHelpers.h"
#include "ui/VkCodeListDlg.h"

#include <QPoint>

class CVkEdit;
class QComboBox;
class QLabel;
class QPushButton;

// Dialog 941 "往来客户目录...": the trading partners of one type, one level at a time, class
// groups first. The type is fixed while the browser is open. In the picking modes (2 and 3)
// 打开 chooses a class group or a partner and "打开全部" chooses every partner of the type:
// after IDOK m_strLevelCode is the chosen code, empty for all. Changing needs right 0801;
// 增类组 (and Ctrl+N) adds a class group, 增客户 a partner. Cut and copied codes carry their
// type as the clipboard's last line, so a cut pasted into another type is a copy.
class CFrdDlg : public CVkCodeListDlg {
    Q_OBJECT
public:
    static constexpr int kAddPartner = 44218;
    static constexpr int kOpenAll = 44231;

    CFrdDlg(JetDb& database, int mode, int type, const QString& code, QWidget* parent = nullptr);

    bool FilterCommand(int command) override;
    void SetupColumns() override;
    void FillList() override;
    void PrepareListMenu(QMenu* popup) override;
    bool IsListCommandAllowed(int command) override;
    void CollectListIcons(QList<int>& iconIds) override;
    int GetListClipboardFormat() override { return 517; }
    bool CodeExists(const QString& code) override;
    bool IsCodeReferenced(const QString& code) override;
    bool IsLowestLevel(const QString& code) override;
    bool CanEnterLevel(const QString& code) override;
    bool EditItem(QString& code, bool isNew) override;
    bool CanDelete(const QString& code) override;
    void DeleteItem(const QString& code) override;
    bool PasteItem(JetDb& source, const QString& code, QString& newCode, bool cut) override;
    JetDb* OpenPasteSource(const QString& path, std::unique_ptr<JetDb>& opened) override;
    bool ChecksCutTarget() override;
    void CopyToClipboard(bool cut) override;
    int ReadClipboard(QStringList& codes, bool& cut) override;
    void InitControls() override;

    void OnAddGroup();
    void OnAddPartner();
    void OnOpenAll();
    QString GetParentLine() const;
    QStringList GetCaptions() const { return m_captions; }

protected:
    bool OnCommand(int id) override;

private:
    JetDb& m_db;
    int m_nType;
    bool m_bMaintain;
    bool m_bNewGroup = false;  // set only while 增类组 runs
    int m_nClipboardType = -1;
    QStringList m_captions;
    // Where the edit dialog last closed with OK: [0] class groups, [1 + type] partners.
    QPoint m_positions[5];
    QComboBox* m_pType;
    QLabel* m_pParentLine;
    QPushButton* m_pClose;
    QPushButton* m_pOpenAll;
    QList<QPushButton*> m_changeButtons;
};

// Dialog 920: adds a partner or class group under a parent, or changes one. A new level may
// have 14 characters less the prefix; a changed one whatever leaves the longest code of its
// subtree at 14. The level is read as a number ("007" is stored as 7). After OK
// GetFullCode is the stored code and GetPosition where the dialog stood.
class CFrdEditDlg : public CInvCodeEditDlg {
    Q_OBJECT
public:
    CFrdEditDlg(JetDb& database, int type, const QString& parent, const QString& code, bool isNew, bool isPartner,
                QWidget* parentWindow = nullptr);

    // Set by the caller before DoModal: the attribute captions in use (none for a class
    // group) and the remembered position (null for none).
    QStringList m_captions;
    QPoint m_position;

    QString GetFullCode() const { return m_strParent; }
    int GetMaxLevelLength() const { return m_nMaxLevel; }

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;

private:
    JetDb& m_db;
    int m_nType;
    QString m_strParent;
    QString m_strCode;
    bool m_bNew;
    bool m_bPartner;
    CFrd m_record;
    CFrd m_old;
};
