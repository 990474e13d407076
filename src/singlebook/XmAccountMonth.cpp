// "按户数据录入": the condition dialog, the document and the grid view of one account's
// records of one month.
#include "singlebook/XmAccountMonth.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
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
#include "ui/VkWaitBox.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <cmath>

namespace {


// The day of a month "yyyymm" as the store dates it, valid when it lies in the month and
// inside the accounting year.
bool IsBookDay(int day, const QString& month, JetDb& db)
{
    // The month is cut as text, so it must already be "yyyymm". For "202304" a day of 31 fails
    // here, because April has 30 days.
    const int year = month.left(4).toInt();
    const int m = month.mid(4, 2).toInt();
    if (day < 1 || day > DaysInMonth(year, m))
        return false;
    // Both sides are fixed-width digit strings, so comparing them as text orders them as dates.
    // The padding matters: day 5 unpadded would give "2023045", which sorts after "20230430".
    const QString date = month + TwoDigits(day);
    return date >= FormatMonthBoundary(db, 1, false) && date <= FormatMonthBoundary(db, 12, true);
}

} // namespace

void ExchangeEditTexts(bool save, const QList<std::pair<CVkEdit*, QString*>>& fields)
{
    for (const auto& [edit, text] : fields) {
        // setText emits textChanged, and in the condition dialog that signal reads the edits back
        // into the members. Without the blocker, setting the first edit would overwrite the
        // members of the edits not yet filled with their old texts.
        const QSignalBlocker quiet(edit);
        if (save)
            *text = edit->text().trimmed();
        else
            edit->setText(*text);
    }
}

QString BookBalanceText(double value)
{
    // The sign is dropped here and comes back as a word, debit being positive: -1234.5 gives
    // "1,234.50(贷)". The small threshold keeps rounding residue of a sum that is really zero from
    // getting a side.
    QString text = FormatNumber(std::fabs(value), 0, 2, 2);
    if (value < -0.00001)
        text += QStringLiteral("(贷)");
    else if (value > 0.00001)
        text += QStringLiteral("(借)");
    return text;
}

// ---------------------------------------------------------------- the condition dialog

CXmAccountMonthDlg::CXmAccountMonthDlg(JetDb& db, const QStringList& params, QWidget* parent)
    : CVkDlg(880, parent), m_db(db)
{
    setWindowTitle(QStringLiteral("按账户录入数据"));
    // value() gives an empty string for a missing index, so a short parameter list just leaves
    // fields blank.
    m_strYear = params.value(0);
    m_strMonth = params.value(1);
    m_strCode = params.value(2);
    m_bReadOnly = params.value(3) == u"1";

    auto* grid = new QGridLayout(this);
    const auto edit = [this](int id, int length, const QString& type) {
        auto* e = new CVkEdit(this);
        SetControlId(e, id);
        e->SetInputType(type, length);
        e->setMaxLength(length);
        // The signal comes with each change of the text, so the members and the state of the open
        // button follow the typing without waiting for a command.
        connect(e, &QLineEdit::textChanged, this, [this] { OnEditChangeUpdate(); });
        return e;
    };
    m_year = edit(1194, 4, QStringLiteral("STRING DIGIT"));
    m_month = edit(1195, 2, QStringLiteral("STRING DIGIT"));
    m_code = edit(1105, 20, QString());
    grid->addWidget(new QLabel(QStringLiteral("年度："), this), 0, 0);
    grid->addWidget(m_year, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("月份："), this), 1, 0);
    grid->addWidget(m_month, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("账户："), this), 2, 0);
    grid->addWidget(m_code, 2, 1);
    QPushButton* browse = MakeButton(1193, QStringLiteral("浏览..."));
    grid->addWidget(browse, 2, 2);
    m_readOnly = new QCheckBox(QStringLiteral("只读打开"), this);
    SetControlId(m_readOnly, 1000);
    grid->addWidget(m_readOnly, 3, 1);
    auto* buttons = new QHBoxLayout;
    m_open = MakeButton(1196, QStringLiteral("&O.打开"));
    buttons->addWidget(m_open);
    QPushButton* cancel = MakeButton(2, QStringLiteral("&X.取消"));
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    // Enter goes from field to field in the focus order and a focused button takes it: 浏览...
    // comes last, so Enter from the account goes on towards 打开, never into the browser.
    setTabOrder(cancel, browse);
}

bool CXmAccountMonthDlg::OnInitDialog()
{
    const bool result = CVkDlg::OnInitDialog();
    // DoDataExchange reads the box when saving but does not set it when loading, so the starting
    // state has to be put in here. The test of the right comes afterwards because it must win over
    // the parameter.
    m_readOnly->setChecked(m_bReadOnly);
    // Without the data-entry right the records can only be read.
    if (!HasRight(QStringLiteral("0213"))) {
        m_readOnly->setChecked(true);
        m_readOnly->setEnabled(false);
        m_bReadOnly = true;
    }
    return result;
}

bool CXmAccountMonthDlg::DoDataExchange(bool saveAndValidate)
{
    // The texts are read trimmed, so a field holding nothing but spaces counts as empty for the
    // button below. The button is refreshed in both directions, because loading the edits sends no
    // change signal. Ranges are left to ValidateInput, and this method does not fail.
    ExchangeEditTexts(saveAndValidate, {{m_year, &m_strYear}, {m_month, &m_strMonth}, {m_code, &m_strCode}});
    if (saveAndValidate)
        m_bReadOnly = m_readOnly->isChecked();
    m_open->setEnabled(!m_strYear.isEmpty() && !m_strMonth.isEmpty() && !m_strCode.isEmpty());
    return true;
}

void CXmAccountMonthDlg::OnEditChangeUpdate()
{
    UpdateData(true);
}

bool CXmAccountMonthDlg::OnCommand(int id)
{
    switch (id) {
    case 1196:
        // The command is consumed even while the button is disabled; it then has no effect.
        if (m_open->isEnabled())
            OnOK();
        return true;
    case 1193:
        OnBrowse();
        return true;
    default:
        return CVkDlg::OnCommand(id);
    }
}

void CXmAccountMonthDlg::OnBrowse()
{
    // The browser starts from m_strCode, and after a choice UpdateData(false) writes all three
    // edits back from the members. Reading the edits first keeps what the user typed for year and
    // month.
    UpdateData(true);
    CZwSubtDlg dialog(0, m_db, 1, m_strCode, 0, 0, 0, 0, 0, 0, this);
    if (dialog.DoModal() == IDOK) {
        m_strCode = dialog.m_strCurrent;
        UpdateData(false);
    }
    m_code->setFocus();
}

bool CXmAccountMonthDlg::Refuse(const QString& message, QWidget* focus)
{
    // Returning false lets a check show its message, move the focus and fail in one return
    // statement.
    VkMessageBox(message, MB_OK | MB_ICONWARNING);
    focus->setFocus();
    return false;
}

bool CXmAccountMonthDlg::ValidateInput()
{
    // The lower limit of 1990 also guarantees a year of four digits, which the "yyyymm" text built
    // below relies on.
    const int year = StrToInt(m_strYear);
    if (year < 1990 || year > 9999)
        return Refuse(QStringLiteral("输入年度不合理，请重输！"), m_year);
    const int month = StrToInt(m_strMonth);
    if (month < 1 || month > 12)
        return Refuse(QStringLiteral("输入月份不合理，请重输！"), m_month);
    // The text is built from the numbers, not from the typed strings: year "2024" and month "3"
    // give "202403". Six digits on both sides make the text comparison with the first and last
    // month of the accounting year a comparison of dates.
    const QString text = QString::number(year) + TwoDigits(month);
    if (text < FormatMonthBoundary(m_db, 1, false).left(6) || text > FormatMonthBoundary(m_db, 12, true).left(6))
        return Refuse(QStringLiteral("指定月份不在本年度内，请重输！"), m_year);
    // The account exists and has no sub-accounts: the code itself and nothing below it.
    JetRecordset count = m_db.OpenRecordset(
        QStringLiteral("Select Count(*) From XM Where Trim(KNO)=? Or Left(KNO,?)=?"),
        {m_strCode, std::int64_t(m_strCode.size() + 1), m_strCode + u'-'});
    // For "1002-01" the query counts the code itself and the codes whose first eight characters
    // are "1002-01-". A leaf account gives 1, one with a sub-account 2 or more, an unknown one 0.
    // isEOF is tested before the value is read.
    if (m_strCode.isEmpty() || count.isEOF() || count.getLong(0) != 1)
        return Refuse(QStringLiteral("账户“") + m_strCode + QStringLiteral("”不存在或还有子账户，请重输！"), m_code);
    // Set after the last check, so a refused input leaves the previous value. m_strMonth stays as
    // typed, possibly one digit, and AskForPeriod pads it.
    m_strMonthText = text;
    m_bReadOnly = m_readOnly->isChecked();
    return true;
}

// ---------------------------------------------------------------- the document

QStringList& CXmEntryDoc::Params()
{
    // Callers assign through this reference, so the conditions chosen in the dialog are kept in
    // the template when there is one. A document without a template keeps its own list.
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownParams;
}

void CXmEntryDoc::Output(const QString& line)
{
    // The copy in m_outLines is separate from the list on the screen, so the lines can still be
    // read through OutputLines after the box has been emptied by moving between cells.
    m_outLines << line;
    CForthView::AddOutBoxNote(line);
}

void CXmEntryDoc::ClearOutput()
{
    m_outLines.clear();
    if (QListWidget* list = CForthView::GetOutBoxList())
        list->clear();
}

QString CXmEntryDoc::RowCell(int row, int code) const
{
    // The position of a field depends on the form's layout, so cells are addressed by field code.
    // A column that is not shown gives a negative index, which reads as an empty text.
    const int column = GetDataColumnIndex(code);
    if (column < 0 || row < 0 || row >= m_rows.size())
        return QString();
    return m_rows[row].value(column);
}

void CXmEntryDoc::SetRowCell(int row, int code, const QString& text)
{
    // A field that is not shown is skipped silently, which lets OnOpenFrame set all fields of a
    // record without asking which columns the form has. The row itself must already have its
    // cells, as AppendEmptyRow makes them.
    const int column = GetDataColumnIndex(code);
    if (column >= 0 && row >= 0 && row < m_rows.size())
        m_rows[row][column] = text;
}

bool CXmEntryDoc::SaveCollected(const QString& account, const QString& period, int mode, const QString& logNote)
{
    // This refusal returns true although nothing is written, while problem rows and a failed store
    // return false. A caller cannot take true as proof that records were stored.
    if (UpdateReadOnly()) {
        const QString text = QStringLiteral("该文档是只读的，不能存盘！");
        Output(text);
        Output(QStringLiteral("存盘失败！"));
        VkMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    // The box must be emptied before CollectEntries, which writes the faults it finds into it;
    // clearing later would lose them.
    ClearOutput();
    CXmBookEntryArray entries;
    // The array may already hold the good rows when problems are counted. It is then dropped as a
    // whole, so a save does not store part of the window.
    const int problems = CollectEntries(entries);
    if (problems > 0) {
        // As the voucher window does: nothing is written while a typed row is wrong.
        const QString text =
            RowFaultsMessage(QStringLiteral("一共有 %1 行记录有问题").arg(problems)) + QStringLiteral("\n\n不能存盘！");
        Output(text);
        Output(QStringLiteral("存盘失败！"));
        VkMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    Output(QStringLiteral("全部记录行正确！"));
    // The database test comes first and protects the dereference. m_opened goes along so that the
    // store can compare it with the operator's records as they are now.
    if (!m_pDatabase || !SaveBookEntries(account, period, entries, *m_pDatabase, mode, &m_opened))
        return false;
    // The stored records are read again because they have just changed. With the old set kept, the
    // next save from this window would find records other than those it expects and refuse.
    m_opened.clear();
    LoadBookEntries(account, period, m_opened, *m_pDatabase, mode);
    // A window without valid rows is still a successful save and is logged as one; just the
    // message differs.
    Output(entries.isEmpty() ? QStringLiteral("无有效记录！") : QStringLiteral("有效记录：%1行").arg(entries.size()));
    Output(QStringLiteral("存盘成功！"));
    CVkLogDb(2, 2, logNote);
    return true;
}

bool CXmEntryDoc::IsReadOnly()
{
    // The parameter is read at each call, so a changed condition takes effect at once. A missing
    // fourth parameter counts as not read-only.
    return Params().value(3) == u"1" || !HasRight(QStringLiteral("0213"));
}

QStringList& CXmEntryDoc::StartInit(int extraCells, int& auxiliary)
{
    // Later initialisations leave the auxiliary state alone, so the kind that OnOpenFrame found
    // for the account is still there when BindColumn asks for it.
    if (m_bFirstInit) {
        auxiliary = 0;
        m_bFirstInit = false;
    }
    m_nExtraCells = extraCells;
    return Params();
}

bool CXmEntryDoc::QueryBeforeLoad(bool bOpen)
{
    // A new document asks for no period; the dialog belongs to opening.
    if (!bOpen)
        return true;
    return m_pDatabase && AskForPeriod(*m_pDatabase, Params());
}

int CXmEntryDoc::BindEntryColumn(const CFormTemplate& form, int column, std::initializer_list<int> bound,
                                 bool auxiliary)
{
    if (column < 0 || column >= form.m_formulas.size())
        return 2;
    // Just the last two digits of nType carry the field code, so 114 is treated like 14. An index
    // outside the form's columns is answered with 2 above, before the list is read.
    const int type = form.m_formulas[column].nType % 100;
    if (std::find(bound.begin(), bound.end(), type) != bound.end())
        return 1;
    if (type == XC_QUANTITY || type == XC_RATE)
        return auxiliary ? 1 : 0;
    return 2;
}

QList<books::BookNote> CXmEntryDoc::SignatureNotes(int bookkeeperAt, int cashierAt)
{
    return {{u"会计主管：", u"主管前导", 1, 0, 0},           {u"系统生成", u"主管名", 1, 0, 10},
            {u"记账：", u"记账员前导", 1, 0, bookkeeperAt}, {u"", u"操作员(记账)", 1, 0, bookkeeperAt + 6},
            {u"出纳：", u"出纳员前导", 1, 0, cashierAt},    {u"", u"操作员(出纳)", 1, 0, cashierAt + 6}};
}

CVkxmDoc1::CVkxmDoc1() = default;

void CVkxmDoc1::OnInitDocument()
{
    QStringList& params = StartInit(2, m_nAuxKind);
    // A list that already has four entries is kept, so the previous choice is offered again. The
    // default leaves the account blank, which keeps the open button disabled until one is given.
    if (params.size() != 4) {
        params = {QString::number(BookOpenYear()), TwoDigits(QDate::currentDate().month()), QString(), QStringLiteral("0")};
    }
}

void CVkxmDoc1::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("按户数据录入"), 1);
}

void CVkxmDoc1::GetDefaultColumns(CFormTemplate& form)
{
    // The side code stands last although its field code is 3. Position and field code are
    // independent, which is why the other methods go through GetDataColumnIndex or ColumnOf.
    static const CFormColumnDefault columns[] = {
        {XC_DAY, 202, 0, 0, u"日/STRING 0123456789/MID"},
        {XC_SUMMARY, 3040, 0, 0, u"摘      要/MDBSTRING/LEFT"},
        {XC_QUANTITY, 1014, 0, 4, u"外币或数量/NUMBER/RIGHT"},
        {XC_RATE, 1014, 2, 4, u"汇率或单价/NUMBER/RIGHT"},
        {XC_DEBIT, 1214, 2, 2, u"借方金额/NUMBER/RIGHT"},
        {XC_CREDIT, 1214, 2, 2, u"贷方金额/NUMBER/RIGHT"},
        {XC_SIDE, 401, 0, 0, u"对账/STRING 012/LEFT"},
    };
    SetDefaultFormulas(form, columns);
    FixStoredColumns(form);
}

int CVkxmDoc1::BindColumn(CFormTemplate& form, int column)
{
    // The answer depends on m_nAuxKind, so the account has to be read before the columns are
    // bound. OnOpenFrame keeps that order.
    return BindEntryColumn(form, column, {XC_DAY, XC_SUMMARY, XC_SIDE, XC_DEBIT, XC_CREDIT}, m_nAuxKind != 0);
}

void CVkxmDoc1::GetDefaultNotes(CFormTemplate& form)
{
    // The second text of an entry is its name. The names of the system fields must match those in
    // FillNoteWords and NoteText, or the field is not filled from this account.
    QList<books::BookNote> notes{{u"账户代码：", u"账户代码前导", 0, 0, 1}, {u"系统生成", u"账户代码", 0, 0, 10},
                                 {u"账户名称：", u"账户名称前导", 0, 1, 1}, {u"系统生成", u"账户名称", 0, 1, 10},
                                 {u"辅助核算：", u"辅助核算前导", 0, 2, 1}, {u"系统生成", u"辅助核算", 0, 2, 10},
                                 {u"系统生成", u"时间", 0, 2, 44},          {u"第 #pp 页", u"页码", 0, 2, 90},
                                 {u"#pp", u"套打页码", 0, 2, 91}};
    // With these positions the bookkeeper's label stands at 20 and the name at 26, the cashier's
    // at 40 and 46, which leaves 60 and 80 for the two balances.
    notes << SignatureNotes(20, 40);
    notes << books::BookNote{u"系统生成", u"月初余额", 1, 0, 60} << books::BookNote{u"系统生成", u"月末余额", 1, 0, 80};
    books::SetDefaultNotes(form, notes);
}

bool CVkxmDoc1::AskForPeriod(JetDb& db, QStringList& params)
{
    // The dialog works on its own copies, so a cancel leaves params, account and month as they
    // were.
    CXmAccountMonthDlg dialog(db, params);
    if (dialog.DoModal() != IDOK)
        return false;
    m_strCode = dialog.m_strCode;
    // The month is stored with two digits, "3" becoming "03", while m_strMonth takes the checked
    // "yyyymm" that the records are read by.
    params = {dialog.m_strYear, TwoDigits(StrToInt(dialog.m_strMonth)), dialog.m_strCode,
              dialog.m_bReadOnly ? QStringLiteral("1") : QStringLiteral("0")};
    m_strMonth = dialog.m_strMonthText;
    return true;
}

void CVkxmDoc1::OnNewFrame()
{
    AppendEmptyRow();
    int direction = 1;
    ForEachNoteField(&direction);
}

QString CVkxmDoc1::RowOperator(int row) const
{
    // The shown cells take the indexes 0 to m_nDataCols - 1, and two hidden ones follow. With
    // seven columns the operator is at index 8.
    return row >= 0 && row < m_rows.size() ? m_rows[row].value(m_nDataCols + 1) : QString();
}

void CVkxmDoc1::OnOpenFrame()
{
    if (!m_pDatabase)
        return;
    CVkWaitBox wait;
    JetDb& db = *m_pDatabase;
    CZwSubt account;
    account.Code() = m_strCode;
    QString kind;
    // Cleared before the lookup, so an account that is not found does not keep the names of the
    // one opened earlier.
    m_strName.clear();
    m_strAuxName.clear();
    m_strCurrency.clear();
    if (!m_strCode.isEmpty() && account.Find(db, VK_FIND_SELF, false) > 0) {
        m_strName = account.Name();
        kind = account.Text(CZwSubt::FZ).trimmed();
        m_strCurrency = account.Text(CZwSubt::FZN).trimmed();
    }
    // For kind 1 the account's FZN text is itself the name to show; for kind 2 it is a key that
    // GetCurrencyName turns into a name.
    if (kind == u"1")
        m_strAuxName = m_strCurrency;
    else if (kind == u"2")
        m_strAuxName = GetCurrencyName(m_strCurrency, db);
    // Kind and sign check must be set before BuildGrid, because BindColumn decides by the kind
    // whether quantity and rate are wanted.
    m_nSignCheck = kind.isEmpty() || kind == u"0" ? 0 : 2;
    m_nAuxKind = StrToInt(kind);

    CXmBookEntryArray entries;
    LoadBookEntries(m_strCode, m_strMonth, entries, db, XM_BY_ACCOUNT_MONTH);
    // The copy is taken before a blank record is added. Otherwise m_opened would hold a record
    // that is not in the store, and the comparison at the save would not fit.
    m_opened = entries;
    // The blank record gives an empty month one row to type into.
    if (entries.isEmpty())
        entries.append(CXmBookEntry());
    m_dOpening = GetMonthOpeningBalance(m_strCode, m_strMonth, db);

    BuildGrid();
    int direction = 1;
    ForEachNoteField(&direction);
    const QString me = BookOperatorNo();
    const int dayColumn = GetDataColumnIndex(XC_DAY);
    for (const CXmBookEntry& entry : entries) {
        AppendEmptyRow();
        const int r = int(m_rows.size()) - 1;
        // The operator's own rows keep this hidden cell empty, and that emptiness is what
        // CanEditCell, GetFieldColor and CollectEntries test. A record with an empty OPNO
        // therefore also stays editable.
        if (entry.OPNO != me)
            m_rows[r][m_nDataCols + 1] = entry.OPNO;
        // A date "20240315" shows as "15"; the month is that of the whole window.
        SetRowCell(r, XC_DAY, entry.T.right(2));
        // A row without a date gets the same mark that CheckDayCell sets for a wrong day, so
        // GetFieldColor shows it before anything is typed.
        if (entry.T.right(2).isEmpty() && dayColumn >= 0)
            m_rowStates[r][dayColumn] = u'1';
        SetRowCell(r, XC_SUMMARY, entry.MRY);
        SetRowCell(r, XC_SIDE, entry.CER);
        SetRowCell(r, XC_QUANTITY, BookCellNumber(entry.NU, 6));
        // F chooses the column and MY keeps its sign, so a negative debit stays a negative debit.
        // CollectEntries turns this round with F 1 for debit and -1 for credit.
        SetRowCell(r, entry.F >= 1 ? XC_DEBIT : XC_CREDIT, BookCellNumber(entry.MY, 2));
        // Six places, as a recomputed rate: one place would change the amount the next
        // recomputation gives.
        if (std::fabs(entry.NU) > 0.000001)
            SetRowCell(r, XC_RATE, BookCellNumber(entry.MY / entry.NU, 6));
    }
}

int CVkxmDoc1::CollectEntries(CXmBookEntryArray& entries)
{
    Output(QStringLiteral("文档存盘信息："));
    const int summaryColumn = GetDataColumnIndex(XC_SUMMARY);
    const int dayColumn = GetDataColumnIndex(XC_DAY);
    // Without the summary or day column a record cannot be rebuilt from its row, so all rows are
    // counted as problems and the save is refused.
    if (summaryColumn < 0 || dayColumn < 0 || !m_pDatabase)
        return int(m_rows.size());
    // The method returns the number of recorded faults, so those of an earlier run must go first.
    ClearRowFaults();
    for (int r = 0; r < m_rows.size(); ++r) {
        // Rows entered by someone else are neither checked nor collected; they cannot block this
        // operator's save.
        if (!RowOperator(r).isEmpty())
            continue;
        const auto fault = [&](int code, const QString& reason) { Output(AddRowFault(r, code, reason)); };
        CXmBookEntry entry;
        entry.MRY = RowCell(r, XC_SUMMARY);
        entry.CER = RowCell(r, XC_SIDE);
        // One of the three side codes; anything else (a pasted "12" too) is booked here only.
        if (entry.CER != u"0" && entry.CER != u"1" && entry.CER != u"2")
            entry.CER = QStringLiteral("0");
        entry.NU = StrToDouble(RowCell(r, XC_QUANTITY));
        // The debit is looked at first and wins if both sides are filled. An empty debit and a
        // credit of 250 give MY 250 and F -1. A quantity of 5 with no amount is kept as a debit
        // record without an amount.
        entry.MY = StrToDouble(RowCell(r, XC_DEBIT));
        if (std::fabs(entry.MY) > 0.001) {
            entry.F = 1;
        } else {
            entry.MY = StrToDouble(RowCell(r, XC_CREDIT));
            if (std::fabs(entry.MY) > 0.001) {
                entry.F = -1;
            } else if (std::fabs(entry.NU) > 0.000001) {
                entry.F = 1;
            } else {
                // A line the window shows (a day or a summary) must not vanish from the save
                // without a word.
                if (!entry.MRY.trimmed().isEmpty() || !RowCell(r, XC_DAY).trimmed().isEmpty())
                    fault(XC_DEBIT, QStringLiteral("无金额！"));
                continue;
            }
        }
        // The product is negative just when the signs differ: quantity -3 with amount 50 gives
        // -150 and is reported. If either is zero the row passes, so a record of quantity or
        // amount alone is allowed.
        if (m_nSignCheck == 2 && entry.MY * entry.NU < 0) {
            fault(XC_QUANTITY, m_nAuxKind == 1 ? QStringLiteral("数量、金额的符号不匹配！")
                                               : QStringLiteral("外币与本位币金额的符号不匹配！"));
            continue;
        }
        const int day = StrToInt(RowCell(r, XC_DAY));
        // A row with a wrong day is a problem like any other: it must not vanish from the save.
        if (!IsBookDay(day, m_strMonth, *m_pDatabase)) {
            fault(XC_DAY, QStringLiteral("非法日期！"));
            continue;
        }
        entry.T = m_strMonth + TwoDigits(day);
        entry.KNO = m_strCode;
        entries.append(entry);
    }
    // A fault is followed by continue, so a row reports at most one and the number of faults is
    // the number of problem rows.
    return int(RowFaults().size());
}

bool CVkxmDoc1::SaveData(bool)
{
    return SaveCollected(m_strCode, m_strMonth, XM_BY_ACCOUNT_MONTH,
                         QStringLiteral("修改账户：") + m_strName + u'(' + m_strCode + u')' + m_strMonth.left(4) +
                             QStringLiteral("年") + m_strMonth.mid(4, 2) + QStringLiteral("月的账簿记录"));
}

bool CVkxmDoc1::IsDataModified(QString& prompt)
{
    prompt.clear();
    UpdateReadOnly();
    return HasUnsavedEdits();
}

// ---------------------------------------------------------------- the view

CXmEntryView::CXmEntryView(CVkDoc* document, QWidget* parent) : CForthView(document, parent) {}

int CXmEntryView::ColumnCode(int column) const
{
    const CVkDoc* doc = GetDocument();
    return doc ? doc->GetDataColumnCode(column) : -1;
}

int CXmEntryView::ColumnOf(int code) const
{
    const CVkDoc* doc = GetDocument();
    return doc ? doc->GetDataColumnIndex(code) : -1;
}

bool CXmEntryView::IsOutBoxShown() const
{
    CVkApp* app = GetVkApp();
    CVkMainFrm* frame = app ? app->GetMainFrame() : nullptr;
    COutBox* box = frame ? frame->GetInfoBox() : nullptr;
    // isHidden tells whether the box itself was hidden. isVisible would also be false while a
    // parent window is not shown.
    return box && !box->isHidden();
}

void CXmEntryView::WriteCell(int row, int column, const QString& text)
{
    CVkDoc* doc = GetDocument();
    // Callers may pass the -1 that ColumnOf gives for a column the form does not have; the write
    // is then dropped.
    if (!doc || column < 0 || row < 0 || row >= doc->GetRowCount())
        return;
    // Inside a command's step (a typed edit, a paste) the rule's write goes back with it: a
    // debit undone must give back the credit it cleared.
    if (row < GetTextRowCount() && column < GetTextColumnCount() && doc->m_rows[row][column] != text)
        RecordCellUndo(row, column, kText);
    // The undo step above has to come before this assignment, while the cell still holds its old
    // text. If the cell is the one loaded for editing, its loaded text must follow, or it would go
    // on holding the value just replaced.
    doc->m_rows[row][column] = text;
    if (row == m_nLoadedRow && column == m_nLoadedColumn && m_strLoadedArea == kText)
        m_strLoadedText = text;
    if (row < GetTextRowCount() && column < GetTextColumnCount())
        InvalidateLogical(GetCellRect(row, column, kText));
}

void CXmEntryView::WriteRateOfDay(int row, int column, const QString& date, const QString& account, JetDb& db)
{
    const double rate = GetExchangeRate(date, account, db, 0);
    // A rate of zero means none was found; the cell stays empty so that one can be typed.
    if (std::fabs(rate) < 0.000001)
        return;
    const QString text = BookCellNumber(rate, 6);
    WriteCell(row, column, text);
    // WriteCell does not start the edit rules, so they are called here. With a quantity of 100 and
    // no amount yet, a filled rate of 7.1 puts 710.00 into the debit.
    OnCellEdited(text, row, column, kText);
}

int CXmEntryView::OutBoxFieldOf(int row, int column, const QString& area) const
{
    const CVkDoc* doc = GetDocument();
    if (!doc || area != kText || !IsOutBoxShown() || row < 0 || row >= doc->GetRowCount())
        return -1;
    return ColumnCode(column);
}

QAction* CXmEntryView::InsertionPoint(QMenu* popup)
{
    for (QAction* action : popup->actions())
        if (action->data().toInt() == ID_GRID_CUT)
            return action;
    // A null result is usable: QMenu then appends the new entries at the end.
    return nullptr;
}

bool CXmEntryView::SideCodeWords(int row, int column, int code, QString& words) const
{
    const CVkDoc* doc = GetDocument();
    // A side column that is not shown has the index -1, so a negative column is ruled out before
    // the comparison could match it.
    if (!doc || column < 0 || column != ColumnOf(code) || row < 0 || row >= doc->GetRowCount())
        return false;
    const QString side = doc->GetCell(row, column);
    words.clear();
    if (side == u"0")
        words = QStringLiteral("本账达");
    else if (side == u"1")
        words = QStringLiteral("对方达");
    else if (side == u"2")
        words = QStringLiteral("双方达");
    // An empty or unknown code is still a side-code cell: the result is true with empty words, so
    // the cell is drawn blank and its raw text does not appear.
    return true;
}

int CXmEntryView::DrawSideCode(CVkGridDC& dc, int row, int column, const QString& area, int code)
{
    QString words;
    if (area != kText || !SideCodeWords(row, column, code, words))
        return 0;
    DrawFieldText(row, column, dc, words, GetDocument()->GetDataColumn(column).align, kText, 0);
    return 1;
}

CVkxmView1::CVkxmView1(CVkxmDoc1* document, QWidget* parent) : CXmEntryView(document, parent) {}

CVkxmDoc1* CVkxmView1::GetBookDoc() const
{
    // The cast relies on the document type demanded by the constructor, which the registered
    // factory checks before it creates a view.
    return static_cast<CVkxmDoc1*>(GetDocument());
}

void CVkxmView1::OnInitGrid()
{
    CVkxmDoc1* doc = GetBookDoc();
    if (doc)
        doc->m_template.bPageSum = 1;
    SetAreaSizes(1, 0, 1, 0, 0);
    m_strArea = kText;
    CForthView::OnInitGrid();
}

void CVkxmView1::GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                              int& decimals, int reserved)
{
    // The base class fills type as well, so the replacement for the areas outside the records must
    // come after this call.
    CForthView::GetCellValue(row, column, area, text, type, width, decimals, reserved);
    if (area != kText)
        type = QStringLiteral("STRING NOT |[]'\"");
}

bool CVkxmView1::CanEditCell(int row, int, const QString& area)
{
    const CVkxmDoc1* doc = GetBookDoc();
    return doc && area == kText && doc->RowOperator(row).isEmpty();
}

void CVkxmView1::OnCellEdited(const QString& text, int row, int column, const QString& area)
{
    if (area != kText)
        return;
    const int code = ColumnCode(column);
    // The range takes in quantity, rate, debit and credit (10, 14, 20, 22). The amounts are
    // recomputed first because the side code depends on whether the row now has one, and the sums
    // are redrawn last, from the final cells.
    if (code >= 10 && code <= 49) {
        RecomputeAmounts(text, row, column);
        ShowStoredSideCode(row, XC_SIDE, column, text);
        RedrawPageSums();
    } else if (code == XC_SIDE) {
        ShowStoredSideCode(row, XC_SIDE, column, text);
    } else if (code == XC_DAY) {
        CheckDayCell(row, column);
    }
}

void CXmEntryView::RecomputeAmounts(const QString& text, int row, int column)
{
    CVkDoc* doc = GetDocument();
    if (!doc || row < 0 || row >= doc->GetRowCount())
        return;
    const int edited = ColumnCode(column);
    const int qColumn = ColumnOf(XC_QUANTITY), pColumn = ColumnOf(XC_RATE);
    const int dColumn = ColumnOf(XC_DEBIT), cColumn = ColumnOf(XC_CREDIT);
    // The edited column is taken from text because the row may still hold the old value. A column
    // that is not shown reads as zero.
    const auto value = [&](int c) { return c < 0 ? 0.0 : StrToDouble(c == column ? text : doc->GetCell(row, c)); };
    double Q = value(qColumn), P = value(pColumn), D = value(dColumn), C = value(cColumn);
    const auto write = [&](int c, double v, int decimals) {
        if (c >= 0)
            WriteCell(row, c, BookCellNumber(v, decimals));
    };
    // The rate is kept positive, and signs belong to quantity and amount: a typed -7.1 becomes
    // 7.1.
    if (P < 0) {
        P = -P;
        write(pColumn, P, 6);
    }
    // A pasted row may bring both sides: the one written last stays, and the paste says so.
    if (edited == XC_DEBIT && cColumn >= 0 && std::fabs(D) > 0.0000001) {
        if (std::fabs(C) > 0.0000001)
            NotePasteChange(BothSidesPastedNote(row, false));
        // A row has one side, so a typed debit clears the credit. C is zeroed along with the cell
        // because the steps below still choose the side by it.
        write(cColumn, 0.0, 2);
        C = 0.0;
    } else if (edited == XC_CREDIT && dColumn >= 0 && std::fabs(C) > 0.0000001) {
        if (std::fabs(D) > 0.0000001)
            NotePasteChange(BothSidesPastedNote(row, true));
        write(dColumn, 0.0, 2);
        D = 0.0;
    }
    // The rate follows the amount only when the row has one: a typed rate is not wiped by
    // the quantity that is to give the amount.
    const double amount = std::fabs(D) > 0.0000001 ? D : C;
    // A debit of 710 with a quantity of 100 gives a rate of 7.1. The test of Q also prevents a
    // division by zero.
    if ((edited == XC_QUANTITY || edited == XC_DEBIT || edited == XC_CREDIT) && pColumn >= 0 &&
        std::fabs(Q) > 0.0000001 && std::fabs(amount) > 0.0000001) {
        P = amount / Q;
        // Amount and quantity of opposite signs would give a negative rate; zero is shown for
        // them.
        if (P < 0)
            P = 0.0;
        write(pColumn, P, 6);
    }
    // P may have just been recomputed. If the quantity of a debit of 710 goes from 100 to 200, the
    // rate becomes 3.55 and the amount stays 710. A new rate of 7.2 on a quantity of 100 moves the
    // amount to 720. The unrounded P is used, not the six places shown. A row without a credit
    // gets its amount as a debit.
    if ((edited == XC_QUANTITY || edited == XC_RATE) && dColumn >= 0 && cColumn >= 0)
        write(std::fabs(C) > 0.0000001 ? cColumn : dColumn, P * Q, 2);
}

void CXmEntryView::ShowStoredSideCode(int row, int sideCode, int editedColumn, const QString& edited)
{
    CVkDoc* doc = GetDocument();
    const int column = ColumnOf(sideCode);
    if (!doc || column < 0 || row < 0 || row >= doc->GetRowCount())
        return;
    // The cell being edited is read from the new text, so a deleted code counts as empty even if
    // the row still holds the old digit.
    const auto cell = [&](int c) { return c == editedColumn ? edited : doc->GetCell(row, c); };
    const QString side = cell(column);
    if (side == u"0" || side == u"1" || side == u"2")
        return;
    bool amount = false;
    // The rate is left out on purpose of the test: a rate alone makes no record, and
    // CollectEntries does not look at it either.
    for (const int code : {XC_QUANTITY, XC_DEBIT, XC_CREDIT})
        if (const int c = ColumnOf(code); c >= 0 && std::fabs(StrToDouble(cell(c))) > 0.0000001)
            amount = true;
    if (amount)
        WriteCell(row, column, QStringLiteral("0"));
}

void CVkxmView1::CheckDayCell(int row, int column)
{
    CVkxmDoc1* doc = GetBookDoc();
    if (!doc || !doc->m_pDatabase || row < 0 || row >= doc->GetRowCount() || column < 0)
        return;
    const int day = StrToInt(doc->GetCell(row, column));
    const bool valid = IsBookDay(day, doc->m_strMonth, *doc->m_pDatabase);
    // A wrong day is not taken back. It beeps, stays in the cell with the mark that colours it,
    // and CollectEntries refuses it at the save. A valid "5" is rewritten as "05".
    if (!valid)
        QApplication::beep();
    // A valid day shows as the two digits the save stores and a reopening reads.
    else if (doc->GetCell(row, column) != TwoDigits(day))
        WriteCell(row, column, TwoDigits(day));
    if (column < doc->m_rowStates[row].size())
        doc->m_rowStates[row][column] = valid ? u'0' : u'1';
    if (row < GetTextRowCount() && column < GetTextColumnCount())
        InvalidateLogical(GetCellRect(row, column, kText));
}

void CVkxmView1::OnCellChanged(int row, int column, const QString& area)
{
    CVkxmDoc1* doc = GetBookDoc();
    // A negative code also means that the output box is hidden, so the rate is filled on entering
    // its cell just while that box is shown.
    const int code = OutBoxFieldOf(row, column, area);
    if (!doc || code < 0)
        return;
    if (code == XC_DAY || code == XC_SUMMARY) {
        QListWidget* list = GetOutBoxList();
        list->clear();
        const QString day = doc->RowCell(row, XC_DAY);
        // An empty day is not reported here, so entering a fresh row shows no message.
        if (ColumnOf(XC_DAY) >= 0 && !day.isEmpty() && doc->m_pDatabase &&
            !IsBookDay(StrToInt(day), doc->m_strMonth, *doc->m_pDatabase))
            list->addItem(QStringLiteral("非法日期！"));
    } else if (code == XC_RATE) {
        FillExchangeRate(row, column);
    }
}

void CVkxmView1::OnLeaveCell(int, int, const QString&)
{
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}

void CVkxmView1::FillExchangeRate(int row, int column)
{
    CVkxmDoc1* doc = GetBookDoc();
    // Rates are filled for foreign-currency accounts alone, and into an empty cell, so a rate
    // already typed or computed is not replaced.
    if (!doc || !doc->m_pDatabase || doc->m_bReadOnly || doc->m_nAuxKind != 2 || row < 0 ||
        row >= doc->GetRowCount() || !doc->GetCell(row, column).isEmpty())
        return;
    const int day = StrToInt(doc->RowCell(row, XC_DAY));
    if (day < 1 || day > 31)
        return;
    WriteRateOfDay(row, column, doc->m_strMonth + TwoDigits(day), doc->m_strCode, *doc->m_pDatabase);
}

COLORREF CVkxmView1::GetFieldColor(int column, int row, const QString& area)
{
    const CVkxmDoc1* doc = GetBookDoc();
    if (doc && area == kText && row >= 0 && row < doc->GetRowCount()) {
        // The operator is tested first, so a locked row stays grey even if its day carries the
        // error mark.
        if (!doc->RowOperator(row).isEmpty())
            return RGB(192, 192, 192);
        const QString& state = doc->m_rowStates[row];
        if (column >= 0 && column < state.size() && state[column] != u'0')
            return RGB(0, 0, 255);
    }
    return CForthView::GetFieldColor(column, row, area);
}

int CVkxmView1::DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area)
{
    return DrawSideCode(dc, row, column, area, XC_SIDE);
}

QString CVkxmView1::ShownCellText(int row, int column)
{
    QString words;
    return SideCodeWords(row, column, XC_SIDE, words) ? words : CXmEntryView::ShownCellText(row, column);
}

QString CVkxmView1::NoteText(const QString& note) const
{
    const CVkxmDoc1* doc = GetBookDoc();
    if (!doc)
        return QString();
    if (note == u"月初余额")
        return QStringLiteral("月初：") + BookBalanceText(doc->m_dOpening);
    // This text comes from UpdateMonthEndBalance and is empty until the sums have been computed
    // for the first time.
    if (note == u"月末余额")
        return QStringLiteral("月末：") + m_strMonthEnd;
    if (note == u"账户代码")
        return doc->m_strCode;
    if (note == u"账户名称")
        return doc->m_strName;
    if (note == u"辅助核算")
        return doc->m_strAuxName;
    if (note == u"时间")
        return doc->m_strMonth.left(4) + QStringLiteral("年") + doc->m_strMonth.mid(4, 2) + QStringLiteral("月");
    return QString();
}

void CVkxmView1::FillNoteWords(CFormHeadNote& note)
{
    // The list decides which names reach NoteText. A new system field has to be added in both
    // places, or the base class handles it.
    static const QStringList system = {QStringLiteral("月初余额"), QStringLiteral("月末余额"),
                                       QStringLiteral("账户代码"), QStringLiteral("账户名称"),
                                       QStringLiteral("辅助核算"), QStringLiteral("时间")};
    if (system.contains(note.sNote))
        note.sWords = NoteText(note.sNote);
    else
        CForthView::FillNoteWords(note);
}

bool CVkxmView1::IsCounterpartOnly(int row) const
{
    // Rows booked by the counterpart only are stored outside the balance.
    const CVkxmDoc1* doc = GetBookDoc();
    const int sColumn = ColumnOf(XC_SIDE);
    // Without a shown side column no row can be recognised as the counterpart's, so all rows count
    // in the balance.
    return doc && sColumn >= 0 && doc->GetCell(row, sColumn) == u"1";
}

void CVkxmView1::AddRowToSums(int row, QList<double>& sums)
{
    if (!IsCounterpartOnly(row))
        CXmEntryView::AddRowToSums(row, sums);
}

void CVkxmView1::UpdateMonthEndBalance()
{
    const CVkxmDoc1* doc = GetBookDoc();
    if (!doc)
        return;
    const int dColumn = ColumnOf(XC_DEBIT), cColumn = ColumnOf(XC_CREDIT);
    double debit = 0.0, credit = 0.0;
    for (int r = 0; r < doc->GetRowCount(); ++r) {
        if (IsCounterpartOnly(r))
            continue;
        if (dColumn >= 0)
            debit += StrToDouble(doc->GetCell(r, dColumn));
        if (cColumn >= 0)
            credit += StrToDouble(doc->GetCell(r, cColumn));
    }
    // An opening of 100 with debits of 300 and credits of 450 gives -50, shown as "50.00(贷)".
    const QString text = BookBalanceText(doc->m_dOpening + debit - credit);
    // ComputePageSums calls this with a drawing context at hand. A repaint requested without a
    // change could lead to the next computation and so to endless repainting.
    if (text != m_strMonthEnd) {
        m_strMonthEnd = text;
        viewport()->update();
    }
}

void CVkxmView1::ComputePageSums(CVkGridDC& dc)
{
    CForthView::ComputePageSums(dc);
    UpdateMonthEndBalance();
}

void CVkxmView1::OnPrepareContextMenu(QMenu* popup)
{
    CForthView::OnPrepareContextMenu(popup);
    if (!popup)
        return;
    QAction* before = InsertionPoint(popup);
    auto* action = new QAction(QStringLiteral("查账"), popup);
    action->setData(int(ID_XM_OPEN_BOOK));
    QObject::connect(action, &QAction::triggered, this, [this] { OnCmdMsg(ID_XM_OPEN_BOOK, nullptr); });
    // Both insertions go before the same entry, which puts the separator between the new command
    // and the cut command.
    popup->insertAction(before, action);
    popup->insertSeparator(before);
}

bool CVkxmView1::IsContextCommandEnabled(int id)
{
    if (id == ID_XM_OPEN_BOOK)
        return GetCurrentArea() == kText && HasRight(QStringLiteral("0201"));
    return CForthView::IsContextCommandEnabled(id);
}

bool CVkxmView1::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id != ID_XM_OPEN_BOOK)
        return CForthView::OnCmdMsg(id, ui);
    // With a ui object the call is a question about the command's state; without one it is the
    // command itself. The permission is checked for both, and true is returned even for a refused
    // command so that no other handler takes it.
    const bool allowed = IsContextCommandEnabled(id);
    if (ui)
        ui->Enable(allowed);
    else if (allowed)
        OnOpenBook();
    return true;
}

void CVkxmView1::OnOpenBook()
{
    const CVkxmDoc1* doc = GetBookDoc();
    if (doc && !doc->m_strCode.isEmpty())
        OpenModuleDocumentByKey(2, 122, 0, {QStringLiteral("01"), QStringLiteral("12"), doc->m_strCode});
}

void RegisterAccountMonthClasses()
{
    RegisterDocClass<CVkxmDoc1>(QStringLiteral("CVkxmDoc1"));
    RegisterViewClass(QStringLiteral("CVkxmView1"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        // A document of another class gets no view, which keeps the static cast in GetBookDoc
        // valid.
        auto* book = dynamic_cast<CVkxmDoc1*>(doc);
        return book ? new CVkxmView1(book, parent) : nullptr;
    });
}
