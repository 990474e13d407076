/*
 * Searches the voucher lines of a year by account, summary, amount, side and months, and lists the
 * hits in a grid. The dialog checks the conditions and builds both the SQL and a caption
 * describing them; the document keeps these, runs the SQL in LoadRows and fills its rows, and the
 * view draws them and opens the voucher of a row. The conditions live in a list of nine texts that
 * the dialog reads by position and the document writes back after a confirmed search. Each row
 * also carries two cells beyond the shown columns, for the account name and the date, which the
 * view relies on.
 */
#include "books/MarkyDoc.h"

#include "app/VkApp.h"
#include "books/BookText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubtDlg.h"
#include "admin/VkYearFile.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace {

// Codes of the result columns, equal to the last two digits of the numbers in GetDefaultColumns.
// GetDataColumnIndex turns a code into a position in the row, negative when the column is not
// shown, so a code must never index a row directly.
enum MarkyField : int {
    MF_YEAR = 2,
    MF_MONTH = 3,
    MF_DAY = 4,
    MF_CER = 5,
    MF_CODE = 6,
    MF_NAME = 7,
    MF_SUMMARY = 8,
    MF_SIDE = 9,
    MF_AMOUNT = 20,
};


// A typed amount as the voucher store keeps it (money's rounding rule, so 1.005 is 1.01), in
// the C locale with two decimals.
QString Fixed2(double value) { return QString::asprintf("%.2f", RoundAmount(value)); }

} // namespace

// ---------------------------------------------------------------- rows

QString GetAccountName(const QString& table, const QString& code, JetDb& db)
{
    // Both values go in with one arg call, so a "%1" inside the code is not taken for a
    // placeholder.
    return ExecScalarString(db, QStringLiteral("Select Rtrim(NA) From %1 Where KNO=%2").arg(table, JetQuote(code)));
}

// Appends the lines found by the statement to rows, which are not cleared first, and a total after
// two or more. The statement must supply the columns named below.
void CMarkyRow::LoadResults(const QString& sql, QList<CMarkyRow>& rows, JetDb& db, const QString& accountTable)
{
    VK_Dbset set(1, 1, 4, db);
    set.m_longNames = {QStringLiteral("F")};
    set.m_doubleNames = {QStringLiteral("MY")};
    set.m_textNames = {QStringLiteral("T"), QStringLiteral("CER"), QStringLiteral("KNO"), QStringLiteral("MRY")};
    set.Open(sql);
    // Account names are looked up once per code and kept here, as many lines usually share an
    // account.
    QHash<QString, QString> names;
    double net = 0.0;
    int count = 0;
    for (; !set.IsEOF(); set.MoveNext()) {
        CMarkyRow row;
        const QString t = set.m_textValues[0];
        // T is a date text of the form yyyymmdd.
        row.m_strYear = t.left(4);
        row.m_strMonth = t.mid(4, 2);
        row.m_strDay = t.mid(6, 2);
        row.m_strCer = set.m_textValues[1].trimmed();
        row.m_strCode = set.m_textValues[2].trimmed();
        row.m_strMry = set.m_textValues[3].trimmed();
        auto name = names.constFind(row.m_strCode);
        if (name == names.cend())
            name = names.insert(row.m_strCode, GetAccountName(accountTable, row.m_strCode, db));
        row.m_strName = *name;
        row.m_nSide = set.m_longValues[0];
        row.m_dAmount = set.m_doubleValues[0];
        // The side is 1 for debit and -1 for credit, so the sum is a balance: debit 100 and credit
        // 30 leave 70.
        net += row.m_nSide * row.m_dAmount;
        rows.append(row);
        ++count;
    }
    // A single line would only be repeated by its total.
    if (count >= 2) {
        CMarkyRow total;
        total.m_strMry = QStringLiteral("  合      计");
        // The balance is split again into a side and a positive amount: -70 becomes credit 70.
        // Date, voucher number and code stay empty, which later keeps the voucher command off this
        // row.
        total.m_nSide = net > 0.00001 ? 1 : net < -0.00001 ? -1 : 0;
        total.m_dAmount = std::fabs(net);
        rows.append(total);
    }
}

// ---------------------------------------------------------------- dialog

CMarkyDlg::CMarkyDlg(int isDoubleEntry, JetDb& db, const QStringList& c, const QString& year, QWidget* parent)
    : CVkDlg(871, parent), m_strYear(year), m_nDoubleEntry(isDoubleEntry), m_db(db)
{
    setWindowTitle(QStringLiteral("模糊账页条件"));
    // Positions in the list: 0 summary, 1 code, 2 and 3 amounts, 4 year, 5 and 6 months, 7
    // sorting, 8 side. The year comes as its own argument, and value() yields an empty text where
    // the list is too short.
    m_strSummary = c.value(0);
    m_strCode = c.value(1);
    m_strAmount1 = c.value(2);
    m_strAmount2 = c.value(3);
    m_strStartMonth = c.value(5);
    m_strEndMonth = c.value(6);
    m_nSortByAccount = c.value(7) != u"0" ? 1 : 0;
    // 1 is debit, 2 credit, and everything else becomes 3, no limit on the side.
    m_nSide = c.value(8) == u"1" ? 1 : c.value(8) == u"2" ? 2 : 3;

    auto* grid = new QGridLayout(this);
    const auto edit = [this](int id, const QString& type, int length) {
        auto* e = new CVkEdit(this);
        e->SetInputType(type, length);
        e->setMaxLength(length);
        SetControlId(e, id);
        return e;
    };
    m_pCode = edit(1019, QStringLiteral("CLASSNOSTRING"), 25);
    m_pSummary = edit(1018, QStringLiteral("STRING NOT |[]'\" "), 40);
    m_pAmount1 = edit(1187, QStringLiteral("STRING 0123456789.-"), 20);
    m_pAmount2 = edit(1105, QStringLiteral("STRING 0123456789.-"), 20);
    m_pStart = new QLineEdit(this);
    m_pEnd = new QLineEdit(this);
    m_pStart->setMaxLength(2);
    m_pEnd->setMaxLength(2);
    // The ids are how Refuse finds the field to focus, so they must match those passed in
    // CheckAndBuild.
    SetControlId(m_pStart, 1112);
    SetControlId(m_pEnd, 1113);
    auto* code = new QHBoxLayout;
    code->addWidget(m_pCode);
    code->addWidget(MakeButton(1192, QStringLiteral("浏览科目...")));
    // The picker right after its field.
    SetTabChain({m_pCode, GetDlgItem(1192)});
    grid->addWidget(new QLabel(QStringLiteral("科目："), this), 0, 0);
    grid->addLayout(code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("摘要："), this), 1, 0);
    grid->addWidget(m_pSummary, 1, 1);
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(m_pAmount1);
    amounts->addWidget(new QLabel(QStringLiteral("与"), this));
    amounts->addWidget(m_pAmount2);
    amounts->addWidget(new QLabel(QStringLiteral("之间"), this));
    grid->addWidget(new QLabel(QStringLiteral("金额在"), this), 2, 0);
    grid->addLayout(amounts, 2, 1);
    auto* months = new QHBoxLayout;
    months->addWidget(new QLabel(year + QStringLiteral(" 年"), this));
    months->addWidget(m_pStart);
    months->addWidget(new QLabel(QStringLiteral("月至"), this));
    months->addWidget(m_pEnd);
    months->addWidget(new QLabel(QStringLiteral("月"), this));
    grid->addLayout(months, 3, 1);
    const auto group = [this, grid](int row, const QString& title, std::initializer_list<QRadioButton**> buttons,
                                    const QStringList& texts) {
        // Each group has a parent widget of its own because radio buttons exclude one another
        // among siblings; in one parent, choosing a side would clear the sorting.
        auto* box = new QWidget(this);
        auto* line = new QHBoxLayout(box);
        line->addWidget(new QLabel(title, box));
        int k = 0;
        for (QRadioButton** b : buttons) {
            *b = new QRadioButton(texts[k++], box);
            line->addWidget(*b);
        }
        grid->addWidget(box, row, 1);
    };
    group(4, QStringLiteral("金额方向"), {&m_pDebit, &m_pCredit, &m_pBoth},
          {QStringLiteral("借方"), QStringLiteral("贷方"), QStringLiteral("自动")});
    group(5, QStringLiteral("排序方式"), {&m_pByDate, &m_pByAccount},
          {QStringLiteral("按日期"), QStringLiteral("按科目")});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(1, QStringLiteral("打开")));
    buttons->addWidget(MakeButton(2, QStringLiteral("关闭")));
    grid->addLayout(buttons, 6, 1);
    // Connected only now, since UpdateButtons reads all four fields and the sorting buttons, which
    // must exist by then.
    for (CVkEdit* e : {m_pCode, m_pSummary, m_pAmount1, m_pAmount2})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // textEdited comes from typing only, not from setText, so filling in the stored conditions
    // does not overturn the stored sorting. It makes sorting follow the code: by account once
    // there is one, by date when it is cleared.
    connect(m_pCode, &QLineEdit::textEdited, this, [this](const QString& text) {
        (text.trimmed().isEmpty() ? m_pByDate : m_pByAccount)->setChecked(true);
    });
}

bool CMarkyDlg::OnInitDialog()
{
    // DoDataExchange fills only the text fields, so the radio buttons are set here from the
    // members.
    const bool result = CVkDlg::OnInitDialog();
    (m_nSide == 1 ? m_pDebit : m_nSide == 2 ? m_pCredit : m_pBoth)->setChecked(true);
    (m_nSortByAccount ? m_pByAccount : m_pByDate)->setChecked(true);
    // When all stored conditions are empty no text changes and no signal arrives, so the buttons
    // need this first call.
    UpdateButtons();
    return result;
}

bool CMarkyDlg::DoDataExchange(bool save)
{
    if (save) {
        m_strCode = m_pCode->text().trimmed();
        m_strSummary = m_pSummary->text();
        m_strAmount1 = m_pAmount1->text().trimmed();
        m_strAmount2 = m_pAmount2->text().trimmed();
        m_strStartMonth = m_pStart->text().trimmed();
        m_strEndMonth = m_pEnd->text().trimmed();
        // Neither debit nor credit checked means 3, the same value the constructor falls back to.
        m_nSide = m_pDebit->isChecked() ? 1 : m_pCredit->isChecked() ? 2 : 3;
        m_nSortByAccount = m_pByAccount->isChecked() ? 1 : 0;
    } else {
        m_pCode->setText(m_strCode);
        m_pSummary->setText(m_strSummary);
        m_pAmount1->setText(m_strAmount1);
        m_pAmount2->setText(m_strAmount2);
        m_pStart->setText(m_strStartMonth);
        m_pEnd->setText(m_strEndMonth);
    }
    return true;
}

void CMarkyDlg::UpdateButtons()
{
    // The months do not count, as they merely narrow a search; without another condition the open
    // button stays disabled.
    const bool any = !m_pSummary->text().isEmpty() || !m_pCode->text().trimmed().isEmpty()
                     || !m_pAmount1->text().isEmpty() || !m_pAmount2->text().isEmpty();
    if (QWidget* open = GetDlgItem(1))
        open->setEnabled(any);
    // Sorting by account or date is a choice only when an account is given.
    const bool code = !m_pCode->text().trimmed().isEmpty();
    m_pByDate->setEnabled(code);
    m_pByAccount->setEnabled(code);
}

bool CMarkyDlg::OnCommand(int id)
{
    if (id == 1192) {
        OnBrowse();
        return true;
    }
    // The open command can arrive without a click on the button, so it is swallowed here while the
    // button is disabled.
    if (id == 1 && !GetDlgItem(1)->isEnabled())
        return true;
    return CVkDlg::OnCommand(id);
}

void CMarkyDlg::OnBrowse()
{
    CZwSubtDlg dialog(m_nDoubleEntry ? 1 : 0, m_db, 3, m_pCode->text().trimmed(), 0, 0, 0, 0, 0, 0, this);
    if (dialog.DoModal() == IDOK && !dialog.m_strLevelCode.isEmpty()) {
        // setText raises textChanged, which enables the sorting buttons, but not textEdited, so
        // sorting by account has to be chosen explicitly.
        m_pCode->setText(dialog.m_strLevelCode);
        m_pByAccount->setChecked(true);
        m_pSummary->setFocus();
    }
}

// Returns false in every case, so that a check can report, move the focus and fail in one return
// statement.
bool CMarkyDlg::Refuse(const QString& message, int focusId)
{
    VkMessageBox(message, MB_ICONWARNING, kProgramCaption);
    if (QWidget* w = GetDlgItem(focusId))
        w->setFocus();
    return false;
}

// Works on the members, so the fields must have been read into them before. Checks run from the
// cheapest mistakes to the search itself, and only when all pass are m_strCaption and m_strSql
// set; a refusal leaves the old SQL in place.
bool CMarkyDlg::CheckAndBuild()
{
    // An account matches itself and everything below it: "1001" finds "1001" and "1001-02" but not
    // "10012", because the dash stands before the wildcard.
    if (!m_strCode.isEmpty()
        && ExecScalarLong(m_db, QStringLiteral("Select Count(*) From %1 Where KNO=%2 Or KNO Like '%3-*'")
                                    .arg(AccountTable(), JetQuote(m_strCode), JetEscape(JetLikeLiteral(m_strCode))))
               < 1)
        return Refuse(QStringLiteral("给定的科代码不存在，请重输!"), 1019);
    if (!m_strAmount1.isEmpty() && !IsValidNumber(m_strAmount1, 0, 0))
        return Refuse(QStringLiteral("非法的金额，请重输!"), 1187);
    if (!m_strAmount2.isEmpty() && !IsValidNumber(m_strAmount2, 0, 0))
        return Refuse(QStringLiteral("非法的金额，请重输!"), 1105);
    const int start = ScanDecimalInt(m_strStartMonth);
    const int end = ScanDecimalInt(m_strEndMonth);
    const double a1 = StrToDouble(m_strAmount1);
    const double a2 = StrToDouble(m_strAmount2);
    // The order is compared only when both amounts differ from zero, since a field left empty also
    // counts as zero here.
    if (std::fabs(a1) > 0.00001 && std::fabs(a2) > 0.00001 && a1 - a2 > 0.00001)
        return Refuse(QStringLiteral("后一个金额应不小于前一个金额"), 1105);
    if (start < 1 || start > 12)
        return Refuse(QStringLiteral("起始月份不合理，请重输!"), 1112);
    if (end < 1 || end > 12 || end < start)
        return Refuse(QStringLiteral("终止月份不合理，请重输!"), 1113);
    // Blanks are dropped from the summary, so one made of blanks alone adds no condition.
    m_strSummary.remove(u' ');

    const QString lines = m_nDoubleEntry ? QStringLiteral("P0") : QStringLiteral("PX");
    // This count serves twice: it tells whether anything matches, and its text from " From" on
    // becomes the final query. Conditions added to it therefore apply to both. Val compares the
    // months as numbers, so "03" equals 3.
    QString count = QStringLiteral("Select Count(*) From %1 Where Val(TT)>=%2 And Val(TT)<=%3 And MK='4'")
                        .arg(lines)
                        .arg(start)
                        .arg(end);
    if (m_nSide == 1)
        count += QStringLiteral(" And F=1");
    else if (m_nSide == 2)
        count += QStringLiteral(" And F=-1");
    // Typed texts enter the statement quoted: a summary holding a quote is searched for.
    if (!m_strSummary.isEmpty())
        count += QStringLiteral(" And Instr(1,MRY,'%1',0)>0").arg(JetEscape(m_strSummary));
    if (!m_strCode.isEmpty())
        count += QStringLiteral(" And (KNO=%1 Or KNO Like '%2-*')")
                     .arg(JetQuote(m_strCode), JetEscape(JetLikeLiteral(m_strCode)));
    // Two different amounts form a range; otherwise the one that is not zero must match exactly.
    // 100 and 200 search between them, 100 and 100 or 100 and nothing search for 100, and 0 and 50
    // form a range from 0. The small tolerances absorb the rounding of doubles.
    const bool range = !m_strAmount1.isEmpty() && !m_strAmount2.isEmpty() && std::fabs(a1 - a2) > 0.00001;
    if (range)
        count += QStringLiteral(" And MY-%1>=-0.000001 And MY-%2<=0.000001").arg(Fixed2(a1), Fixed2(a2));
    else if (std::fabs(a1) > 0.00001)
        count += QStringLiteral(" And abs(MY-%1)<0.00001").arg(Fixed2(a1));
    else if (std::fabs(a2) > 0.00001)
        count += QStringLiteral(" And abs(MY-%1)<0.00001").arg(Fixed2(a2));
    // Counting first keeps a window without rows from opening and leaves the user in the dialog.
    if (ExecScalarLong(m_db, count) < 1)
        return Refuse(QStringLiteral("没有满足条件的记录"), 1018);

    m_strCaption.clear();
    if (!m_strCode.isEmpty())
        m_strCaption = QStringLiteral("账户：") + GetAccountName(AccountTable(), m_strCode, m_db);
    // The caption repeats the conditions in words, and its amount branches must stay in step with
    // those of the count above.
    if (start == end)
        m_strCaption += QStringLiteral("  %1 年 %2 月").arg(m_strYear).arg(start);
    else
        m_strCaption += QStringLiteral("  %1 年 %2 月 至 %3 月").arg(m_strYear).arg(start).arg(end);
    if (range)
        m_strCaption += QStringLiteral(" 金额在[%1 ～ %2]内").arg(Fixed2(a1), Fixed2(a2));
    else if (std::fabs(a1) > 0.00001)
        m_strCaption += QStringLiteral(" 限制金额 = %1").arg(Fixed2(a1));
    else if (std::fabs(a2) > 0.00001)
        m_strCaption += QStringLiteral(" 限制金额 = %1").arg(Fixed2(a2));
    if (m_nSide == 1)
        m_strCaption += QStringLiteral("(借方)");
    else if (m_nSide == 2)
        m_strCaption += QStringLiteral("(贷方)");
    if (!m_strSummary.isEmpty())
        m_strCaption += QStringLiteral(" 摘要包含“%1”").arg(m_strSummary);
    // "Select Count(*)" is 15 characters long, so mid(15) keeps everything from " From" on.
    // Changing the head of the count statement means changing this number.
    m_strSql = QStringLiteral("Select T,CER,KNO,MRY,F,MY ") + count.mid(15);
    // Single-entry books ignore the chosen sorting and always go by date, account and RN.
    if (!m_nDoubleEntry)
        m_strSql += QStringLiteral(" Order By T,KNO,RN");
    else
        m_strSql += m_nSortByAccount ? QStringLiteral(" Order By KNO,T,CER") : QStringLiteral(" Order By T,CER");
    return true;
}

// ---------------------------------------------------------------- document

QStringList& CMarkyDoc::Conditions()
{
    // The list of the template outlives the document, so a later search opened from the same
    // template starts with the last conditions; without a template the document uses its own. The
    // reference lets callers write straight into whichever it is.
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownConditions;
}

void CMarkyDoc::OnInitDocument()
{
    m_nBookKind = (m_nModule == 2 || m_nFlag == 127) ? 2 : 1;
    if (GetVkApp())
        ShowTemplateBox(false);
    CVkYearFile* year = books::OpenYearFile();
    m_strYear = QString::number(year ? year->GetYear() : 0);
    // Two cells follow the shown columns of each row: the account name at m_nDataCols and the date
    // at m_nDataCols + 1. LoadRows writes both.
    m_nExtraCells = 2;
    QStringList& c = Conditions();
    // A list of another length is not from this search and is replaced: the whole year, sorted by
    // date, either side.
    if (c.size() != 9)
        c = QStringList{QString(), QString(), QString(), QString(), m_strYear, QStringLiteral("01"),
                        QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("3")};
    // The stored list may come from a search in another year, so the year is set anew each time.
    c[4] = m_strYear;
}

bool CMarkyDoc::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    QStringList& c = Conditions();
    CMarkyDlg dialog(IsDoubleEntry() ? 1 : 0, *m_pDatabase, c, m_strYear);
    // Cancelling returns before anything is stored, so the last statement, caption and conditions
    // stay as they were.
    if (dialog.DoModal() != IDOK)
        return false;
    m_strSql = dialog.m_strSql;
    m_strCaption = dialog.m_strCaption;
    // Each value goes back to the position the dialog's constructor reads it from; position 4, the
    // year, is left alone.
    c[0] = dialog.m_strSummary;
    c[1] = dialog.m_strCode;
    c[2] = dialog.m_strAmount1;
    c[3] = dialog.m_strAmount2;
    c[5] = dialog.m_strStartMonth;
    c[6] = dialog.m_strEndMonth;
    c[7] = dialog.m_nSortByAccount ? QStringLiteral("1") : QStringLiteral("0");
    c[8] = QString::number(dialog.m_nSide);
    return true;
}

void CMarkyDoc::OnOpenFrame()
{
    // "#fy" is the mark MakeDefaultHeaderBlocks puts over the date columns; here it becomes the
    // year, such as "2024年".
    const QString year = m_strYear + QStringLiteral("年");
    for (CFormTopWord& block : m_template.m_topWords)
        block.sWords.replace(QStringLiteral("#fy"), year);
    LoadRows();
}

void CMarkyDoc::LoadRows()
{
    CVkWaitBox wait;
    // Starts from empty rows, as a refresh calls this again and would otherwise double the list.
    m_rows.clear();
    m_rowStates.clear();
    QList<CMarkyRow> found;
    if (m_pDatabase && !m_strSql.isEmpty())
        CMarkyRow::LoadResults(m_strSql, found, *m_pDatabase,
                               IsDoubleEntry() ? QStringLiteral("SUBT") : QStringLiteral("XM"));
    const bool nameShown = GetDataColumnIndex(MF_NAME) >= 0;
    for (const CMarkyRow& f : found) {
        AppendEmptyRow();
        // The reference holds only until the next row is appended, so it is taken afresh in each
        // pass.
        QStringList& row = m_rows.last();
        const auto set = [this, &row](int code, const QString& text) {
            // Columns the template does not show are skipped, so every field can be set without
            // asking first.
            const int c = GetDataColumnIndex(code);
            if (c >= 0)
                row[c] = text;
        };
        set(MF_YEAR, f.m_strYear);
        set(MF_MONTH, f.m_strMonth);
        set(MF_DAY, f.m_strDay);
        set(MF_CER, f.m_strCer);
        set(MF_CODE, f.m_strCode);
        set(MF_NAME, f.m_strName);
        set(MF_SUMMARY, f.m_strMry);
        // With no name column the name waits in the first extra cell, from which ShownCellText
        // takes it for the code column.
        if (!nameShown)
            row[m_nDataCols] = f.m_strName;
        // The full date is kept whole because the shown date columns may be missing; opening a
        // voucher needs it.
        row[m_nDataCols + 1] = f.m_strYear + f.m_strMonth + f.m_strDay;
        set(MF_SIDE, books::SideText(double(f.m_nSide)));
        set(MF_AMOUNT, books::AmountText(f.m_dAmount));
    }
}

void CMarkyDoc::GetDefaultTitle(CFormTemplate& form)
{
    // Three header rows leave room for a title over the date columns with their own words below
    // it.
    books::SetDefaultTitle(form, QStringLiteral("账簿记录搜索结果"), 3);
}

void CMarkyDoc::GetDefaultColumns(CFormTemplate& form)
{
    // In each entry the first number is the column code, with 100 added for a column that counts
    // as shown, and the second holds the two widths: 4040 is 40 in the grid and 40 when edited. A
    // "\" in a name breaks the heading into lines.
    books::SetDefaultColumns(*this, form, {
        {2, 404, 0, 0, QStringLiteral("年/STRING/MID")},
        {103, 202, 0, 0, QStringLiteral("月/STRING/MID")},
        {104, 202, 0, 0, QStringLiteral("日/STRING/MID")},
        {5, 404, 0, 0, QStringLiteral("凭证\\号码/STRING/MID")},
        {106, 3030, 0, 0, QStringLiteral("账户代码/STRING/LEFT")},
        {7, 3030, 0, 0, QStringLiteral("账 户 名 称/STRING/LEFT")},
        {108, 4040, 0, 0, QStringLiteral("摘        要/STRING/LEFT")},
        {109, 202, 0, 0, QStringLiteral("金额方向/STRING/MID")},
        {20, 1212, 2, 2, QStringLiteral("金      额/NUMBER/RIGHT")},
    });
}

int CMarkyDoc::BindColumn(CFormTemplate& form, int column)
{
    // The remainder removes the 100 of a shown column, so a column gets the same answer whether
    // shown or not. Only the voucher number's answer depends on the kind of book.
    switch (form.m_formulas[column].nType % 100) {
    case MF_MONTH:
    case MF_DAY:
    case MF_CODE:
    case MF_SUMMARY:
    case MF_SIDE:
    case MF_AMOUNT: return 1;
    case MF_CER: return IsDoubleEntry() ? 1 : 0;
    default: return 2;
    }
}

void CMarkyDoc::GetDefaultNotes(CFormTemplate& form)
{
    books::SetDefaultNotes(form, {
        {u"系统生成", u"条件", 0, 0, 0},       {u"第 #pp 页", u"页码", 0, 0, 90},
        {u"#pp", u"套打页码", 0, 0, 91},       {u"会计主管：", u"主管前导", 1, 0, 0},
        {u"系统生成", u"主管名", 1, 0, 10},    {u"制表：", u"制表员前导", 1, 0, 80},
        {u"", u"操作员(制表)", 1, 0, 88},
    });
}

void CMarkyDoc::MakeDefaultHeaderBlocks(CFormTemplate& form)
{
    // With a single header row the plain blocks are already made, and adding more would lay blocks
    // over them.
    if (!books::BeginHeaderBlocks(*this, form))
        return;
    const QHash<int, QString> dayWords = {{MF_YEAR, QStringLiteral("年")}, {MF_MONTH, QStringLiteral("月")},
                                          {MF_DAY, QStringLiteral("日")}};
    int first = -1;
    QList<int> found;
    // The year heads its own column only when year, month and day are side by side; otherwise
    // "#fy" goes over month and day.
    if (FindContiguousColumns(form, first, found, {MF_YEAR, MF_MONTH, MF_DAY}) && found.size() == 3)
        books::AddGroupBlocks(*this, form, {MF_YEAR, MF_MONTH, MF_DAY}, 3, QStringLiteral("#fy"), dayWords);
    else
        books::AddGroupBlocks(*this, form, {MF_MONTH, MF_DAY}, 2, QStringLiteral("#fy"), dayWords);
    AddHeaderBlocks(form, {MF_CER});
    // Without a name column the code column shows names, so its heading says account instead of
    // account code. The columns are looked up in the form passed in, which need not be the
    // document's own.
    if (GetDataColumnIndex(MF_NAME, &form) < 0) {
        if (const int c = GetDataColumnIndex(MF_CODE, &form); c >= 0)
            books::AddBlock(form, c + 1, 1, c + 1, form.nTopNum, QStringLiteral("账     户"));
    } else {
        AddHeaderBlocks(form, {MF_CODE, MF_NAME});
    }
    AddHeaderBlocks(form, {MF_SUMMARY});
    // With no words given, side and amount share one title through all the header rows when they
    // are neighbours.
    books::AddGroupBlocks(*this, form, {MF_SIDE, MF_AMOUNT}, 2, QStringLiteral("金    额"), {});
}

// ---------------------------------------------------------------- view

CMarkyView::CMarkyView(CMarkyDoc* document, QWidget* parent) : CZwQueryView(document, parent) {}

// Null when the view has no document of this class, so callers test the result first.
CMarkyDoc* CMarkyView::GetSearchDocument() const { return dynamic_cast<CMarkyDoc*>(GetDocument()); }

QString CMarkyView::GetHeadFieldText(const QString& field)
{
    CMarkyDoc* doc = GetSearchDocument();
    return doc && field == u"条件" ? doc->m_strCaption : QString();
}

void CMarkyView::FillNoteWords(CFormHeadNote& note)
{
    // Only the conditions note is filled from the search; page numbers, names and the rest are
    // left to the base view.
    if (note.sNote == u"条件")
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CZwQueryView::FillNoteWords(note);
}

QList<CZwQueryView::MenuItem> CMarkyView::GetContextMenuItems()
{
    return {{43111, QStringLiteral("查凭证")}, {}};
}

bool CMarkyView::IsCommandAllowed(int id, CCmdUI* ui)
{
    CMarkyDoc* doc = GetSearchDocument();
    bool enabled = doc != nullptr;
    if (doc && id == 43111) {
        const int c = doc->GetDataColumnIndex(MF_CER);
        // A voucher can be opened only from a cell of an existing row with a voucher number, in a
        // double-entry book with that column shown. The total row has no number and is thereby
        // excluded.
        enabled = doc->IsDoubleEntry() && c >= 0 && m_strArea == u"TEXT" && GetCurrentRow() < doc->GetRowCount()
                  && !doc->GetCell(GetCurrentRow(), c).isEmpty();
    }
    // ui is null when OnCmdMsg asks just for the answer before running a command.
    if (ui)
        ui->Enable(enabled);
    return enabled;
}

bool CMarkyView::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id != 43111 && id != ID_GRID_REFRESH)
        return CZwQueryView::OnCmdMsg(id, ui);
    // With ui given, the call only asks for the state of the command, so it must end here without
    // running it.
    if (ui) {
        IsCommandAllowed(id, ui);
        return true;
    }
    CMarkyDoc* doc = GetSearchDocument();
    // Checked again because a command may arrive without its state having been asked for; true
    // marks it as handled although nothing is done.
    if (!doc || !IsCommandAllowed(id, nullptr))
        return true;
    if (id == 43111) {
        const int row = GetCurrentRow();
        // The date comes from the second extra cell. The voucher column's index needs no test, as
        // IsCommandAllowed has just required it to be shown.
        OpenVoucherOf(doc->GetCell(row, doc->m_nDataCols + 1), doc->GetCell(row, doc->GetDataColumnIndex(MF_CER)));
    } else {
        // Refreshing runs the stored statement again without the dialog, then the view must reload
        // because the rows were replaced.
        doc->LoadRows();
        ReloadGrid();
    }
    return true;
}

// Without a name column the code column shows the subject's name.
bool CMarkyView::ShowsNameForCode(int row, int column) const
{
    CMarkyDoc* doc = GetSearchDocument();
    return doc && row >= 0 && row < doc->GetRowCount() && doc->GetDataColumnIndex(MF_NAME) < 0
        && column == doc->GetDataColumnIndex(MF_CODE);
}

QString CMarkyView::ShownCellText(int row, int column)
{
    // Other cells keep their usual text; only the code column without a name column beside it is
    // replaced, and the stored cell still holds the code.
    if (!ShowsNameForCode(row, column))
        return CForthView::ShownCellText(row, column);
    CMarkyDoc* doc = GetSearchDocument();
    return doc->GetCell(row, doc->m_nDataCols);
}

int CMarkyView::DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area)
{
    // 0 leaves the cell to the grid's normal drawing, 1 says it has been drawn here.
    if (area != u"TEXT" || !ShowsNameForCode(row, column))
        return 0;
    // Drawn with the text from ShownCellText, so the picture agrees with what the view reports for
    // the cell, and with the alignment of the code column.
    DrawFieldText(row, column, dc, ShownCellText(row, column), GetSearchDocument()->GetDataColumn(column).align, area, 0);
    return 1;
}
