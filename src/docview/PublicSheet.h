#pragma once

#include "docview/FormTemplate.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QList>
#include <QString>
#include <QStringList>

class CVkDoc;
class CVkEdit;
class CVkRangeEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// Command 43406 of the property sheet's lists.
enum : int { ID_TEMPLATE_DEFAULTS = 43406 };

// The column list of page 2 (1007): one row per template column, ticked when shown. A bound
// column's tick follows the document's display rule; only answers 2 leave it to the operator.
class CVkColumnList : public CVkListCtrl {
    Q_OBJECT
public:
    CVkColumnList(CVkDoc* document, CFormTemplate* form, QWidget* parent = nullptr);
    void Setup();
    void Refill();
    void SelectRow(int row);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnNew() override;
    void OnOpen() override;
    void OnModify() override;
    void OnDelete() override;

protected:
    bool OnCommand(int command) override;

private:
    void EditColumn(bool bNew);
    void OnItemChanged(int row);

    CVkDoc* m_pDocument;
    CFormTemplate* m_pTemplate;
    bool m_bRefreshing = false;
};

// What the header-block and head/tail-field pages share: the list of one kind of item of the
// sheet's copy (the member `items` of the template), 43406 taking the document's defaults,
// editing through the item's dialog, deleting one item, and the clipboard in groups of lines
// of the page's own format.
template <class Item>
class CVkTemplateItemList : public CVkListCtrl {
public:
    void Setup();
    virtual void Refill() = 0;

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return m_kind.format; }
    void CollectIcons(QList<int>& iconIds) override { iconIds << m_kind.icon; }
    void CopyToClipboard(bool cut) override;
    void OnNew() override { Edit(true); }
    void OnOpen() override { Edit(false); }
    void OnModify() override { Edit(false); }
    void OnDelete() override;
    void OnPaste() override;

protected:
    struct Kind {
        int control;
        int format;
        int icon;
        int linesPerItem;
        QList<Item> CFormTemplate::*items;
        void (CVkDoc::*defaults)(CFormTemplate&);
        QStringList headers;
        QList<int> widths;
    };
    CVkTemplateItemList(CVkDoc* document, CFormTemplate* form, Kind kind, QWidget* parent);

    bool OnCommand(int command) override;
    QList<Item>& Items() const { return m_pTemplate->*m_kind.items; }
    virtual bool CanDelete(const Item&) const { return true; }
    // The item as clipboard lines, each ending in LF.
    virtual QString ToClipboard(const Item& item) const = 0;
    // One pasted group of lines; false refuses the whole paste.
    virtual bool FromClipboard(const QStringList& lines, Item& item) const = 0;
    // The item's dialog on the copy (row: the item changed); true on OK.
    virtual bool RunDialog(bool bNew, int row) = 0;

    CVkDoc* m_pDocument;
    CFormTemplate* m_pTemplate;

private:
    void Edit(bool bNew);

    Kind m_kind;
};

// The header-block list of page 3 (1008); clipboard format 541: per block its text, then
// "col1,row1,col2,row2", each line ending in LF.
class CVkHeaderBlockList : public CVkTemplateItemList<CFormTopWord> {
    Q_OBJECT
public:
    CVkHeaderBlockList(CVkDoc* document, CFormTemplate* form, QWidget* parent = nullptr);
    void Refill() override;

protected:
    QString ToClipboard(const CFormTopWord& block) const override;
    bool FromClipboard(const QStringList& lines, CFormTopWord& block) const override;
    bool RunDialog(bool bNew, int row) override;
};

// The head/tail field list of page 4 (1009); clipboard format 542: per field seven lines
// (prompt, content, tail, row, position, overlay, system). System fields cannot be deleted.
class CVkHeadNoteList : public CVkTemplateItemList<CFormHeadNote> {
    Q_OBJECT
public:
    CVkHeadNoteList(CVkDoc* document, CFormTemplate* form, QWidget* parent = nullptr);
    void Refill() override;

protected:
    bool CanDelete(const CFormHeadNote& field) const override { return field.bIsSystem == 0; }
    QString ToClipboard(const CFormHeadNote& field) const override;
    bool FromClipboard(const QStringList& lines, CFormHeadNote& field) const override;
    bool RunDialog(bool bNew, int row) override;
};

// The property sheet "文档属性" of a grid document: general page (title, number of a user
// copy, header rows, per-page sums), columns, header blocks and head/tail fields, all on a
// private copy of the template. OK checks it and stores it in one transaction: template,
// print format and the document's settings rows move together or not at all.
class CVkPublicSheet : public CVkDlg {
    Q_OBJECT
public:
    CVkPublicSheet(CVkDoc* document, const QString& caption, QWidget* parent = nullptr);

    // 1 when the blocks are consistent, else 0 with the warning.
    int CheckHeaderBlocks(QString& message) const;
    bool ValidateInput() override;

    CFormTemplate& GetTemplate() { return m_template; }
    QTabWidget* GetTabs() const { return m_pTabs; }
    CVkColumnList* GetColumnList() const { return m_pColumns; }
    CVkHeaderBlockList* GetBlockList() const { return m_pBlocks; }
    CVkHeadNoteList* GetNoteList() const { return m_pNotes; }
    // Whether the last OK stored the template.
    bool WasStored() const { return m_bStored; }

    // The document command's runner: the sheet on the document. True when OK stored a changed
    // template; the document's entry then carries the number it was stored under.
    static bool Run(CVkDoc* document);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;

private:
    void OnGeneralPageActive();
    void Store(std::int32_t oldNumber);

    CVkDoc* m_pDocument;
    CFormTemplate m_template;
    QTabWidget* m_pTabs;
    CVkEdit* m_pTitle;
    QLabel* m_pFlag;
    QLineEdit* m_pNumber;
    CVkRangeEdit* m_pTopRows;
    QCheckBox* m_pPageSum;
    CVkColumnList* m_pColumns;
    CVkHeaderBlockList* m_pBlocks;
    CVkHeadNoteList* m_pNotes;
    bool m_bStored = false;
};
