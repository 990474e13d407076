#pragma once

#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"
#include "voucher/ZwCerDir.h"

#include <QStringList>

class CVkzwpzDoc;
class JetDb;
class QCheckBox;
class QComboBox;

// The clipboard format of the voucher list, and the commands it adds to the list's.
enum : int {
    CF_ZWCERDIR = 528,
    ID_CERDIR_BROWSE = 43707,
    ID_CERDIR_REFRESH = 43112,
    ID_CERDIR_REVIEW = 43701,
    ID_CERDIR_CANCEL_REVIEW = 43702,
};

// What the directory filters on: the parameter entries 0, 5, 6, 7 and the four check boxes.
struct CZwCerDirFilter {
    QString month;
    QString cls;
    QString preparer;
    QString reviewer;
    bool reviewable = false;   // 可复核
    bool cancellable = false;  // 可取消复核
    bool unreviewed = false;   // 未复核凭证
    bool reviewed = false;     // 已复核凭证
};

// The headers' condition (without "Where", "" for all) for the operator, the closed months
// given as two digits. Every value is quoted.
QString BuildVoucherDirectoryCondition(const CZwCerDirFilter& filter, const QString& operatorNo,
                                       const QString& closedMonth);

// The row text of a voucher: TT + "_" + CER.
inline QString VoucherRowText(const QString& tt, const QString& cer) { return tt + u'_' + cer; }

class CZwCerDirDlg;

// The vouchers of the directory (control 1000): the headers under the dialog's filter, with
// the directory's commands. Deleting, reviewing and pasting several vouchers run one voucher
// at a time; a refusal or an engine error on one is shown and the run goes on.
class CZwCerDirList : public CVkListCtrl {
    Q_OBJECT
public:
    CZwCerDirList(CZwCerDirDlg* dialog, JetDb& database, int mode);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return CF_ZWCERDIR; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnOpen() override;
    void OnDelete() override { DeleteSelected(); }
    void OnPaste() override;

    // Reloads the headers under the filter in month and number order.
    void Refill();
    // The chosen rows' texts from the last row to the first, concatenated.
    QString CollectSelection() const;
    // Chooses again the rows whose texts are the 7-character pieces of `choice`.
    void ChooseAgain(const QString& choice);
    // The vouchers that cannot be deleted are refused first; the question names the others.
    void DeleteSelected();
    // Why the voucher cannot be deleted by the operator ("" when it can): gone, its month
    // closed, reviewed, or another operator's.
    QString DeleteRefusal(const QString& tt, const QString& cer);
    // Reviews (or, with cancel, takes back the review of) the chosen vouchers.
    void ReviewSelected(bool cancel);
    // Copies one voucher of `source` into the open year file; false with the reason.
    bool PasteVoucher(JetDb& source, const QString& rowText, QString& reason, QString& storedText);

    CZwCerDirFilter m_filter;
    const CZwCerDirArray& Headers() const { return m_headers; }

protected:
    bool OnCommand(int command) override;

private:
    CZwCerDirDlg* m_pDialog;
    JetDb& m_database;
    int m_nMode;
    CZwCerDirArray m_headers;
};

// Dialog 878 "记账凭证": the voucher directory. The filters and the choice travel in the
// opener's parameter list (entries 0 to 10), stored back on OK and on Cancel. Mode 0 opens
// vouchers for the voucher window, mode 1 chooses them for the summary. OK needs a chosen
// row; "逐张浏览" ends as OK with the browse flag set.
class CZwCerDirDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 878, IDC_LIST = 1000, IDC_MONTH = 1001, IDC_CLASS = 1002, IDC_REVIEWABLE = 1003,
           IDC_CANCELLABLE = 1004, IDC_PREPARER = 1005, IDC_REVIEWER = 1006, IDC_REVIEWED = 1007,
           IDC_UNREVIEWED = 1008 };

    CZwCerDirDlg(QStringList& params, JetDb& database, int mode, QWidget* parent = nullptr);

    CZwCerDirList* GetList() const { return m_pList; }
    int GetMode() const { return m_nMode; }
    bool IsBrowse() const { return m_bBrowse; }
    // Runs the open command with the browse flag set.
    void OnBrowse();
    // Refills the controls from the filter (the 刷新 command).
    void FillControls();

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;
    void OnCancel() override;

private:
    void FillOperatorCombo(QComboBox* combo, const QString& code);
    void OnComboChanged(QComboBox* combo);
    void OnCheckClicked(QCheckBox* box);
    void StoreParameters();

    QStringList& m_params;
    JetDb& m_database;
    int m_nMode;
    bool m_bBrowse = false;
    CZwCerDirList* m_pList;
    QComboBox* m_pMonth;
    QComboBox* m_pClass;
    QComboBox* m_pPreparer;
    QComboBox* m_pReviewer;
    QCheckBox* m_pReviewable;
    QCheckBox* m_pCancellable;
    QCheckBox* m_pUnreviewed;
    QCheckBox* m_pReviewed;
};

// The voucher window's directory run: the dialog on the document's parameter list and year
// database. True on OK; `browse` tells whether the operator chose to page.
bool RunVoucherDirectory(CVkzwpzDoc* document, int mode, bool& browse);
