// "按日期录入": the condition dialog, the document and the grid view of one day's records.
#include "singlebook/XmDateEntry.h"

#include "admin/VkYearFile.h"
#include "books/BookText.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "docview/DocFactory.h"
#include "docview/FormDataType.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwSubtDlg.h"
#include "ledger/ZwWbt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {


} // namespace

// ---------------------------------------------------------------- the condition dialog

CXmDateDlg::CXmDateDlg(JetDb& db, const QStringList& params, QWidget* parent) : CVkDlg(881, parent), m_db(db)
{
    setWindowTitle(QStringLiteral("按日期录入数据"));
    // Expects year, month, day and the read-only flag, in that order. value() returns an empty
    // string for a missing entry, and an empty string differs from "0", so a list without a fourth
    // entry opens with the read-only box ticked.
    m_strYear = params.value(0);
    m_strMonth = params.value(1);
    m_strDay = params.value(2);
    m_bReadOnly = params.value(3) != u"0";

    auto* grid = new QGridLayout(this);
    // The signal is connected to UpdateData(true), so the string members follow the edits while
    // the operator types. They can therefore hold half-typed values at any moment, and only
    // ValidateInput decides whether they form a date.
    const auto edit = [this](int id, int length) {
        auto* e = new CVkEdit(this);
        SetControlId(e, id);
        e->SetInputType(QStringLiteral("STRING DIGIT"), length);
        e->setMaxLength(length);
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateData(true); });
        return e;
    };
    m_year = edit(1105, 4);
    m_month = edit(1197, 2);
    m_day = edit(1198, 2);
    grid->addWidget(m_year, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("年"), this), 0, 1);
    grid->addWidget(m_month, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("月"), this), 0, 3);
    grid->addWidget(m_day, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("日"), this), 0, 5);
    m_readOnly = new QCheckBox(QStringLiteral("只读打开"), this);
    SetControlId(m_readOnly, 1001);
    grid->addWidget(m_readOnly, 1, 0, 1, 6);
    auto* buttons = new QHBoxLayout;
    // This button carries 1199 and not IDOK, so OnCommand has to turn it into OnOK; a change of
    // the number must be made in both places.
    buttons->addWidget(MakeButton(1199, QStringLiteral("&O.打开")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    grid->addLayout(buttons, 2, 0, 1, 6);
}

bool CXmDateDlg::OnInitDialog()
{
    // The base class initialises first. A year file without accounts then ends the dialog with
    // IDCANCEL, which AskForPeriod treats like a cancelled question.
    const bool result = CVkDlg::OnInitDialog();
    if (ExecScalarLong(m_db, QStringLiteral("Select Count(*) From XM")) == 0) {
        VkMessageBox(QStringLiteral("本年度尚未设置任何账户"), MB_OK | MB_ICONWARNING, kProgramCaption);
        EndDialog(IDCANCEL);
        return false;
    }
    // The year can only vary when the business year crosses a calendar year. With 20240101 to
    // 20241231 both boundaries start with 2024 and the edit is locked; with 20240401 to 20250331
    // it stays open.
    if (FormatMonthBoundary(m_db, 1, false).left(4) == FormatMonthBoundary(m_db, 12, true).left(4))
        m_year->setEnabled(false);
    m_readOnly->setChecked(m_bReadOnly);
    return result;
}

bool CXmDateDlg::DoDataExchange(bool saveAndValidate)
{
    // Does no range check and reports success each time, because it also has to accept the
    // incomplete text of an edit that is still being typed in.
    ExchangeEditTexts(saveAndValidate, {{m_year, &m_strYear}, {m_month, &m_strMonth}, {m_day, &m_strDay}});
    return true;
}

bool CXmDateDlg::OnCommand(int id)
{
    if (id == 1199) {
        OnOK();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CXmDateDlg::OnEnterKey()
{
    // Enter in the year or month is left to the base class. Anywhere else, so also in the day edit
    // or on the check box, it confirms the dialog.
    QWidget* focus = QApplication::focusWidget();
    if (focus == m_year || focus == m_month)
        CVkDlg::OnEnterKey();
    else
        OnOK();
}

bool CXmDateDlg::Refuse(const QString& message, QWidget* focus)
{
    // The result is false on every path, so that ValidateInput can show the message, move the
    // focus and fail in a single return statement.
    VkMessageBox(message, MB_OK | MB_ICONWARNING, kProgramCaption);
    focus->setFocus();
    return false;
}

bool CXmDateDlg::ValidateInput()
{
    // The order of the checks matters: the month must be known to lie in 1 to 12 before
    // DaysInMonth is asked for the length of that month, and each refusal puts the focus on the
    // edit that caused it.
    const int year = StrToInt(m_strYear), month = StrToInt(m_strMonth), day = StrToInt(m_strDay);
    const QString date = BookDateText(year, month, day);
    const QString start = FormatMonthBoundary(m_db, 1, false);
    const QString end = FormatMonthBoundary(m_db, 12, true);
    const QString yearText = date.left(4);
    if (yearText < start.left(4) || yearText > end.left(4))
        return Refuse(QStringLiteral("你输入的年已不在本年度之内，请重输"), m_year);
    if (month < 1 || month > 12)
        return Refuse(QStringLiteral("非法的月份，请重输"), m_month);
    if (day < 1 || day > DaysInMonth(year, month))
        return Refuse(QStringLiteral("非法的日期，请重输"), m_day);
    // Catches a date whose calendar year is right but which lies outside the business year. With
    // 20240401 to 20250331, the input 20240315 passes the year check and is refused here.
    // Comparing text works because the dates are year, month and day at fixed width.
    if (date < start || date > end)
        return Refuse(QStringLiteral("日期已不在本年度内，请重输"), m_day);
    // The results are written only after all checks have passed; AskForPeriod reads both members
    // once the dialog has ended with IDOK.
    m_bReadOnly = m_readOnly->isChecked();
    m_strDate = date;
    return true;
}

// ---------------------------------------------------------------- the document

CVkxmDoc2::CVkxmDoc2() = default;

void CVkxmDoc2::OnInitDocument()
{
    // A reference: what is assigned below changes the stored parameters themselves. A list that
    // does not have exactly four entries is replaced by today's month and day with the read-only
    // flag "0".
    QStringList& params = StartInit(3, m_nAuxFlag);
    if (params.size() != 4) {
        const QDate today = QDate::currentDate();
        params = {QString(), TwoDigits(today.month()), TwoDigits(today.day()), QStringLiteral("0")};
    }
    // The year is taken from the open year file even when the other three parameters are kept. A
    // date already set, for instance by AskForPeriod, is not overwritten; otherwise the parts are
    // joined, as "2024", "03", "05" to 20240305.
    params[0] = QString::number(BookOpenYear());
    if (m_strDate.isEmpty())
        m_strDate = params[0] + params[1] + params[2];
}

void CVkxmDoc2::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("按日期录入"), 1);
}

void CVkxmDoc2::GetDefaultColumns(CFormTemplate& form)
{
    books::SetDefaultColumns(*this, form,
                             {{XD_SUMMARY, 3040, 0, 0, QStringLiteral("摘      要/MDBSTRING/LEFT")},
                              {XD_CODE, 3014, 0, 0, QStringLiteral("账户代码/CLASSNOSTRING/LEFT")},
                              // Hidden until the operator shows it: the code cells then draw
                              // the full name.
                              {XD_NAME, 3050, 0, 0, QStringLiteral("账户名称/MDBSTRING/LEFT")},
                              {XC_QUANTITY, 1014, 0, 4, QStringLiteral("外币或数量/NUMBER/RIGHT")},
                              {XC_RATE, 1014, 2, 4, QStringLiteral("汇率或单价/NUMBER/RIGHT")},
                              {XC_DEBIT, 1214, 2, 2, QStringLiteral("借方金额/NUMBER/RIGHT")},
                              {XC_CREDIT, 1214, 2, 2, QStringLiteral("贷方金额/NUMBER/RIGHT")},
                              {XD_SIDE, 601, 0, 0, QStringLiteral("对账/STRING 012/LEFT")}});
}

int CVkxmDoc2::BindColumn(CFormTemplate& form, int column)
{
    return BindEntryColumn(form, column, {XD_SUMMARY, XD_CODE, XD_SIDE, XC_DEBIT, XC_CREDIT}, m_nAuxFlag != 0);
}

void CVkxmDoc2::GetDefaultNotes(CFormTemplate& form)
{
    // The view's FillNoteWords recognises the date note by the text "时间" and puts the displayed
    // date there, so the two spellings must stay the same.
    QList<books::BookNote> notes{{u"系统生成", u"主体名", 0, 0, 0},
                                 {u"系统生成", u"时间", 0, 0, 42},
                                 {u"第 #pp 页", u"页码", 0, 0, 90},
                                 {u"#pp", u"套打页码", 0, 0, 91}};
    books::SetDefaultNotes(form, notes << SignatureNotes(50, 82));
    form.m_headNotes[0].bIsUse = 0;
}

bool CVkxmDoc2::AskForPeriod(JetDb& db, QStringList& params)
{
    // A cancelled dialog leaves the parameters, the date and the read-only state untouched. An
    // accepted one writes exactly four parameters, the number OnInitDocument tests for: 20240305
    // opened read-only becomes "2024", "03", "05", "1".
    CXmDateDlg dialog(db, params);
    if (dialog.DoModal() != IDOK)
        return false;
    m_strDate = dialog.m_strDate;
    params = {m_strDate.left(4), m_strDate.mid(4, 2), m_strDate.right(2), QStringLiteral("0")};
    m_bReadOnly = dialog.m_bReadOnly ? 1 : 0;
    if (dialog.m_bReadOnly)
        params[3] = QStringLiteral("1");
    return true;
}

void CVkxmDoc2::OnNewFrame()
{
    // A new window starts with one blank line to type in. Its hidden kind is "0", meaning neither
    // a quantity nor a currency account.
    AppendEmptyRow();
    SetExtra(int(m_rows.size()) - 1, XD_EXTRA_KIND, QStringLiteral("0"));
}

void CVkxmDoc2::OnOpenFrame()
{
    // The rows must be loaded before it is known whether they need the additional columns. If they
    // do, the grid is rebuilt and the day is loaded a second time, since the first rows were laid
    // out for the old columns.
    LoadDay();
    if (RowsNeedAuxColumns()) {
        m_nAuxFlag = 1;
        BuildGrid();
        LoadDay();
    }
}

QString CVkxmDoc2::Extra(int row, int which) const
{
    // Hidden cells lie behind the data columns of the same row: with 8 data columns, hidden cell 0
    // is at index 8. Their place thus depends on the current column count, and rows must not be
    // kept across a change of it. A row or cell out of range reads as empty.
    return row >= 0 && row < m_rows.size() ? m_rows[row].value(m_nDataCols + which) : QString();
}

void CVkxmDoc2::SetExtra(int row, int which, const QString& text)
{
    // Writes only into a cell that exists; the row is not made longer, and an index outside it is
    // ignored without a message.
    if (row >= 0 && row < m_rows.size() && m_nDataCols + which < m_rows[row].size())
        m_rows[row][m_nDataCols + which] = text;
}

bool CVkxmDoc2::RowsNeedAuxColumns() const
{
    return HasSideMarkedRows();
}

int CVkxmDoc2::LookUpAccount(const QString& code, QString& fullName, QStringList& levelNames, QString& kind) const
{
    // The outputs are reset first, so a failed lookup leaves no name or kind of an earlier
    // account. An empty code or a missing database gives 0, the same answer as an unknown account.
    fullName.clear();
    levelNames.clear();
    kind = QStringLiteral("0");
    if (code.isEmpty() || !m_pDatabase)
        return 0;
    CZwSubt account;
    account.Code() = code;
    QStringList codes;
    // The result is passed on to the callers: 0 for an unknown account, 1 for one at the lowest
    // level, which may take records, and more than 1 for one that has accounts below it.
    const int found = account.GetFullName(*m_pDatabase, fullName, codes, levelNames);
    if (found == 1) {
        // Only a lowest-level account gets a kind: "1" keeps quantities, "2" a foreign currency.
        // Any other stored text becomes "0", so callers have three values to handle.
        kind = account.Text(CZwSubt::FZ).trimmed();
        if (kind != u"1" && kind != u"2")
            kind = QStringLiteral("0");
    }
    return found;
}

void CVkxmDoc2::AppendEntryRow(const CXmBookEntry& entry, const QString* name, const QString* kind, QChar codeState)
{
    // Appends first and then fills the row by its index. The kind is set to "0" right away because
    // the block that looks it up is skipped when the grid has no code column.
    AppendEmptyRow();
    const int r = int(m_rows.size()) - 1;
    SetExtra(r, XD_EXTRA_KIND, QStringLiteral("0"));
    SetRowCell(r, XD_SUMMARY, entry.MRY);
    const int codeColumn = GetDataColumnIndex(XD_CODE);
    if (codeColumn >= 0) {
        SetRowCell(r, XD_CODE, entry.KNO);
        QString fullName, accountKind;
        QStringList levels;
        // With both pointers given, name and kind are taken as they are and the database is not
        // asked. RefillGrid relies on this to carry rows over; LoadDay passes null and gets a
        // lookup for each record.
        if (name && kind) {
            fullName = *name;
            accountKind = *kind;
        } else {
            LookUpAccount(entry.KNO, fullName, levels, accountKind);
        }
        SetExtra(r, XD_EXTRA_KIND, accountKind);
        // The full name goes into its column when that is shown, otherwise into the hidden cell,
        // from which DrawCustomField and ShownCellText take it for the code column.
        if (GetDataColumnIndex(XD_NAME) >= 0)
            SetRowCell(r, XD_NAME, fullName);
        else
            SetExtra(r, XD_EXTRA_NAME, fullName);
        // The state belongs to the code cell: '0' is normal, and GetFieldColor paints anything
        // else blue.
        if (codeColumn < m_rowStates[r].size())
            m_rowStates[r][codeColumn] = codeState;
    }
    SetRowCell(r, XD_SIDE, entry.CER);
    // Without its column the quantity waits in the hidden cell.
    const QString quantity = BookCellNumber(entry.NU, 6);
    if (GetDataColumnIndex(XC_QUANTITY) >= 0)
        SetRowCell(r, XC_QUANTITY, quantity);
    // Stored in the hidden cell even when the column is shown, so the value can be read either
    // way.
    SetExtra(r, XD_EXTRA_QUANTITY, quantity);
    // A record holds one amount and a direction: 720 with F = 1 lands in the debit column, with F
    // = -1 in the credit column. ReadAmounts does the reverse.
    SetRowCell(r, entry.F >= 1 ? XC_DEBIT : XC_CREDIT, BookCellNumber(entry.MY, 2));
    // Six places, as a recomputed rate: one place would change the amount the next
    // recomputation gives.
    if (std::fabs(entry.NU) > 0.000001)
        SetRowCell(r, XC_RATE, BookCellNumber(entry.MY / entry.NU, 6));
}

void CVkxmDoc2::LoadDay()
{
    m_strDisplayDate = m_strDate.left(4) + QStringLiteral(" 年 ") + m_strDate.mid(4, 2) + QStringLiteral(" 月 ") +
                       m_strDate.mid(6, 2) + QStringLiteral(" 日");
    // Rows and row states are parallel lists and must be cleared together.
    m_rows.clear();
    m_rowStates.clear();
    CXmBookEntryArray entries;
    if (m_pDatabase)
        LoadBookEntries(QString(), m_strDate, entries, *m_pDatabase, XM_BY_DATE);
    // The copy is taken before the blank line is added, so it holds just the records that were
    // read. The blank entry after it exists only to give an empty day a line to type in.
    m_opened = entries;
    if (entries.isEmpty())
        entries.append(CXmBookEntry());
    for (const CXmBookEntry& entry : entries)
        AppendEntryRow(entry, nullptr, nullptr, u'0');
}

bool CVkxmDoc2::ChangeDate(const QString& date)
{
    // An empty date means the current day is read again. Otherwise date and parameters change
    // together, and a short parameter list is filled up with "0" so that the three assignments
    // have a place.
    if (!date.isEmpty()) {
        m_strDate = date;
        QStringList& params = Params();
        while (params.size() < 4)
            params << QStringLiteral("0");
        params[0] = date.left(4);
        params[1] = date.mid(4, 2);
        params[2] = date.mid(6, 2);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadDay();
    // Switches in both directions: a day without side-marked rows also drops the additional
    // columns again. The second LoadDay replaces rows that were built for the previous layout.
    const int need = RowsNeedAuxColumns() ? 1 : 0;
    if (need != m_nAuxFlag) {
        m_nAuxFlag = need;
        BuildGrid();
        LoadDay();
    }
    QApplication::restoreOverrideCursor();
    return true;
}

namespace {

// Quantity, amount and direction of a row: a debit amount first, then a credit one, then a
// quantity alone (debit). False for a row without any of them.
bool ReadAmounts(CXmBookEntry& entry, double quantity, double debit, double credit)
{
    // Traced with quantity 100, no debit and a credit of 720: the debit test fails, MY becomes 720
    // and F becomes -1. If both amounts are filled, the debit wins and the credit is ignored. An
    // amount of 0.001 or less counts as none.
    entry.NU = quantity;
    entry.MY = debit;
    if (std::fabs(entry.MY) > 0.001) {
        entry.F = 1;
        return true;
    }
    entry.MY = credit;
    if (std::fabs(entry.MY) > 0.001) {
        entry.F = -1;
        return true;
    }
    // Clears a remainder below the threshold, so that a row with only a quantity is booked with an
    // amount of exactly zero.
    entry.MY = 0.0;
    if (std::fabs(entry.NU) > 0.000001) {
        entry.F = 1;
        return true;
    }
    return false;
}

QString SideCode(const QString& text)
{
    // One of the three side codes; anything else (a pasted "12" too) is booked here only.
    return text == u"1" || text == u"2" ? text : QStringLiteral("0");
}

} // namespace

// Turns the grid into records and returns the number of faults. Good rows are appended even when
// others fail, so a caller must test the result before using the list. The call also writes to the
// output window and replaces the row faults, even when IsDataModified makes it.
int CVkxmDoc2::CollectEntries(CXmBookEntryArray& entries)
{
    Output(QStringLiteral("文档存盘信息："));
    // Without these columns or a database no row can be read; the row count is returned so that
    // the rows count as faulty and not as an empty day.
    if (GetDataColumnIndex(XD_SUMMARY) < 0 || GetDataColumnIndex(XD_CODE) < 0 || !m_pDatabase)
        return int(m_rows.size());
    const QString me = BookOperatorNo();
    // Must come before the loop, because the return value is the size of this list.
    ClearRowFaults();
    for (int r = 0; r < m_rows.size(); ++r) {
        const auto fault = [&](int code, const QString& reason) { Output(AddRowFault(r, code, reason)); };
        CXmBookEntry entry;
        entry.T = m_strDate;
        entry.OPNO = me;
        entry.MRY = RowCell(r, XD_SUMMARY);
        entry.CER = SideCode(RowCell(r, XD_SIDE));
        // A row without amounts yields no record. If summary and code are blank as well, it is
        // passed over silently; if either has text, it is reported.
        if (!ReadAmounts(entry, StrToDouble(RowCell(r, XC_QUANTITY)), StrToDouble(RowCell(r, XC_DEBIT)),
                         StrToDouble(RowCell(r, XC_CREDIT)))) {
            // A line the window shows must not vanish from the save without a word.
            if (!entry.MRY.trimmed().isEmpty() || !RowCell(r, XD_CODE).trimmed().isEmpty())
                fault(XC_DEBIT, QStringLiteral("无金额！"));
            continue;
        }
        entry.KNO = RowCell(r, XD_CODE).trimmed();
        QString fullName, kind;
        QStringList levels;
        const int found = LookUpAccount(entry.KNO, fullName, levels, kind);
        if (found != 1) {
            // An amount without an account is a problem too: it must not vanish from the save.
            fault(XD_CODE, found == 0 ? QStringLiteral("账户不存在") : QStringLiteral("账户非最低级"));
            continue;
        }
        // Amount and quantity must have the same sign for accounts of kind "1" or "2": an amount
        // of -500 with a quantity of 10 gives -5000 and is refused. A quantity of zero gives zero
        // and passes, and accounts of kind "0" are not tested.
        if (entry.MY * entry.NU < 0 && kind != u"0") {
            fault(XC_QUANTITY, kind == u"1" ? QStringLiteral("数量、金额的符号不匹配！")
                                            : QStringLiteral("外币与本位币金额的符号不匹配！"));
            continue;
        }
        entries.append(entry);
    }
    return int(RowFaults().size());
}

bool CVkxmDoc2::SaveData(bool)
{
    // Set before the attempt, so a save that fails counts too; IsDataModified uses the mark to
    // decide how to treat an empty result.
    m_bSaveTried = true;
    return SaveCollected(QString(), m_strDate, XM_BY_DATE,
                         QStringLiteral("修改：") + m_strDisplayDate + QStringLiteral("的账簿记录"));
}

bool CVkxmDoc2::IsDataModified(QString& prompt)
{
    prompt.clear();
    // The read-only state is brought up to date before it is tested. The quick tests come first,
    // since collecting the rows looks up an account for each row with an amount.
    UpdateReadOnly();
    if (m_bReadOnly || !HasUnsavedEdits() || !m_pDatabase)
        return false;
    CXmBookEntryArray collected;
    // Rows with faults cannot be compared with stored records, so they count as a modification by
    // themselves.
    if (CollectEntries(collected) > 0)
        return true;
    // Until a save has been tried, a grid that yields no records counts as unmodified. After that
    // it is compared with the stored day like any other.
    if (!m_bSaveTried && collected.isEmpty())
        return false;
    CXmBookEntryArray stored;
    // Compares with what the database holds now, not with the copy taken when the day was loaded.
    LoadBookEntries(QString(), m_strDate, stored, *m_pDatabase, XM_BY_DATE);
    return stored != collected;
}

void CVkxmDoc2::CollectAllRows(CXmBookEntryArray& entries, QStringList& names, QStringList& kinds,
                               QString& states) const
{
    // Unlike CollectEntries this keeps each row, finished or not, and checks nothing. Entries,
    // names, kinds and states are parallel, one element or character per row, and RefillGrid puts
    // them together again by index.
    const int codeColumn = GetDataColumnIndex(XD_CODE);
    const bool hasQuantity = GetDataColumnIndex(XC_QUANTITY) >= 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        CXmBookEntry entry;
        entry.T = m_strDate;
        entry.MRY = RowCell(r, XD_SUMMARY);
        entry.CER = RowCell(r, XD_SIDE);
        entry.KNO = RowCell(r, XD_CODE);
        const QString quantity = hasQuantity ? RowCell(r, XC_QUANTITY) : Extra(r, XD_EXTRA_QUANTITY);
        // The result is ignored on purpose of keeping rows without amounts. The rate is not
        // carried over either: AppendEntryRow derives it again, 720 / 100 giving 7.2.
        ReadAmounts(entry, StrToDouble(quantity), StrToDouble(RowCell(r, XC_DEBIT)),
                    StrToDouble(RowCell(r, XC_CREDIT)));
        entries.append(entry);
        names << (GetDataColumnIndex(XD_NAME) >= 0 ? RowCell(r, XD_NAME) : Extra(r, XD_EXTRA_NAME));
        kinds << Extra(r, XD_EXTRA_KIND);
        states += codeColumn >= 0 && codeColumn < m_rowStates[r].size() ? m_rowStates[r][codeColumn] : QChar(u'0');
    }
}

void CVkxmDoc2::RefillGrid(const CXmBookEntryArray& entries, const QStringList& names, const QStringList& kinds,
                           const QString& states)
{
    m_rows.clear();
    m_rowStates.clear();
    for (int i = 0; i < entries.size(); ++i) {
        // Both pointers are passed on, so no account is looked up and an unsaved row returns with
        // the name, kind and state it had. Missing elements read as empty text or state '0'.
        const QString name = names.value(i), kind = kinds.value(i);
        AppendEntryRow(entries[i], &name, &kind, i < states.size() ? states[i] : QChar(u'0'));
    }
    if (m_rows.isEmpty())
        AppendEntryRow(CXmBookEntry(), nullptr, nullptr, u'0');
}

// ---------------------------------------------------------------- the view

CVkxmView2::CVkxmView2(CVkxmDoc2* document, QWidget* parent) : CXmEntryView(document, parent) {}

CVkxmDoc2* CVkxmView2::GetDateDoc() const
{
    // The unchecked cast holds because the constructor takes only a CVkxmDoc2; a null document
    // stays null, which the callers test.
    return static_cast<CVkxmDoc2*>(GetDocument());
}

void CVkxmView2::OnInitGrid()
{
    // The page-sum flag has to be in the template before the base class builds the grid from it.
    if (CVkxmDoc2* doc = GetDateDoc())
        doc->m_template.bPageSum = 1;
    SetAreaSizes(1, 0, 1, 0, 0);
    m_strArea = kText;
    CForthView::OnInitGrid();
}

bool CVkxmView2::CanEditCell(int, int column, const QString& area)
{
    if (area != kText)
        return true;
    // The name is derived from the account code and cannot be typed. Column codes 5 to 9 are
    // closed as well.
    const int code = ColumnCode(column);
    return code != XD_NAME && (code < 5 || code > 9);
}

void CVkxmView2::OnCellEdited(const QString& text, int row, int column, const QString& area)
{
    CVkxmDoc2* doc = GetDateDoc();
    if (!doc || area != kText || row < 0 || row >= doc->GetRowCount())
        return;
    // Each kind of column has its own follow-up: a code is looked up, a side code is stored and
    // shown, and codes 10 to 49 are recomputed as amounts, after which the page sums are drawn
    // again.
    const int code = ColumnCode(column);
    if (code == XD_CODE) {
        OnAccountCodeEdited(row, column);
    } else if (code == XD_SIDE) {
        WriteCell(row, column, text);
        ShowStoredSideCode(row, XD_SIDE, column, text);
    } else if (code >= 10 && code <= 49) {
        RecomputeAmounts(text, row, column);
        ShowStoredSideCode(row, XD_SIDE, column, text);
        RedrawPageSums();
    }
}

void CVkxmView2::OnAccountCodeEdited(int row, int column)
{
    CVkxmDoc2* doc = GetDateDoc();
    if (!doc || row < 0 || row >= doc->GetRowCount() || column < 0)
        return;
    // Reads the code from the document, not from a parameter, so the cell must have been written
    // before this is called. OnPickAccount keeps to that order.
    const QString code = doc->GetCell(row, column).trimmed();
    QString fullName, kind;
    QStringList levels;
    const int found = doc->LookUpAccount(code, fullName, levels, kind);
    // The kind is stored even for a failed lookup, as "0"; FillExchangeRate later depends on it.
    doc->SetExtra(row, XD_EXTRA_KIND, kind);
    // An empty code is no error: it gives no beep and no blue cell, but the name is cleared.
    const bool bad = found != 1 && !code.isEmpty();
    if (bad)
        QApplication::beep();
    if (column < doc->m_rowStates[row].size())
        doc->m_rowStates[row][column] = bad ? u'1' : u'0';
    const int nameColumn = ColumnOf(XD_NAME);
    if (nameColumn >= 0)
        WriteCell(row, nameColumn, fullName);
    else
        doc->SetExtra(row, XD_EXTRA_NAME, fullName);
    // The code cell may show the name and a new colour, so it is repainted here. The test guards
    // against a row or column the view does not have.
    if (row < GetTextRowCount() && column < GetTextColumnCount())
        InvalidateLogical(GetCellRect(row, column, kText));
}

void CVkxmView2::ShowAccountInfo(const QString& code)
{
    CVkxmDoc2* doc = GetDateDoc();
    if (!doc)
        return;
    QString fullName, kind;
    QStringList levels;
    const int found = doc->LookUpAccount(code, fullName, levels, kind);
    // The beep does not depend on the list, so a wrong code is heard even when the output box is
    // not there.
    if (found != 1 && !code.isEmpty())
        QApplication::beep();
    QListWidget* list = GetOutBoxList();
    if (!list)
        return;
    list->clear();
    if (code.isEmpty())
        return;
    // An unknown account ends here. One that is not at the lowest level gets a warning and still
    // shows its code, name and levels.
    if (found == 0) {
        list->addItem(QStringLiteral("账户：") + code + QStringLiteral(" 不存在！"));
        return;
    }
    if (found > 1)
        list->addItem(QStringLiteral("账户：") + code + QStringLiteral(" 非最低级！"));
    list->addItem(QStringLiteral("代码：") + code);
    list->addItem(QStringLiteral("名称：") + fullName);
    // The width -3 pads the level number on the right to three characters, so that levels of one
    // and two digits line up.
    for (int level = 0; level < levels.size(); ++level)
        list->addItem(QStringLiteral("%1级：%2").arg(QString::number(level + 1), -3).arg(levels[level]));
}

void CVkxmView2::OnCellChanged(int row, int column, const QString& area)
{
    // Entering an empty rate cell may fill in the day's rate; entering the code or name shows the
    // account. In the second case the code is taken from the row, whichever of the two cells was
    // entered.
    const int code = OutBoxFieldOf(row, column, area);
    if (code == XC_RATE) {
        FillExchangeRate(row, column);
    } else if ((code == XD_CODE || code == XD_NAME) && ColumnOf(XD_CODE) >= 0) {
        if (const CVkxmDoc2* doc = GetDateDoc())
            ShowAccountInfo(doc->RowCell(row, XD_CODE).trimmed());
    }
}

void CVkxmView2::OnLeaveCell(int, int column, const QString& area)
{
    // The account details belong to the cell being left. The column switch below is queued with
    // the view as its context, so it is dropped if the view is destroyed first.
    if (QListWidget* list = GetOutBoxList())
        list->clear();
    CVkxmDoc2* doc = GetDateDoc();
    // After the move to the new cell has finished: the columns may change under it.
    if (doc && area == kText && ColumnCode(column) == XD_CODE && !doc->m_bReadOnly)
        QTimer::singleShot(0, this, [this] { SwitchAuxColumns(); });
}

void CVkxmView2::RefreshLayout()
{
    // The grid's columns, rows and sums again from the document, the changed mark kept.
    OnPropertiesClosed(true);
    viewport()->update();
}

void CVkxmView2::SwitchAuxColumns()
{
    CVkxmDoc2* doc = GetDateDoc();
    if (!doc)
        return;
    // Works on the rows in the grid and not on the database, unlike ChangeDate, because they may
    // hold unsaved edits.
    const int need = doc->RowsNeedAuxColumns() ? 1 : 0;
    if (need == doc->m_nAuxFlag)
        return;
    CXmBookEntryArray entries;
    QStringList names, kinds;
    QString states;
    // The rows must be collected while the old columns still exist: both cell positions and hidden
    // cells depend on them. Only then may the flag change and the grid be rebuilt and refilled;
    // the view follows last.
    doc->CollectAllRows(entries, names, kinds, states);
    doc->m_nAuxFlag = need;
    doc->BuildGrid();
    doc->RefillGrid(entries, names, kinds, states);
    RefreshLayout();
}

void CVkxmView2::FillExchangeRate(int row, int column)
{
    CVkxmDoc2* doc = GetDateDoc();
    // Fills only an empty rate cell of a foreign currency account (kind "2") in a writable
    // document. A rate already there, typed or computed, is never replaced.
    if (!doc || !doc->m_pDatabase || doc->m_bReadOnly || ColumnOf(XD_CODE) < 0 || row < 0 ||
        row >= doc->GetRowCount() || doc->Extra(row, XD_EXTRA_KIND) != u"2" || !doc->GetCell(row, column).isEmpty())
        return;
    WriteRateOfDay(row, column, doc->m_strDate, doc->RowCell(row, XD_CODE).trimmed(), *doc->m_pDatabase);
}

COLORREF CVkxmView2::GetFieldColor(int column, int row, const QString& area)
{
    const CVkxmDoc2* doc = GetDateDoc();
    if (doc && area == kText && row >= 0 && row < doc->GetRowCount()) {
        // The state string has one character per column. Only '0' keeps the base class's colour,
        // so a code that failed its lookup appears blue until it is corrected.
        const QString& state = doc->m_rowStates[row];
        if (column >= 0 && column < state.size() && state[column] != u'0')
            return RGB(0, 0, 255);
    }
    return CXmEntryView::GetFieldColor(column, row, area);
}

int CVkxmView2::DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area)
{
    // A result of 1 means the cell has been drawn, 0 leaves it to the caller. With the name column
    // hidden, the code cell draws the account's full name; ShownCellText must follow the same
    // conditions to return the text that is visible.
    if (DrawSideCode(dc, row, column, area, XD_SIDE))
        return 1;
    const CVkxmDoc2* doc = GetDateDoc();
    if (!doc || area != kText || column < 0 || column != ColumnOf(XD_CODE) || ColumnOf(XD_NAME) >= 0 || row < 0 ||
        row >= doc->GetRowCount())
        return 0;
    DrawFieldText(row, column, dc, doc->Extra(row, XD_EXTRA_NAME), doc->GetDataColumn(column).align, kText, 0);
    return 1;
}

QString CVkxmView2::ShownCellText(int row, int column)
{
    QString words;
    if (SideCodeWords(row, column, XD_SIDE, words))
        return words;
    const CVkxmDoc2* doc = GetDateDoc();
    if (doc && column >= 0 && column == ColumnOf(XD_CODE) && ColumnOf(XD_NAME) < 0 && row >= 0 &&
        row < doc->GetRowCount())
        return doc->Extra(row, XD_EXTRA_NAME);
    return CXmEntryView::ShownCellText(row, column);
}

void CVkxmView2::FillNoteWords(CFormHeadNote& note)
{
    if (note.sNote == u"时间") {
        const CVkxmDoc2* doc = GetDateDoc();
        note.sWords = doc ? doc->m_strDisplayDate : QString();
    } else {
        CXmEntryView::FillNoteWords(note);
    }
}

void CVkxmView2::OnPrepareContextMenu(QMenu* popup)
{
    CXmEntryView::OnPrepareContextMenu(popup);
    if (!popup)
        return;
    // New entries are inserted before this action one after the other, so they appear in the order
    // of the table. An id of 0 stands for a separator.
    QAction* before = InsertionPoint(popup);
    const struct {
        int id;
        const char16_t* text;
    } items[] = {
        {ID_XM_PICK_ACCOUNT, u"账户目录...(&S)\tF2"}, {ID_XM_OPEN_BOOK, u"查账"},
        {0, nullptr},
        {ID_XM_PREVIOUS_DAY, u"上一天\tCtrl+PaUp"},   {ID_XM_NEXT_DAY, u"下一天\tCtrl+PaDn"},
        {0, nullptr},
    };
    for (const auto& item : items) {
        if (item.id == 0) {
            popup->insertSeparator(before);
            continue;
        }
        auto* action = new QAction(QString::fromUtf16(item.text), popup);
        action->setData(item.id);
        // The lambda runs long after the loop has ended, so it captures a copy of the number and
        // not the table entry.
        const int id = item.id;
        QObject::connect(action, &QAction::triggered, this, [this, id] { RunViewCommand(id); });
        popup->insertAction(before, action);
    }
}

bool CVkxmView2::IsContextCommandEnabled(int id)
{
    CVkxmDoc2* doc = GetDateDoc();
    switch (id) {
    case ID_XM_PREVIOUS_DAY:
        // The comparison is strict: on the first day of the business year there is no previous
        // day, and on the last one no next day.
        return doc && doc->m_pDatabase && doc->m_strDate > FormatMonthBoundary(*doc->m_pDatabase, 1, false);
    case ID_XM_NEXT_DAY:
        return doc && doc->m_pDatabase && doc->m_strDate < FormatMonthBoundary(*doc->m_pDatabase, 12, true);
    case ID_XM_OPEN_BOOK: return GetCurrentArea() == kText && HasRight(QStringLiteral("0201"));
    case ID_XM_PICK_ACCOUNT: return true;
    default: return CXmEntryView::IsContextCommandEnabled(id);
    }
}

bool CVkxmView2::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id != ID_XM_PICK_ACCOUNT && id != ID_XM_OPEN_BOOK && id != ID_XM_PREVIOUS_DAY && id != ID_XM_NEXT_DAY)
        return CXmEntryView::OnCmdMsg(id, ui);
    // The menu and the command use the same test. With a ui object only the state is asked for and
    // nothing is executed.
    const bool allowed = IsContextCommandEnabled(id);
    if (ui) {
        ui->Enable(allowed);
        return true;
    }
    // A command that is not allowed still counts as handled, so it is not passed on.
    if (!allowed)
        return true;
    switch (id) {
    case ID_XM_PICK_ACCOUNT: OnPickAccount(); break;
    case ID_XM_OPEN_BOOK: OnOpenBook(); break;
    case ID_XM_PREVIOUS_DAY: MoveDay(false); break;
    default: MoveDay(true); break;
    }
    return true;
}

int CVkxmView2::OnEnterKey()
{
    CVkxmDoc2* doc = GetDateDoc();
    const int row = GetCurrentRow();
    if (doc && GetCurrentArea() == kText && ColumnCode(GetCurrentColumn()) == XD_CODE && row >= 0 &&
        row < doc->GetRowCount()) {
        QString fullName, kind;
        QStringList levels;
        const QString code = doc->RowCell(row, XD_CODE).trimmed();
        // Enter on a missing, unknown or higher-level code opens the picker instead of moving on.
        // A usable code leaves the key to the base class.
        if (code.isEmpty() || doc->LookUpAccount(code, fullName, levels, kind) != 1) {
            OnPickAccount(true);
            return 1;
        }
    }
    return CXmEntryView::OnEnterKey();
}

void CVkxmView2::OnPickAccount(bool byEnter)
{
    CVkxmDoc2* doc = GetDateDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    const int row = GetCurrentRow(), column = GetCurrentColumn();
    // The picker may also be opened from other cells or in a read-only document, but then it
    // starts without a code and its answer is not written anywhere.
    const bool inCode = GetCurrentArea() == kText && ColumnCode(column) == XD_CODE && row >= 0 &&
                        row < doc->GetRowCount() && !doc->m_bReadOnly;
    const QString code = inCode ? doc->GetCell(row, column).trimmed() : QString();
    CZwSubtDlg dialog(0, *doc->m_pDatabase, inCode ? 1 : 0, code, 0, 0, 0, 0, 0, 0, this);
    dialog.SetTypingGoesBack(byEnter && inCode);
    const int answer = dialog.DoModal();
    // Keys typed into the picker Enter opened go to the row; no code is taken for them.
    if (PutTypedBack(row, column, dialog.TypedBack()))
        return;
    if (answer != IDOK || !inCode)
        return;
    // The cell is written first because OnCellEdited looks up what the document holds. The changed
    // mark is set at the end, as this edit did not come from typing in the cell.
    WriteCell(row, column, dialog.m_strCurrent);
    OnCellEdited(dialog.m_strCurrent, row, column, kText);
    ShowAccountInfo(dialog.m_strCurrent.trimmed());
    SetCurrentCell(row, column, 0, kText, 0, 0, false);
    SetChangedMark(true);
}

void CVkxmView2::MoveDay(bool next)
{
    CVkxmDoc2* doc = GetDateDoc();
    if (!doc || !doc->m_pDatabase || doc->m_strDate.size() != 8)
        return;
    int year = doc->m_strDate.left(4).toInt(), month = doc->m_strDate.mid(4, 2).toInt();
    int day = doc->m_strDate.mid(6, 2).toInt();
    // Forward, 20240228 becomes 20240229, the next step gives 20240301, and 20241231 rolls over to
    // 20250101.
    if (next) {
        if (day < DaysInMonth(year, month)) {
            ++day;
        } else {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    } else if (day > 1) {
        --day;
    } else {
        // The month is moved before its length is asked for: from 20240301 it becomes February,
        // and the day becomes 29.
        if (--month < 1) {
            month = 12;
            --year;
        }
        day = DaysInMonth(year, month);
    }
    const QString date = BookDateText(year, month, day);
    JetDb& db = *doc->m_pDatabase;
    // Outside the business year the move is dropped silently, before any question about saving.
    if (date < FormatMonthBoundary(db, 1, false) || date > FormatMonthBoundary(db, 12, true))
        return;
    // ChangeDate discards the rows, so pending edits must be settled first; if that fails or is
    // refused, the window stays on the current day.
    if (!doc->SaveModified())
        return;
    doc->ChangeDate(date);
    // Cursor and anchor go to the first cell before the layout is refreshed, as the new day may
    // have fewer rows or columns than the old one.
    m_nRow = m_nAnchorRow = 0;
    m_nColumn = m_nAnchorColumn = 0;
    m_strArea = m_strAnchorArea = kText;
    RefreshLayout();
    if (QListWidget* list = GetOutBoxList())
        list->clear();
    // Comes last because RefreshLayout keeps the changed mark, while the freshly loaded day has no
    // edits.
    SetChangedMark(false);
}

void CVkxmView2::OnOpenBook()
{
    const CVkxmDoc2* doc = GetDateDoc();
    if (!doc)
        return;
    // Asks for months 01 to 12. The account code is added only when the current row has one, so
    // the list has two or three entries.
    QStringList params = {QStringLiteral("01"), QStringLiteral("12")};
    const int row = GetCurrentRow();
    const QString code = row >= 0 && row < doc->GetRowCount() ? doc->RowCell(row, XD_CODE).trimmed() : QString();
    if (!code.isEmpty())
        params << code;
    OpenModuleDocumentByKey(2, 122, 0, params);
}

void RegisterDateEntryClasses()
{
    RegisterDocClass<CVkxmDoc2>(QStringLiteral("CVkxmDoc2"));
    RegisterViewClass(QStringLiteral("CVkxmView2"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        // A document of another class gets no view. This check is what makes the unchecked cast in
        // GetDateDoc valid.
        auto* book = dynamic_cast<CVkxmDoc2*>(doc);
        return book ? new CVkxmView2(book, parent) : nullptr;
    });
}
