/*
 * Lists vouchers under a filter and runs delete, review, cancel-review and paste on the chosen
 * ones. The dialog reads the opener's parameter list into the list control's filter; combos and
 * check boxes change that filter and reload the list from the year database. A row's first column,
 * such as "03_1001", is the voucher's key: commands cut it back into month and number and hand
 * these to the store. The filter must be set before the first fill, and earlier choices can be
 * selected again only after it. OK and Cancel write filter and choice back to the same parameter
 * list.
 */
#include "voucher/ZwCerDirDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkOpr.h"
#include "admin/VkYearFile.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetQuote.h"
#include "ui/ListClipboard.h"
#include "ui/VkProgressDlg.h"
#include "ui/VkWaitBox.h"
#include "voucher/MenuCommand.h"
#include "voucher/VoucherStore.h"
#include "voucher/ZwCerCls.h"
#include "voucher/ZwCerDoc.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

bool Right(const char* function)
{
    return HasFunctionRight(1, QString::fromLatin1(function));
}

// QMenu::removeAction only detaches the action and does not destroy it, so the action is deleted
// here as well. A command that is not in the menu is passed over.
void RemoveAction(QMenu* popup, int command)
{
    if (QAction* action = FindMenuCommand(popup, command)) {
        popup->removeAction(action);
        delete action;
    }
}

// The name of a voucher in the directory's messages.
QString VoucherName(const QString& tt, const QString& cer)
{
    return tt + QStringLiteral("月份 ") + cer + QStringLiteral("号凭证");
}

// A progress window for runs over more than three vouchers.
std::unique_ptr<CVkProgressDlg> ProgressFor(int steps, QWidget* parent)
{
    // Three steps give a null pointer and four give a window, so callers must test the pointer
    // before stepping or hiding it.
    if (steps <= 3)
        return nullptr;
    auto progress = std::make_unique<CVkProgressDlg>(parent);
    progress->Create(steps, parent);
    progress->Show();
    return progress;
}

} // namespace

// Builds the condition by appending one " And ..." term per set filter; terms therefore combine,
// and contradictory ones simply match nothing. The operator number matters only to the reviewable
// and cancellable terms, the closed month only to the latter.
QString BuildVoucherDirectoryCondition(const CZwCerDirFilter& filter, const QString& operatorNo,
                                       const QString& closedMonth)
{
    QString clause;
    if (!filter.month.isEmpty())
        clause += QStringLiteral(" And TT=") + JetQuote(filter.month);
    // The Jet wildcard * turns the class into a prefix test: class "1" finds numbers such as 1001
    // and 1002.
    if (!filter.cls.isEmpty())
        clause += QStringLiteral(" And CER Like ") + JetQuote(filter.cls + u'*');
    if (!filter.preparer.isEmpty())
        clause += QStringLiteral(" And OPP=") + JetQuote(filter.preparer);
    if (!filter.reviewer.isEmpty())
        clause += QStringLiteral(" And OPN=") + JetQuote(filter.reviewer);
    // Reviewable means prepared by somebody else and carrying no reviewer yet. The parentheses
    // keep the Or from swallowing the terms joined by And around it.
    if (filter.reviewable)
        clause += QStringLiteral(" And OPP<>") + JetQuote(operatorNo) + QStringLiteral(" And (OPN='' Or OPN=NULL)");
    // The months are compared as text, which gives calendar order only because both sides are two
    // digits: "10" is above "09", whereas "9" would be above "10".
    if (filter.cancellable)
        clause += QStringLiteral(" And OPN=") + JetQuote(operatorNo) + QStringLiteral(" And TT>") + JetQuote(closedMonth);
    if (filter.unreviewed)
        clause += QStringLiteral(" And (OPN='' Or OPN=NULL)");
    // The layer reads "<>NULL" as "Is Not Null", so this lists the reviewed vouchers.
    if (filter.reviewed)
        clause += QStringLiteral(" And OPN<>'' And OPN<>NULL");
    // Drops the leading " And ", which is five characters long, so a month filter alone yields a
    // condition starting with "TT=". With no filter set the clause is empty and mid(5) returns an
    // empty string, which the loader takes as no restriction.
    return clause.mid(5);
}

// ---------------------------------------------------------------- CZwCerDirList

CZwCerDirList::CZwCerDirList(CZwCerDirDlg* dialog, JetDb& database, int mode)
    : CVkListCtrl(dialog), m_pDialog(dialog), m_database(database), m_nMode(mode)
{
}

QString CZwCerDirList::GetDatabasePath()
{
    return m_database.GetName();
}

void CZwCerDirList::CollectIcons(QList<int>& iconIds)
{
    iconIds << (m_nMode == 1 ? 637 : 636);
}

// Adapts the inherited menu: commands that make no sense for whole vouchers go, and the
// directory's own are inserted before an existing entry. An entry whose anchor is not in the menu
// is not added.
void CZwCerDirList::OnPrepareContextMenu(QMenu* popup)
{
    RemoveAction(popup, VkCmd::New);
    RemoveAction(popup, VkCmd::Modify);
    RemoveAction(popup, VkCmd::Cut);
    if (QAction* del = FindMenuCommand(popup, VkCmd::Delete))
        popup->insertAction(del, MakeMenuAction(QStringLiteral("逐张浏览"), ID_CERDIR_BROWSE));
    if (QAction* copy = FindMenuCommand(popup, VkCmd::Copy)) {
        popup->insertAction(copy, MakeMenuAction(QStringLiteral("复核登账"), ID_CERDIR_REVIEW));
        popup->insertAction(copy, MakeMenuAction(QStringLiteral("取消复核"), ID_CERDIR_CANCEL_REVIEW));
        popup->insertSeparator(copy);
    }
    if (QAction* all = FindMenuCommand(popup, VkCmd::SelectAll))
        popup->insertAction(all, MakeMenuAction(QStringLiteral("刷新"), ID_CERDIR_REFRESH));
}

// Ties commands to the mode, the selection and the operator's function rights. Browsing needs at
// least two chosen rows, and deleting and browsing exist only in mode 0, while reviewing and
// taking a review back are open in both modes. A command not named here is allowed.
bool CZwCerDirList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::New:
    case VkCmd::Modify: return false;
    case VkCmd::Open: return m_nMode == 1 ? Right("15") : (Right("14") || Right("16"));
    case ID_CERDIR_BROWSE: return m_nMode == 0 && GetSelectedCount() >= 2 && Right("14");
    case VkCmd::Delete: return m_nMode == 0 && GetSelectedCount() > 0 && Right("16");
    case ID_CERDIR_REVIEW: return GetSelectedCount() > 0 && Right("17");
    case ID_CERDIR_CANCEL_REVIEW: return GetSelectedCount() > 0 && Right("18");
    case VkCmd::Paste: return Right("16");
    default: return true;
    }
}

bool CZwCerDirList::OnCommand(int command)
{
    switch (command) {
    case ID_CERDIR_BROWSE: m_pDialog->OnBrowse(); return true;
    // Refresh goes through FillControls rather than Refill alone, so the class and operator combos
    // are read again along with the rows.
    case ID_CERDIR_REFRESH: m_pDialog->FillControls(); return true;
    case ID_CERDIR_REVIEW: ReviewSelected(false); return true;
    case ID_CERDIR_CANCEL_REVIEW: ReviewSelected(true); return true;
    default: return CVkListCtrl::OnCommand(command);
    }
}

// Opening a row is the dialog's OK, so it passes through the same validation and parameter storing
// as the button.
void CZwCerDirList::OnOpen()
{
    m_pDialog->SendCommand(IDOK);
}

void CZwCerDirList::Refill()
{
    DeleteAllItems();
    // LoadVoucherHeaders appends to the array, so without this clear a second fill would show the
    // earlier vouchers twice.
    m_headers.clear();
    const QString condition =
        BuildVoucherDirectoryCondition(m_filter, CurrentOperatorNo(), ClosedMonthCode(m_database));
    LoadVoucherHeaders(condition, m_headers, m_database);
    for (const CZwCerDir& h : std::as_const(m_headers)) {
        // Turns a stored date such as 20240315 into 2024.03.15 for display; nothing reads the date
        // back from the row.
        const QString date = h.T.left(4) + u'.' + h.T.mid(4, 2) + u'.' + h.T.mid(6, 2);
        AddRow({VoucherRowText(h.TT, h.CER), date, h.OPP, h.OPN, QString::number(h.PN), h.bz}, 0);
    }
}

// The pieces are joined without a separator. ChooseAgain can split them only because a row text is
// seven characters: two for the month, the underscore and four for the number.
QString CZwCerDirList::CollectSelection() const
{
    QString choice;
    for (int row = GetItemCount() - 1; row >= 0; --row)
        if (IsItemSelected(row))
            choice += GetItemText(row, 0);
    return choice;
}

void CZwCerDirList::ChooseAgain(const QString& choice)
{
    QStringList texts;
    // Only full pieces are taken: 14 characters give the pieces at 0 and 7, and a shorter
    // remainder at the end is ignored, as is an empty choice.
    for (int at = 0; at + 7 <= choice.size(); at += 7)
        texts << choice.mid(at, 7);
    SelectItemsByText(texts);
}

// Reads the header afresh from the database instead of using m_headers, because the voucher may
// have changed since the list was filled. The first rule that applies supplies the reason, and
// existence comes first since the later rules need the header. Engine errors are not caught here;
// the caller has to handle them.
QString CZwCerDirList::DeleteRefusal(const QString& tt, const QString& cer)
{
    const QString op = CurrentOperatorNo();
    CVkYearFile* year = GetAppServices() ? GetAppServices()->GetYearFilePtr() : nullptr;
    const QString opName = year ? year->GetOperatorName() : QString();
    const QString name = VoucherName(tt, cer);
    CZwCerDir header;
    if (!CZwCerDir::Load(tt, cer, header, m_database))
        return name + QStringLiteral("不存在！");
    if (IsMonthClosed(tt, m_database))
        return name + QStringLiteral("已被月结，不能删除！");
    if (!header.OPN.isEmpty())
        return name + QStringLiteral("已被复核登账，不能删除！\n\t若真的要删除，请先取消复核。");
    if (header.OPP != op)
        return name + QStringLiteral("不能被") + op + u'(' + opName + QStringLiteral(")操作员删除！");
    return QString();
}

// Works in two passes: the first sorts the chosen rows into refused and deletable, and the second
// deletes after the question. Row indexes are kept between the passes, so the list must not be
// refilled before the second one ends.
void CZwCerDirList::DeleteSelected()
{
    const QList<int> chosen = GetSelectedItems();
    if (!IsCommandEnabled(VkCmd::Delete) || chosen.isEmpty())
        return;
    // The vouchers that cannot be deleted are refused before the question, which asks only
    // about those it would delete and names them.
    QList<int> rows;
    QStringList named;
    QList<std::pair<QString, unsigned>> refused;  // the message and its kind
    const bool checked = RunRetryingBusyFile([&] {
        // The whole check runs again after a retry, so the three lists start empty on each run;
        // otherwise a voucher sorted before the busy file was met would be listed, and later
        // deleted, twice.
        rows.clear();
        refused.clear();
        named.clear();
        for (int row : chosen) {
            const QString text = GetItemText(row, 0);
            // A row text "03_1001" splits into month "03" by left(2) and number "1001" by mid(3),
            // which skips the underscore.
            try {
                if (const QString refusal = DeleteRefusal(text.left(2), text.mid(3)); !refusal.isEmpty()) {
                    refused.append({refusal, MB_KIND_REFUSED});
                    continue;
                }
            } catch (const JetError& error) {
                // A busy file has to leave this handler to reach the retry question. Other engine
                // errors are recorded against this voucher alone and the check goes on with the
                // next one.
                PassOnBusyFile(error);
                refused.append({VoucherName(text.left(2), text.mid(3)) + QStringLiteral("无法被删除！\n") + DatabaseErrorText(error),
                                MB_KIND_FAILED});
                continue;
            }
            rows << row;
            named << text;
        }
    }, this);
    // Cancelling at the busy-file question during the check ends the command before anything was
    // deleted.
    if (!checked)
        return;
    for (const auto& [refusal, kind] : std::as_const(refused))
        VkMessageBox(refusal, kind, QString(), this);
    if (rows.isEmpty())
        return;
    const QString listed = ListedForMessage(named, QStringLiteral("张"));
    if (VkMessageBox(QStringLiteral("真的要删除这 %1 张凭证吗？\n").arg(rows.size()) + listed, MB_YESNO | MB_ICONQUESTION,
                     QString(), this)
        != IDYES)
        return;
    QString note = QStringLiteral("删除凭证：");
    int deleted = 0;
    for (int row : rows) {
        const QString text = GetItemText(row, 0);
        const QString tt = text.left(2);
        const QString cer = text.mid(3);
        const QString name = VoucherName(tt, cer);
        QString refusal;
        unsigned kind = MB_KIND_REFUSED;
        // A busy file: 重试 deletes this voucher again, 取消 ends the deletion here. The rules
        // are asked again: another operator may have reviewed it since the question.
        const bool ran = RunRetryingBusyFile([&] {
            try {
                // Assigned on each attempt, so a refusal left by an earlier attempt does not
                // survive a retry that succeeds.
                refusal = DeleteRefusal(tt, cer);
                kind = MB_KIND_REFUSED;
                if (!refusal.isEmpty())
                    return;
                // The store clears the generator's references in the voucher's own commit.
                if (!CZwCerDir::Delete(tt, cer, m_database, true)) {
                    refusal = name + QStringLiteral("无法被删除！");
                    kind = MB_KIND_FAILED;
                } else {
                    // Counted and noted only after the store reports success, so a retried voucher
                    // enters the log once.
                    ++deleted;
                    note += VoucherRowText(tt, cer) + u' ';
                }
            } catch (const JetError& error) {
                PassOnBusyFile(error);
                refusal = name + QStringLiteral("无法被删除！\n凭证和相关数据文件都没有改动：") + DatabaseErrorText(error);
                kind = MB_KIND_FAILED;
            }
        }, this);
        // Leaves the loop but not the method: vouchers deleted before the cancel still have to be
        // refreshed and logged below.
        if (!ran)
            break;
        if (!refusal.isEmpty())
            VkMessageBox(refusal, kind, QString(), this);
    }
    // The refill waits until the loop is over because the loop addresses vouchers by row index;
    // refilling after a single deletion would shift the rows still to come.
    if (deleted > 0) {
        Refill();
        CVkLogDb(1, 5, note);
    }
}

// Runs both directions through one loop, with the store deciding about each voucher and supplying
// the message on refusal. A refused voucher does not stop the others; only cancelling at a busy
// file does.
void CZwCerDirList::ReviewSelected(bool cancel)
{
    const QList<int> rows = GetSelectedItems();
    if (!IsCommandEnabled(cancel ? ID_CERDIR_CANCEL_REVIEW : ID_CERDIR_REVIEW) || rows.isEmpty())
        return;
    CVkWaitBox wait;
    std::unique_ptr<CVkProgressDlg> progress = ProgressFor(int(rows.size()), this);
    QString note = cancel ? QStringLiteral("取消复核：") : QStringLiteral("复核：");
    QStringList chosen;
    int changed = 0;
    for (int row : rows) {
        const QString text = GetItemText(row, 0);
        // Noted before the attempt, so refused vouchers are selected again after the refill too,
        // not just the changed ones.
        chosen << text;
        const QString tt = text.left(2);
        const QString cer = text.mid(3);
        QString message;
        bool done = false;
        // A busy file: 重试 reviews this voucher again, 取消 ends the run here.
        const bool ran = RunRetryingBusyFile([&] {
            try {
                done = cancel ? CZwCerDir::CancelReview(message, tt, cer, m_database)
                              : CZwCerDir::Review(message, tt, cer, m_database);
            } catch (const JetError& error) {
                PassOnBusyFile(error);
                message = QStringLiteral("凭证：") + text + QStringLiteral("\n\t") + DatabaseErrorText(error);
            }
        }, this);
        if (!ran)
            break;
        if (done) {
            ++changed;
            note += VoucherRowText(tt, cer) + u' ';
        } else {
            VkMessageBox(message, MB_KIND_REFUSED, QString(), this);
        }
        if (progress)
            progress->StepIt();
    }
    if (progress)
        progress->Hide();
    // Without a change the list is not reloaded, and the operator's selection stays as it is.
    if (changed > 0) {
        Refill();
        SelectItemsByText(chosen);
        CVkLogDb(1, 5, note);
    }
    // The run ends with its count, also when it changed nothing.
    const QString done = cancel ? QStringLiteral("已取消复核%1张凭证").arg(changed)
                                : QStringLiteral("已复核登账%1张凭证").arg(changed);
    // Counts vouchers never attempted as well as refused ones. With five chosen, two reviewed and
    // the run cancelled at the third, three are left and the message reports a success with
    // exceptions.
    const int left = int(rows.size()) - changed;
    // Vouchers left as they were make the run a success with exceptions, or a failure when
    // none changed: never told as a plain success.
    const unsigned kind = left == 0 ? MB_KIND_DONE : changed > 0 ? MB_KIND_DONE_EXCEPT : MB_KIND_FAILED;
    VkMessageBox(left > 0 ? done + QStringLiteral("，%1张未能%2。").arg(left).arg(cancel ? QStringLiteral("取消") : QStringLiteral("复核"))
                          : done + QStringLiteral("。"),
                 kind, QString(), this);
}

// Copies vouchers from another ledger's file, named by the clipboard, one at a time. A voucher
// that cannot be taken is collected with its reason, and the reasons are shown together at the end
// instead of interrupting the run.
void CZwCerDirList::OnPaste()
{
    if (!IsCommandEnabled(VkCmd::Paste))
        return;
    QStringList rows;
    bool cut = false;
    if (ReadClipboard(rows, cut) == 0)
        return;
    const QString sourcePath = GetClipboardSourcePath();
    // Pasting into the ledger the vouchers came from is refused before any source file is opened.
    if (SameDatabasePath(sourcePath, GetDatabasePath())) {
        VkMessageBox(QStringLiteral("不能在本账中粘贴凭证！"), MB_OK, QString(), this);
        return;
    }
    // Holds the source file if the helper had to open one, so `source` must not be used once
    // `opened` is reset.
    std::unique_ptr<JetDb> opened;
    JetDb* source = OpenListPasteSource(sourcePath, opened, this);
    if (!source)
        return;
    auto progress = std::make_unique<CVkProgressDlg>(this);
    progress->Create(int(rows.size()), this);
    progress->Show();
    QStringList pasted;
    QStringList skipped;
    // Runs from the last clipboard row to the first; skipped vouchers are put at the front of
    // their list so that the message shows them in clipboard order.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        QString reason;
        QString stored;
        bool done = false;
        // A busy file: 重试 pastes this voucher again, 取消 ends the paste here.
        if (!RunRetryingBusyFile([&] { done = PasteVoucher(*source, rows[i], reason, stored); }, this))
            break;
        if (done)
            pasted << stored;
        else
            skipped.prepend(QStringLiteral("凭证：") + rows[i] + QStringLiteral("  ") + reason);
        progress->StepIt();
    }
    progress->Hide();
    opened.reset();
    Refill();
    ClearSelection();
    // Selects by the stored texts, not the clipboard's, since a voucher may have landed in a
    // different month than in its source.
    SelectItemsByText(pasted);
    if (!skipped.isEmpty())
        VkMessageBox(QStringLiteral("下列凭证没有粘贴：\n") + skipped.join(u'\n'), MB_OK | MB_ICONWARNING, QString(),
                     this);
}

// Checks whatever can be refused with a precise reason first, then writes header and lines in one
// transaction. Busy-file errors pass on to the caller's retry; other engine errors become the
// reason.
bool CZwCerDirList::PasteVoucher(JetDb& source, const QString& rowText, QString& reason, QString& storedText)
{
    const QString tt = rowText.left(2);
    const QString cer = rowText.mid(3);
    try {
        CZwCerDir header;
        if (!CZwCerDir::Load(tt, cer, header, source)) {
            reason = QStringLiteral("源数据文件中没有这张凭证。");
            return false;
        }
        CZwP0Array lines;
        CZwP0Array::LoadVoucher(tt, cer, lines, source);
        if (CheckDateString(header.T) != 0) {
            reason = QStringLiteral("凭证日期不正确。");
            return false;
        }
        // PeriodOfDate gets the date string only after it passed the check above. A result outside
        // 1 to 12 means this ledger's calendar has no month for the voucher.
        const int period = PeriodOfDate(header.T, m_database);
        if (period < 1 || period > 12) {
            reason = QStringLiteral("凭证日期不在本年度内。");
            return false;
        }
        // The month comes from this ledger's calendar, not from the source: "03_1001" whose date
        // falls in period 4 here is stored as "04_1001". The closed-month and duplicate checks
        // below must therefore use the new month.
        header.TT = QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0'));
        if (IsMonthClosed(header.TT, m_database)) {
            reason = header.TT + QStringLiteral("月份已被月结。");
            return false;
        }
        CZwCerDir existing;
        if (CZwCerDir::Load(header.TT, header.CER, existing, m_database)) {
            reason = header.TT + QStringLiteral("月份已有") + header.CER + QStringLiteral("号凭证。");
            return false;
        }
        // The copy is a new, unreviewed voucher of the operator.
        header.OPP = CurrentOperatorNo();
        // Insert accepts only an entered voucher, so the source's reviewer and posted state must
        // be removed first. The lines take preparer and state from this header as well, so these
        // fields have to be set before either write.
        header.OPN.clear();
        header.MK = QStringLiteral("0");
        // Insert and InsertVoucherEntries nest in this transaction as savepoints. The commit is
        // reached only when both succeeded, so a header is not committed without its lines.
        JetTransaction transaction(m_database);
        if (!CZwCerDir::Insert(header, m_database)) {
            reason = QStringLiteral("凭证号") + header.CER + QStringLiteral("不合本账的凭证类别。");
            return false;
        }
        if (!InsertVoucherEntries(header, lines, m_database)) {
            reason = QStringLiteral("分录不能写入。");
            return false;
        }
        transaction.commit();
        storedText = VoucherRowText(header.TT, header.CER);
        return true;
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        reason = DatabaseErrorText(error);
        return false;
    }
}

// ---------------------------------------------------------------- CZwCerDirDlg

CZwCerDirDlg::CZwCerDirDlg(QStringList& params, JetDb& database, int mode, QWidget* parent)
    : CVkDlg(IDD, parent), m_params(params), m_database(database), m_nMode(mode)
{
    setWindowTitle(QStringLiteral("记账凭证"));
    // Entries up to index 10 are read and written by position without further checks, so a shorter
    // list is extended here. The list is the opener's own, held by reference, and must outlive the
    // dialog.
    if (m_params.size() < 11)
        m_params.resize(11);
    m_pList = new CZwCerDirList(this, database, mode);
    SetControlId(m_pList, IDC_LIST);
    auto makeCheck = [this](int id, const QString& text) {
        auto* box = new QCheckBox(text, this);
        SetControlId(box, id);
        // clicked fires on operator action only, not on setChecked, so code may set the boxes
        // without reloading the list or re-entering OnCheckClicked.
        connect(box, &QCheckBox::clicked, this, [this, box] { OnCheckClicked(box); });
        return box;
    };
    m_pReviewable = makeCheck(IDC_REVIEWABLE, QStringLiteral("&H.可复核"));
    m_pCancellable = makeCheck(IDC_CANCELLABLE, QStringLiteral("&Q.可取消复核"));
    m_pUnreviewed = makeCheck(IDC_UNREVIEWED, QStringLiteral("&W.未复核凭证"));
    m_pReviewed = makeCheck(IDC_REVIEWED, QStringLiteral("&Y.已复核凭证"));
    auto makeCombo = [this](int id) {
        auto* combo = new QComboBox(this);
        SetControlId(combo, id);
        // Unlike clicked, currentIndexChanged also fires when code changes the selection, which is
        // why the filling methods block the combo's signals.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { OnComboChanged(combo); });
        return combo;
    };
    m_pClass = makeCombo(IDC_CLASS);
    m_pMonth = makeCombo(IDC_MONTH);
    m_pPreparer = makeCombo(IDC_PREPARER);
    m_pReviewer = makeCombo(IDC_REVIEWER);

    auto* filters = new QGridLayout;
    const struct {
        const char16_t* label;
        QComboBox* combo;
    } combos[] = {{u"&L.类别:", m_pClass}, {u"&M.月份:", m_pMonth}, {u"&C.制作员:", m_pPreparer}, {u"&F.复核员:", m_pReviewer}};
    int column = 0;
    for (const auto& c : combos) {
        auto* label = new QLabel(QString::fromUtf16(c.label), this);
        label->setBuddy(c.combo);
        filters->addWidget(label, 0, column);
        filters->addWidget(c.combo, 0, column + 1);
        column += 2;
    }
    auto* checks = new QHBoxLayout;
    for (QCheckBox* box : {m_pReviewable, m_pCancellable, m_pUnreviewed, m_pReviewed})
        checks->addWidget(box);
    checks->addStretch();
    QPushButton* open = MakeButton(IDOK, QStringLiteral("打开(&S)"));
    open->setDefault(true);
    checks->addWidget(open);
    checks->addWidget(MakeButton(IDCANCEL, QStringLiteral("关闭(&X)")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_pList, 1);
    layout->addLayout(checks);
    resize(620, 420);
}

bool CZwCerDirDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    SetDefID(IDOK);
    {
        const QSignalBlocker block(m_pMonth);
        m_pMonth->clear();
        // The blank first entry stands for no filter and makes the index equal the month number:
        // index 3 is "03".
        m_pMonth->addItem(QString());
        for (int month = 1; month <= 12; ++month)
            m_pMonth->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    }
    m_pList->InsertColumns({QStringLiteral("凭证号"), QStringLiteral("制作日期"), QStringLiteral("制作员"),
                            QStringLiteral("复核员"), QStringLiteral("附件"), QStringLiteral("取数标志")},
                           {90, 100, 65, 65, 50, 70});
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->Initialize();

    // The filter is loaded before FillControls, which queries with it, and the saved choice is
    // applied after, when the rows exist. The indexes must match those in StoreParameters.
    CZwCerDirFilter& f = m_pList->m_filter;
    f.month = m_params[0];
    f.cls = m_params[5];
    f.preparer = m_params[6];
    f.reviewer = m_params[7];
    f.reviewable = m_params[3] == u"1";
    f.cancellable = m_params[4] == u"1";
    f.unreviewed = m_params[9] == u"1";
    f.reviewed = m_params[10] == u"1";
    FillControls();
    m_pList->ChooseAgain(m_params[8]);
    // Tab in reading order: the filters above, the list (its shown view), the boxes below.
    QWidget* order[] = {m_pClass,       m_pMonth,       m_pPreparer,  m_pReviewer, m_pList->GetView(),
                        m_pReviewable,  m_pCancellable, m_pUnreviewed, m_pReviewed};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The vouchers are what the operator came for: Enter opens the ones chosen again, Delete
    // deletes them, without a click into the list first.
    m_pList->GetView()->setFocus(Qt::OtherFocusReason);
    return false;
}

// Pushes the filter into the controls, never the other way round, so the signal blockers are
// needed: clearing a combo would otherwise reach OnComboChanged and wipe the filter field being
// shown.
void CZwCerDirDlg::FillControls()
{
    m_pList->Refill();
    const CZwCerDirFilter& f = m_pList->m_filter;
    {
        const QSignalBlocker block(m_pMonth);
        // "03" becomes index 3; an empty or out-of-range month becomes 0, the blank entry.
        const int month = f.month.toInt();
        m_pMonth->setCurrentIndex(month >= 1 && month <= 12 ? month : 0);
    }
    FillOperatorCombo(m_pPreparer, f.preparer);
    FillOperatorCombo(m_pReviewer, f.reviewer);
    {
        const QSignalBlocker block(m_pClass);
        m_pClass->clear();
        m_pClass->addItem(QString());
        CZwCerClsArray classes;
        LoadVoucherClasses(classes, m_database);
        for (const CZwCerCls& cls : std::as_const(classes))
            m_pClass->addItem(cls.CNO);
        // findText returns -1 for a class that is not listed, and max turns that into the blank
        // entry at 0.
        m_pClass->setCurrentIndex(std::max(0, m_pClass->findText(f.cls)));
    }
    for (auto [box, on] : {std::pair{m_pReviewable, f.reviewable}, {m_pCancellable, f.cancellable},
                           {m_pUnreviewed, f.unreviewed}, {m_pReviewed, f.reviewed}})
        box->setChecked(on);
}

void CZwCerDirDlg::FillOperatorCombo(QComboBox* combo, const QString& code)
{
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(QString());
    CVkOprArray operators;
    LoadOperators(operators, m_database, 0);
    int selected = 0;
    for (const CVkOpr& opr : std::as_const(operators)) {
        combo->addItem(opr.m_strNo + u'_' + opr.m_strName);
        // Index 0 is the blank entry, so `selected` still being 0 means no match yet, and the
        // first operator with the code wins. The item was just added, hence count() - 1.
        if (!code.isEmpty() && selected == 0 && opr.m_strNo == code)
            selected = combo->count() - 1;
    }
    combo->setCurrentIndex(selected);
}

void CZwCerDirDlg::OnComboChanged(QComboBox* combo)
{
    const QString text = combo->currentText();
    CZwCerDirFilter& f = m_pList->m_filter;
    QString* value = combo == m_pMonth ? &f.month : combo == m_pClass ? &f.cls : combo == m_pPreparer ? &f.preparer
                                                                                                     : &f.reviewer;
    // Operator entries read number, underscore, name, so "05_Name" filters on "05"; the blank
    // entry gives an empty text, which switches the filter off.
    const QString now = (combo == m_pPreparer || combo == m_pReviewer) ? text.section(u'_', 0, 0) : text;
    // Reloads only when the value really differs, sparing a database query.
    if (*value == now)
        return;
    *value = now;
    m_pList->Refill();
}

void CZwCerDirDlg::OnCheckClicked(QCheckBox* box)
{
    // A ticked box clears the boxes that contradict it.
    if (box->isChecked()) {
        // Reviewable asks for no reviewer, cancellable and reviewed for one, so together they
        // would list nothing. Reviewable with unreviewed, or cancellable with reviewed, do not
        // conflict and may stay ticked together.
        if (box == m_pReviewable) {
            m_pCancellable->setChecked(false);
            m_pReviewed->setChecked(false);
        } else if (box == m_pCancellable) {
            m_pReviewable->setChecked(false);
            m_pUnreviewed->setChecked(false);
        } else if (box == m_pUnreviewed) {
            m_pReviewed->setChecked(false);
            m_pCancellable->setChecked(false);
        } else {
            m_pUnreviewed->setChecked(false);
            m_pReviewable->setChecked(false);
        }
    }
    CZwCerDirFilter& f = m_pList->m_filter;
    f.reviewable = m_pReviewable->isChecked();
    f.cancellable = m_pCancellable->isChecked();
    f.unreviewed = m_pUnreviewed->isChecked();
    f.reviewed = m_pReviewed->isChecked();
    m_pList->Refill();
}

// Leaves entries 1 and 2 untouched and does not write entry 8, the choice, which both callers set
// themselves.
void CZwCerDirDlg::StoreParameters()
{
    const CZwCerDirFilter& f = m_pList->m_filter;
    m_params[0] = f.month;
    m_params[3] = QString::number(f.reviewable ? 1 : 0);
    m_params[4] = QString::number(f.cancellable ? 1 : 0);
    m_params[5] = f.cls;
    m_params[6] = f.preparer;
    m_params[7] = f.reviewer;
    m_params[9] = QString::number(f.unreviewed ? 1 : 0);
    m_params[10] = QString::number(f.reviewed ? 1 : 0);
}

bool CZwCerDirDlg::ValidateInput()
{
    // The choice is overwritten even when validation then fails for lack of a chosen row; the
    // filter entries are stored only on success.
    m_params[8] = m_pList->CollectSelection();
    if (m_params[8].isEmpty())
        return false;
    StoreParameters();
    return true;
}

// Cancelling keeps the filter and choice too, so the next opening with the same list starts where
// this one ended.
void CZwCerDirDlg::OnCancel()
{
    m_params[8] = m_pList->CollectSelection();
    StoreParameters();
    CVkDlg::OnCancel();
}

void CZwCerDirDlg::OnBrowse()
{
    // Set before the command because OK may end the dialog during the call. If validation refused
    // it, the flag is taken back, or a later plain OK would be reported as browsing.
    m_bBrowse = true;
    SendCommand(IDOK);
    if (GetResult() != IDOK)
        m_bBrowse = false;
}

bool RunVoucherDirectory(CVkzwpzDoc* document, int mode, bool& browse)
{
    // Cleared first, so a caller that gets false also finds `browse` false. The document's
    // parameter list may have changed even then, since Cancel stores into it.
    browse = false;
    if (!document || !document->m_pDatabase)
        return false;
    CZwCerDirDlg dialog(document->Params(), *document->m_pDatabase, mode);
    if (dialog.DoModal() != IDOK)
        return false;
    browse = dialog.IsBrowse();
    return true;
}
