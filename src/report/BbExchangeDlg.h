#pragma once

#include "report/BbInfo7.h"
#include "report/BbTree.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class CBbExchangeDlg;
class CVkEdit;
class JetDb;
class QLineEdit;

// The list of dialog 794 (control 1095): one row per table to export or to load, with the
// columns 上报表号 (the key the receiver stores the table under, edited in place), 原表号 (the
// key in the sending year file or in the data file) and 原表名. In load mode a row shows
// icon 625 when it can be loaded, else 700.
class CBbExchangeList : public CVkListCtrl {
    Q_OBJECT
public:
    enum Column { ReportingNumber = 0, SourceKey = 1, SourceName = 2 };

    // What a load writes: the source key of each target ("" for a level the load makes),
    // the targets in the order they are written (reports before sub-tables), the catalogue
    // entries the load-mode tree shows (the existing ones above some target, then the
    // targets), and one line per row left out, naming it and why.
    struct LoadPlan {
        QStringList sources;
        QList<CBbInfo7> targets;
        QList<CBbInfo7> shown;
        QStringList left;
    };

    explicit CBbExchangeList(int mode, QWidget* parent = nullptr);

    // The open year file; columns, icons and the menu are set up here.
    void Setup(JetDb* year);
    int GetMode() const { return m_nMode; }

    // Adds the report (empty sub-table number) or sub-table of the year file once; false
    // when its catalogue entry (or its report's) is missing or the row is there already.
    bool AddReport(std::int32_t number, const QString& subNumber);
    // One row per catalogue entry of the data file's database.
    void FillFromFile(JetDb& file);
    // Whether a row of those keys can be loaded into the year file: a sub-table needs its
    // report there or loaded by a row of the list.
    bool CheckRow(const QString& sourceKey, const QString& targetKey) const;
    // A new target sub-table is named after the unit, or after its 原表名 when the unit is empty.
    void BuildLoadPlan(const QString& unitName, LoadPlan& plan) const;

    // Takes the text as the row's 上报表号 (trimmed); a key that is not valid shows
    // "上报表号中有非法字符！" and leaves the row as it was.
    bool SetReportingNumber(int row, const QString& text);
    // Starts the in-place edit of the first selected row's 上报表号.
    void EditReportingNumber();
    // The row whose text in that column is the key; -1.
    int FindRow(int column, const QString& key) const;
    // The icon a row shows now (625 or 700), for load mode.
    int RowIcon(int row) const;

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnModify() override;
    void OnDelete() override;

signals:
    // A row was selected by the operator, with the key the tree shows it under.
    void rowSelected(const QString& key);
    // The rows changed in a way the load-mode tree shows.
    void rowsChanged();

protected:
    bool OnKeyPress(QKeyEvent* event) override;
    void OnDoubleClick() override;

private:
    void PlaceRow(int row, const QStringList& texts, int image);
    void AppendRow(const QString& reportingNumber, const QString& key, const QString& name);
    // Load mode: every row's icon, after any row changed (a report row decides its
    // sub-tables' icons).
    void UpdateIcons();
    // The report numbers a load leaves in the year file: those it holds and those a row
    // loads as a whole report.
    QSet<std::int32_t> ReportsAfterLoad() const;
    // Why a row of those keys cannot be loaded; "" when it can.
    static QString RowProblem(const QString& sourceKey, const QString& targetKey, const QSet<std::int32_t>& reports);

    int m_nMode = 0;
    JetDb* m_pYear = nullptr;
};

// The catalogue tree of dialog 794 (control 1094): in export mode the year file's catalogue,
// whose 此表导出 adds the selected table to the list; in load mode the entries a load would
// write, under "我的报表", in the plan's order.
class CBbExChangeTree : public CVkbbTree {
    Q_OBJECT
public:
    CBbExChangeTree(CBbExchangeDlg& dialog, int mode, QWidget* parent = nullptr);

    void Fill() override;
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void OnOpen() override;
    void OnModify() override;
    void OnNew() override {}
    void OnDelete() override {}
    void OnPaste() override {}
    void OnCopy() override {}
    void OnCut() override {}

    // Selects the item of the key (report number, "\" and the sub-table levels).
    void SelectKey(const QString& key);
    // The key of the selected item; "" for the root or nothing.
    QString SelectedKey();

protected:
    bool OnCommand(int command) override;

private:
    CBbExchangeDlg& m_dialog;
    int m_nMode = 0;
};

// Dialog 794: export mode (0) sends reports and sub-tables of the year file to a report data
// file, load mode (1) loads the tables of such a file into the year file. OK never closes;
// the operator leaves with 关闭. The temporary database lives in the user's temporary folder
// and is removed however the dialog ends.
class CBbExchangeDlg : public CVkDlg {
public:
    CBbExchangeDlg(int mode, JetDb& year, QWidget* parent = nullptr);
    ~CBbExchangeDlg() override;

    int GetMode() const { return m_nMode; }
    JetDb& GetYearDatabase() const { return m_year; }
    CBbExchangeList* GetList() const { return m_pList; }
    CBbExChangeTree* GetTree() const { return m_pTree; }
    QString GetPath() const;
    void SetPath(const QString& path);
    QString GetUnitName() const;
    void SetUnitName(const QString& name);
    // Whether a data file has been opened (load mode).
    bool IsFileOpen() const;

    // The file button: the settings' last path or the default one proposed, the choice taken
    // (and in load mode opened) and remembered.
    void OnChooseFile();
    // The file chosen or typed: in 载入报表 it is read and its reports listed; remembered.
    void TakeFile(const QString& path);
    // Load mode: the file restored into a new temporary database; a file that cannot be
    // restored leaves the list and the database opened before as they were.
    bool OpenFile(const QString& path);
    bool Export();
    bool Load();
    void BuildLoadPlan(CBbExchangeList::LoadPlan& plan) const;

    // Cs 9010 of the personal settings database: CsN 0 export path, 1 load path, 2 unit.
    static QString ReadSetting(int csn);
    static void WriteSetting(int csn, const QString& name, const QString& value);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;

private:
    struct TempDatabase;
    // A new temporary database with the tables of a new year file; null after its message.
    std::unique_ptr<TempDatabase> CreateTemp();
    // Closes and deletes it; false after "删除临时数据库“%s”失败！" (shown when asked).
    bool DeleteTemp(std::unique_ptr<TempDatabase>& temp, bool report);
    bool CopyReportsToTemp(JetDb& temp);
    QString DefaultPath() const;

    int m_nMode;
    JetDb& m_year;
    std::unique_ptr<TempDatabase> m_pTemp;
    QLineEdit* m_pPath = nullptr;
    CVkEdit* m_pUnit = nullptr;
    CBbExChangeTree* m_pTree = nullptr;
    CBbExchangeList* m_pList = nullptr;
    bool m_bSyncing = false;
};
