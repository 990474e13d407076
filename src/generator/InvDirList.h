#pragma once

#include "docview/VkDocEntry.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QStringList>

#include <functional>
#include <utility>

class JetDb;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Commands the document and settlement directories add to the list menu.
namespace InvDirCmd {
constexpr int ChangeReceipt = 44221;
constexpr int Received = 44223;
constexpr int NotReceived = 44224;
constexpr int WithVoucher = 44226;
constexpr int WithoutVoucher = 44228;
constexpr int SameVoucher = 44233;
}  // namespace InvDirCmd

// What the document and settlement directories' lists share: the source database, the
// entry (its name "ZW" picks, its icon marks every row), the month and partner filters, the
// voucher switch pair and the same-voucher view, which lasts one refresh.
class CInvDirList : public CVkListCtrl {
    Q_OBJECT
public:
    CInvDirList(JetDb& database, const VkDocEntry& entry, int type, CVkDlg* dialog, QWidget* parent = nullptr);

    virtual void Refresh() = 0;
    // Selects and shows the row of that number (exact); -1 when none.
    int SelectNumber(const QString& number);
    bool IsPicking() const { return m_bPicking; }
    // The column of the voucher reference, -1 when the list shows none.
    int GetVoucherColumn() const { return m_nVoucherColumn; }
    // The SQL condition the last refresh read with (after the type).
    QString GetCondition() const { return m_strCondition; }

    int GetClipboardFormat() override { return 512; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << m_entry.nIconId; }
    // Opening a row is the dialog's OK.
    void OnOpen() override;
    void OnNew() override {}
    void OnModify() override {}
    void OnPaste() override {}
    void OnSameVoucher();

    int m_nMonth = 0;
    QString m_strMonth, m_strPartner;
    bool m_bWithVoucher = false, m_bWithoutVoucher = false;

protected:
    bool OnCommand(int command) override;
    // The condition of the voucher of the row's number; empty when it is not found.
    virtual QString SameVoucherCondition(const QString& number) = 0;
    // " And column='value'" (quoted) when the value is not empty.
    static void AddFilter(QString& condition, const QString& column, const QString& value);
    // The start of a delete: true when the command is allowed and the operator confirms.
    bool AskDelete(const QString& question);
    // What a run over the selected rows did: how many rows were done, the log note ("删除："
    // and the numbers), the refusal text, the last number done, the lines naming the engine
    // errors ("\n" number "：" what failed, also at the end of the refusal text) and whether the
    // operator stopped the run at a busy file.
    struct SelectionRun {
        int selected = 0;
        int done = 0;
        QString note;
        QString refused;
        QString last;
        QString failures;
        bool stopped = false;
    };
    // Runs an action on the number of each selected row, in row order. The action answers
    // whether it did the row; an engine error must leave the row as it was: a busy file shows
    // the busy message, whose 重试 runs the row again and whose 取消 ends the run; any other
    // error refuses the row and is named. Refused numbers join the refusal text under its
    // heading, seven a line.
    SelectionRun RunOverSelection(const QString& heading, const std::function<bool(const QString&)>& action);
    // Switches one of a pair: on, it puts the other off; then refreshes.
    void Toggle(bool& on, bool& other);
    // A menu item placed before `before`; checkable items are the switches.
    void InsertMenuItem(QMenu* popup, QAction* before, const QString& text, int command, bool checkable);
    void Tick(int command, bool on);
    QAction* FindMenuAction(QMenu* popup, int command) const;

    JetDb& m_database;
    VkDocEntry m_entry;
    int m_nType;
    bool m_bPicking;
    CVkDlg* m_pDialog;
    int m_nVoucherColumn = -1;
    QString m_strExtra;  // the same-voucher condition, for one refresh
    QString m_strCondition;
};

// What the two directory dialogs share: the filter list they start from and give back, the
// month combo (1007), the partner display (1008) with its browse button, the operator combos
// and OK in both roles. Picking: GetPicked holds the numbers of the selected rows without
// voucher and OK needs one. Browsing: OK needs exactly one selected row whose record exists.
class CInvDirDlg : public CVkDlg {
    Q_OBJECT
public:
    CInvDirDlg(std::uint32_t templateId, int type, QStringList& filters, int filterCount, JetDb& database,
               QWidget* parent = nullptr);

    QString GetPicked() const { return m_strPicked; }
    QString GetPartnerDisplay() const { return m_strPartnerDisplay; }
    bool ValidateInput() override;
    void OnBrowsePartner();
    void OnCloseUpMonth();

protected:
    // Reads the record of the number as the current one; false when it does not exist.
    virtual bool ReadCurrent(const QString& number) = 0;
    // Writes the filters back into the filter list (items 1 on).
    virtual void StoreFilters() = 0;
    // Takes the start filters shared by both: the month (item 1) and the partner (item
    // partnerItem, cleared when Frd has no such partner of the type).
    void TakeFilters(CInvDirList* list, int partnerItem);
    // Makes the month combo, the partner display and the browse button of that id.
    void MakeFilterControls(int browseId);
    // Lays the dialog out: month, the operator combos with their labels, the partner label,
    // display and button in one row, the list below, OK and Cancel at the bottom.
    void LayOut(const QList<std::pair<QString, QComboBox*>>& operators, QLabel* partnerLabel, const QString& okText,
                const QString& cancelText);
    // Fills the month combo and shows the partner.
    void InitFilterControls();
    void OnCloseUpOperator(QComboBox* combo, QString& code);
    bool OnCommand(int id) override;

    int m_nType;
    QStringList& m_filters;
    JetDb& m_database;
    CInvDirList* m_pDirList = nullptr;
    int m_nBrowseId = 0;
    QString m_strPartnerDisplay;
    QString m_strPicked;
    QComboBox* m_pMonth = nullptr;
    QLineEdit* m_pPartner = nullptr;
    QPushButton* m_pBrowse = nullptr;
};

// "1" for the first switch of a pair, "2" for the second, "0" for none.
QString SwitchPairText(bool first, bool second);
