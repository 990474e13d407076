#pragma once

#include "generator/ChSubt.h"
#include "generator/InvDlgHelpers.h"
#include "ui/VkCodeListDlg.h"

class CVkEdit;
class QLabel;
class QPushButton;

// Dialog 917 "存货目录...": the goods of an inventory file one level at a time, class groups
// first. A name search lists the goods items of every level containing the text (never a
// class group) and meanwhile allows only picking. Changing needs right 0702; 增类组 (and
// Ctrl+N) adds a class group, 增存货 a goods item. After OK in picking mode m_strLevelCode is
// the chosen code.
class CChSubtDlg : public CVkCodeListDlg {
    Q_OBJECT
public:
    static constexpr int kAddItem = 44218;

    CChSubtDlg(JetDb& database, int mode, const QString& code, QWidget* parent = nullptr);

    bool FilterCommand(int command) override;
    void SetupColumns() override;
    void FillList() override;
    void PrepareListMenu(QMenu* popup) override;
    bool IsListCommandAllowed(int command) override;
    void CollectListIcons(QList<int>& iconIds) override;
    int GetListColumnFormat(int column) override;
    int GetListClipboardFormat() override { return 515; }
    bool CodeExists(const QString& code) override;
    bool IsCodeReferenced(const QString& code) override;
    bool IsLowestLevel(const QString& code) override;
    bool CanEnterLevel(const QString& code) override;
    bool EditItem(QString& code, bool isNew) override;
    bool CanDelete(const QString& code) override;
    void DeleteItem(const QString& code) override;
    bool PasteItem(JetDb& source, const QString& code, QString& newCode, bool cut) override;
    JetDb* OpenPasteSource(const QString& path, std::unique_ptr<JetDb>& opened) override;
    void InitControls() override;

    void OnAddGroup();
    void OnAddItem();
    bool IsSearching() const;
    QString GetParentLine() const;

protected:
    bool OnCommand(int id) override;

private:
    JetDb& m_db;
    bool m_bMaintain;
    bool m_bAddItem = true;  // what 新增 makes: a goods item, or a class group during 增类组
    int m_nAttributes = 0;
    QStringList m_captions;
    QLabel* m_pParentLine;
    CVkEdit* m_pSearch;
    QLabel* m_pHint;
    QPushButton* m_pClose;
    QList<QPushButton*> m_changeButtons;
};

// Dialog 918: adds a goods item or class group under a parent, or changes one. A class group
// has no reference cost; the tax rate runs from 0 to 100 and a class group's new rate reaches
// its descendants. After OK GetFullCode is the stored code.
class CChSubtEditDlg : public CInvCodeEditDlg {
    Q_OBJECT
public:
    CChSubtEditDlg(JetDb& database, const QString& parent, const QString& code, bool isNew, bool isItem,
                   QWidget* parentWindow = nullptr);

    // Set by the caller before DoModal: the attribute captions in use (none for a class group).
    QStringList m_captions;

    QString GetFullCode() const { return m_strParent; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    JetDb& m_db;
    QString m_strParent;
    QString m_strCode;
    bool m_bNew;
    bool m_bItem;
    CChSubt m_record;
    CChSubt m_old;
    QString m_strCost, m_strRate, m_strShownRate;
    QLabel* m_pCostLabel;
    CVkEdit* m_pCost;
    CVkEdit* m_pRate;
};
