#pragma once

#include "singlebook/XmAccountMonth.h"

class CVkEdit;
class QCheckBox;

// Field codes of the entry-by-date columns beside the shared quantity, rate and amount codes.
enum XmDateColumn : int {
    XD_SUMMARY = 1,
    XD_CODE = 2,
    XD_NAME = 3,
    XD_SIDE = 4,
};

// The hidden cells behind a row of the entry-by-date window.
enum XmDateExtra : int {
    XD_EXTRA_NAME = 0,     // the account's full name
    XD_EXTRA_KIND = 1,     // its auxiliary kind "0", "1", "2"
    XD_EXTRA_QUANTITY = 2, // the quantity, kept while its column is gone
};

// The condition dialog of the entry-by-date window (881 "按日期录入数据"): year 1105, month
// 1197, day 1198, read-only box 1001, open 1199, cancel 2.
class CXmDateDlg : public CVkDlg {
    Q_OBJECT
public:
    CXmDateDlg(JetDb& db, const QStringList& params, QWidget* parent = nullptr);

    QString m_strYear;
    QString m_strMonth;
    QString m_strDay;
    bool m_bReadOnly = false;
    // "yyyymmdd" after a good check.
    QString m_strDate;

    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;
    // Enter moves from the year to the month and the day; from the day, the check box or a
    // button it opens the day (the dialog's OK is 1199, not 1, so the base would only move on).
    void OnEnterKey() override;

private:
    bool Refuse(const QString& message, QWidget* focus);

    JetDb& m_db;
    CVkEdit* m_year = nullptr;
    CVkEdit* m_month = nullptr;
    CVkEdit* m_day = nullptr;
    QCheckBox* m_readOnly = nullptr;
};

// The document of "按日期录入" (template 121): the logged-in operator's records of one day
// over every account. Parameters: year, month, day (two digits each), read-only flag. The
// quantity and rate columns exist exactly while some row's account keeps a quantity or a
// foreign currency (m_nAuxFlag).
class CVkxmDoc2 : public CXmEntryDoc {
public:
    CVkxmDoc2();

    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    void OnNewFrame() override;
    void OnOpenFrame() override;
    bool SaveData(bool bSaveAs) override;
    // Collects the rows (their lines go to the output box); modified when a row is wrong, or
    // when what was collected differs from the stored day.
    bool IsDataModified(QString& prompt) override;
    int CollectEntries(CXmBookEntryArray& entries) override;

    // The operator's records of the day into the rows (one empty row when there are none).
    void LoadDay();
    // Shows another day ("" keeps the date), switching the auxiliary columns as its rows need.
    bool ChangeDate(const QString& date);
    // True when some row's account keeps a quantity or a foreign currency.
    bool RowsNeedAuxColumns() const;
    // Every row as an entry, nothing dropped, with the row's full name, kind and code-cell state.
    void CollectAllRows(CXmBookEntryArray& entries, QStringList& names, QStringList& kinds, QString& states) const;
    // The rows again from CollectAllRows' output, under the current columns.
    void RefillGrid(const CXmBookEntryArray& entries, const QStringList& names, const QStringList& kinds,
                    const QString& states);
    // Looks an account up: the number of accounts of the code and below it, its full name,
    // the level names and (when exactly one) its auxiliary kind.
    int LookUpAccount(const QString& code, QString& fullName, QStringList& levelNames, QString& kind) const;
    QString Extra(int row, int which) const;
    void SetExtra(int row, int which, const QString& text);

    QString m_strDate;         // "yyyymmdd"
    QString m_strDisplayDate;  // "yyyy 年 mm 月 dd 日"
    int m_nAuxFlag = 0;
    bool m_bSaveTried = false;

protected:
    // The date dialog: year, month, day and the read-only box.
    bool AskForPeriod(JetDb& db, QStringList& params) override;

private:
    // One row from an entry; name and kind as given (null: looked up), the code cell's state.
    void AppendEntryRow(const CXmBookEntry& entry, const QString* name, const QString* kind, QChar codeState);
};

// The grid view of "按日期录入": the account picker (F2, 43507, Enter on a code that is not
// one lowest-level account), the account shown in the output box, amounts following quantity
// and rate, rates filled from the currency table, the auxiliary columns switched when a code
// cell is left, and moving from day to day (43012, 43013).
class CVkxmView2 : public CXmEntryView {
public:
    explicit CVkxmView2(CVkxmDoc2* document, QWidget* parent = nullptr);
    CVkxmDoc2* GetDateDoc() const;

    void OnInitGrid() override;
    bool CanEditCell(int row, int column, const QString& area) override;
    void OnCellEdited(const QString& text, int row, int column, const QString& area) override;
    void OnCellChanged(int row, int column, const QString& area) override;
    void OnLeaveCell(int row, int column, const QString& area) override;
    COLORREF GetFieldColor(int column, int row, const QString& area) override;
    int DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area) override;
    // The side codes as words, and the code cells as the full name while the name column is
    // hidden: what the grid draws, which Find searches.
    QString ShownCellText(int row, int column) override;
    void FillNoteWords(CFormHeadNote& note) override;
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsContextCommandEnabled(int id) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    int OnEnterKey() override;

    void OnAccountCodeEdited(int row, int column);
    // The account of the code in the output box: its levels, or that it does not exist.
    void ShowAccountInfo(const QString& code);
    void SwitchAuxColumns();
    // F2 and the menu; `byEnter`: the picker Enter opened by itself, whose typed keys go back
    // to the code cell instead of choosing an account.
    void OnPickAccount(bool byEnter = false);
    // One day back or on inside the accounting year, after the save question.
    void MoveDay(bool next);
    void FillExchangeRate(int row, int column);
    void OnOpenBook();

private:
    void RefreshLayout();
};

enum : int {
    ID_XM_PICK_ACCOUNT = 43507,
    ID_XM_PREVIOUS_DAY = 43012,
    ID_XM_NEXT_DAY = 43013,
};

// Registers the document and view of the entry-by-date window.
void RegisterDateEntryClasses();
