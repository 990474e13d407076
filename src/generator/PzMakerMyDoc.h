#pragma once

#include "docview/ForthView.h"
#include "docview/VkDoc.h"
#include "generator/PzMaker.h"
#include "generator/PzMakerSetupDlg.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <memory>

class JetDb;
class QComboBox;
class CPzMakerMyDlg;

// Field codes of the balance comparison's columns.
enum : int {
    PZMY_SUBJECT = 1,
    PZMY_NAME = 2,
    PZMY_ITEM = 3,
    PZMY_LEDGER = 30,
    PZMY_RELATED = 31,
    PZMY_DIFFERENCE = 32,
};

// "会计账簿与相关账簿余额对照表" (template 110): for the associations of one category, each
// subject's ledger balance at a month's end beside the balance of the associated items in the
// inventory file, and the difference. Read only; asks for source, category and month (dialog
// 946) before it loads, and keeps the inventory file open while it lives.
class CPzMakerMyDoc : public CVkDoc {
public:
    CPzMakerMyDoc();
    ~CPzMakerMyDoc() override;

    // The generator on the ledger database; the stored settings, or "0", "0" and this month.
    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    // The difference keeps the binding the template gives it; every other column is bound.
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    // Dialog 946; false when it is cancelled.
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;

    // One row per association of the category, ordered by subject, with both balances at the
    // month's end; rows of one subject grouped, the first carrying ledger − Σ related.
    void FillRows();

    // The source index, category and month as stored texts.
    QStringList& Conditions();
    JetDb& Source() { return *m_pSource; }

    int m_nSource = 0;
    int m_nCategory = 0;
    int m_nMonth = 1;
    CPzMaker m_maker;

private:
    std::unique_ptr<JetDb> m_pSource;
    QStringList m_ownConditions;
};

// The comparison's grid: "时间" shows the open year and the month's end.
class CPzMakerMyView : public CForthView {
public:
    explicit CPzMakerMyView(CVkDoc* document, QWidget* parent = nullptr);

    void FillNoteWords(CFormHeadNote& note) override;
};

// List 1007 of dialog 946: the categories; opening one is the dialog's OK.
class CPzMakerMyList : public CPzMakerOpenList {
    Q_OBJECT
public:
    CPzMakerMyList(CPzMakerMyDlg* dialog, QWidget* parent = nullptr);

    bool IsCommandAllowed(int command) override;
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 623; }
    void OnOpen() override;

private:
    CPzMakerMyDlg* m_pDialog;
};

// Dialog 946: the data source (combo 1006), its categories (list 1007) and the month (combo
// 1011). OK needs all three chosen and the source file open ("打开关联数据文件失败！").
class CPzMakerMyDlg : public CVkDlg {
    Q_OBJECT
public:
    CPzMakerMyDlg(CPzMaker& maker, int month, QWidget* parent = nullptr);

    bool ValidateInput() override;
    // Opens source `index` into the source database and lists its categories.
    void OnSourceChanged(int index);
    bool IsSourceOpen() const;
    CPzMaker& Maker() { return m_maker; }
    CPzMakerMyList* GetList() const { return m_pList; }

    // Set by the document before showing it; the choice after OK.
    int m_nSource = 0;
    int m_nCategory = 0;
    int m_nMonth = 1;
    JetDb* m_pSource = nullptr;

protected:
    bool OnInitDialog() override;

private:
    CPzMaker& m_maker;
    int m_nShown = -10;  // the source listed; the first change always loads
    QComboBox* m_pSources = nullptr;
    QComboBox* m_pMonths = nullptr;
    CPzMakerMyList* m_pList = nullptr;
};

// Makes the comparison's document and view known by their class names (template 110).
void RegisterGeneratorClasses();
