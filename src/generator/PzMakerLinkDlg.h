#pragma once

#include "generator/PzMaker.h"
#include "generator/PzMakerSetupDlg.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CVkEdit;
class JetDb;
class QComboBox;
class CPzMakerLinkDlg;

// List 1007 of dialog 943: the categories of the source shown. Its only own command is the
// open command relabelled "完备性检测", enabled while the source file is open.
class CPzMakerCategoryList : public CPzMakerOpenList {
    Q_OBJECT
public:
    CPzMakerCategoryList(CPzMakerLinkDlg* dialog, QWidget* parent = nullptr);

    bool IsCommandAllowed(int command) override;
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 666; }
    // The completeness check of the category shown, under the please-wait box.
    void OnOpen() override;

private:
    CPzMakerLinkDlg* m_pDialog;
};

// List 1008 of dialog 943: the associations of the category shown, ordered by subject.
class CPzMakerLinkList : public CVkListCtrl {
    Q_OBJECT
public:
    CPzMakerLinkList(CPzMakerLinkDlg* dialog, QWidget* parent = nullptr);

    // Reads the category's rows again and shows the subject and the category's codes.
    void Fill();
    const QList<CPzMakerLink>& Rows() const { return m_rows; }

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 665; }
    // Dialog 945 again and again, each pre-filled from the selected (else the last) row,
    // until it is cancelled.
    void OnNew() override;
    void OnOpen() override;
    void OnModify() override;
    // After "真的要删除吗？": the row goes, the row now at its place is selected, log 110.
    void OnDelete() override;
    void OnCut() override {}
    void OnCopy() override {}
    void OnPaste() override {}

private:
    // One run of dialog 945 on the values; the list is refilled and the subject selected
    // when `refillAlways` or the dialog ended with OK. The dialog's result.
    int EditOnce(bool add, CPzMakerLink values, bool refillAlways);
    void SelectSubject(const QString& subject);

    CPzMakerLinkDlg* m_pDialog;
    QList<CPzMakerLink> m_rows;
};

// Dialog 943 "设置凭证生成器的数据关联": the data source (combo 1006), its categories (list
// 1007) and the associations of the selected category (list 1008). Changes are stored at
// once; OK never closes it, "关闭" (Cancel) does. The source file stays open in the dialog's
// own database object while it is shown.
class CPzMakerLinkDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CPzMakerLinkDlg(JetDb& ledger, QWidget* parent = nullptr);
    ~CPzMakerLinkDlg() override;

    bool ValidateInput() override { return false; }

    // Shows source `index` (-1 none): opens its file, lists its categories, selects the first.
    void OnSourceChanged(int index);
    // Follows the category list's selection: the association list's columns and rows.
    void OnCategoryChanged();

    JetDb& Ledger() const { return m_ledger; }
    JetDb& Source() const { return *m_pSource; }
    bool IsSourceOpen() const;
    CPzMaker& Maker() { return m_maker; }
    int GetSourceIndex() const { return m_nSource; }
    int GetCategory() const { return m_nCategory; }
    // The captions of the category shown (none without one).
    QStringList Captions() const;
    CPzMakerCategoryList* GetCategoryList() const { return m_pCategories; }
    CPzMakerLinkList* GetLinkList() const { return m_pLinks; }

protected:
    bool OnInitDialog() override;

private:
    // The association list for the category shown: its columns, enabling and rows.
    void RebuildLinks();

    JetDb& m_ledger;
    std::unique_ptr<JetDb> m_pSource;
    CPzMaker m_maker;
    int m_nSource = -10;  // so that the first selection always loads
    int m_nCategory = -1;
    QComboBox* m_pCombo = nullptr;
    CPzMakerCategoryList* m_pCategories = nullptr;
    CPzMakerLinkList* m_pLinks = nullptr;
};

// Dialog 945: one association, the subject (edit 1001, browse 1002) and per external code i a
// row 1000 + 3i (label), 1001 + 3i (edit), 1002 + 3i ("浏览"). OK checks the subject and the
// codes, then adds (no log) or changes (log 110) the row; an unchanged row writes nothing.
class CPzMakerLinkItemDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CPzMakerLinkItemDlg(int codes, JetDb& ledger, JetDb& source, QWidget* parent = nullptr);

    bool ValidateInput() override;

    int m_nFn = 0;
    int m_nRn = 0;
    bool m_bAdd = true;
    // ZWNO, FNO1 .. FNO5: set by the caller, written back by OK.
    CPzMakerLink m_values;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    // Reads the edits into the values.
    void ReadEdits();
    void Browse(int code);
    bool Refuse(const QString& message, int code);

    int m_nCodes;
    JetDb& m_ledger;
    JetDb& m_source;
    CPzMaker m_maker;
    CPzMakerLink m_before;
    QList<CVkEdit*> m_edits;  // the subject, then one per code
};
