/*
 * Loads the balances of an account's sub-accounts, lays them out as table rows and supplies the
 * default form for them. Nine stored condition texts become members when the document opens, can
 * be replaced from the query dialog, and then steer LoadData. LoadData fetches accounts and sums
 * first, because they can alter the layout number; only then does it rebuild the grid if needed
 * and format the rows. m_nWithTurnover and m_nMixed are shared by loading, default columns and
 * header blocks.
 */
#include "books/ZwFaShengEDoc.h"

#include "admin/VkYearFile.h"
#include "books/BookText.h"
#include "books/ZwFaShengEDlg.h"
#include "data/AccountCalendar.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "ui/VkWaitBox.h"

#include <QDate>

#include <cmath>

namespace {

// The display text of a table value: at least and at most so many decimals, no thousands
// separators, zero empty.
QString Shown(double value, int least, int most)
{
    return FormatNumber(value, 0, least, most).remove(u',').trimmed();
}

} // namespace

CZwFaShengEDoc::CZwFaShengEDoc() = default;

// Returns a reference, so assigning through it changes the stored list itself. With a template the
// list is the template's own; without one it lasts only as long as this document.
QStringList& CZwFaShengEDoc::Conditions()
{
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownConditions;
}

// Kinds 0 and 1 both get the quantity wording. PriceHeading switches on the same numbers, so a new
// kind needs a case in both.
QString CZwFaShengEDoc::QuantityHeading() const
{
    switch (m_nMixed) {
    case 2: return QStringLiteral("外币");
    case 3: return QStringLiteral("数量或外币");
    default: return QStringLiteral("数量");
    }
}

QString CZwFaShengEDoc::PriceHeading() const
{
    switch (m_nMixed) {
    case 2: return QStringLiteral("汇率");
    case 3: return QStringLiteral("单价或汇率");
    default: return QStringLiteral("单价");
    }
}

// ---------------------------------------------------------------- opening

void CZwFaShengEDoc::OnInitDocument()
{
    m_nBookKind = (m_nModule == 2 || m_nFlag == 126) ? 2 : 1;
    // Kept because BuildGrid overwrites m_entry.nForm with the layout number; OnCloseDocument puts
    // this value back.
    m_nEntryForm = m_entry.nForm;
    m_nMixed = 0;
    m_nExtraCells = 5;
    CVkYearFile* year = books::OpenYearFile();
    m_strYear = QString::number(year ? year->GetYear() : 0);
    QStringList& c = Conditions();
    // A list of any other length is replaced whole, so the nine indexed reads below stay within
    // it. The defaults have no account, level 1, and every switch off except the second option.
    if (c.size() != 9) {
        const int month = QDate::currentDate().month();
        c = QStringList{m_pDatabase ? FormatMonthBoundary(*m_pDatabase, month, false) : QString(),
                        m_pDatabase ? FormatMonthBoundary(*m_pDatabase, month, true) : QString(),
                        QString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
                        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    }
    // The stored dates follow the year file that is open.
    m_strStart = m_strYear + c[0].mid(4, 4);
    // Only month and day come from the stored text: "20230331" with year 2024 open becomes
    // "20240331".
    m_strEnd = m_strYear + c[1].mid(4, 4);
    m_strCode = c[2];
    m_strLevel = c[3];
    m_nOption1 = ScanDecimalInt(c[4]);
    m_nOption2 = ScanDecimalInt(c[5]);
    m_nDropZeroBalance = ScanDecimalInt(c[6]);
    m_nDropZeroTurnover = ScanDecimalInt(c[7]);
    m_nWithTurnover = ScanDecimalInt(c[8]);
    // m_nMixed is still 0 here, so this is just m_nWithTurnover; LoadData corrects it once the
    // accounts are read.
    m_nLayout = LayoutNumber();
}

bool CZwFaShengEDoc::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    // The dialog works with a balance-only flag, the inverse of m_nWithTurnover, so the value is
    // flipped here and again in TakeConditions. Cancelling returns before anything is stored.
    CZwFaShengEDlg dialog(IsDoubleEntry() ? 1 : 0, *m_pDatabase, m_strStart, m_strEnd, m_strCode, m_strLevel,
                          m_nOption1, m_nOption2, m_nDropZeroBalance, m_nDropZeroTurnover, m_nWithTurnover ? 0 : 1);
    if (dialog.DoModal() != IDOK)
        return false;
    TakeConditions(dialog);
    return true;
}

void CZwFaShengEDoc::TakeConditions(const CZwFaShengEDlg& dialog)
{
    m_strStart = dialog.m_strStartDate;
    m_strEnd = dialog.m_strEndDate;
    m_strCode = dialog.m_strCode;
    m_strLevel = dialog.m_strLevel;
    m_nOption1 = dialog.m_nCheck1052;
    m_nOption2 = dialog.m_nCheck1054;
    m_nDropZeroBalance = dialog.m_nDropZeroBalance;
    m_nDropZeroTurnover = dialog.m_nDropZeroTurnover;
    m_nWithTurnover = dialog.m_nBalanceOnly ? 0 : 1;
    m_nLayout = LayoutNumber();
    // OnInitDocument reads these nine texts back by index, so adding or moving one means changing
    // both places and the size test there.
    Conditions() = QStringList{m_strStart,
                               m_strEnd,
                               m_strCode,
                               m_strLevel,
                               QString::number(m_nOption1),
                               QString::number(m_nOption2),
                               QString::number(m_nDropZeroBalance),
                               QString::number(m_nDropZeroTurnover),
                               QString::number(m_nWithTurnover)};
}

void CZwFaShengEDoc::OnOpenFrame()
{
    // LoadData finds the account name that GetTitleDetail puts in the title, so the title comes
    // second.
    LoadData();
    SetTitle();
}

QString CZwFaShengEDoc::GetTitleDetail() const
{
    return m_strName.isEmpty() ? m_strCode : m_strCode + u' ' + m_strName;
}

void CZwFaShengEDoc::OnCloseDocument()
{
    SetModifiedFlag(false);
    m_entry.nForm = m_nEntryForm;
    CVkDoc::OnCloseDocument();
}

void CZwFaShengEDoc::BuildGrid()
{
    m_entry.nForm = m_nLayout;
    if (m_bInMemoryTemplate)
        books::BuildDefaultGrid(*this);
    else
        CVkDoc::BuildGrid();
}

// ---------------------------------------------------------------- loading

void CZwFaShengEDoc::LoadSums(QStringList& codes, QStringList& names, CZwBalanceSums& sums)
{
    JetDb& db = *m_pDatabase;
    CZwSubt root(IsDoubleEntry() ? 1 : 0);
    root.Code() = m_strCode;
    CVkDataArray accounts;
    // Level "0" lists the whole tree below the current code, any other text only the direct
    // children.
    if (m_strLevel == u"0")
        root.LoadTree(db, accounts);
    else
        root.LoadList(db, accounts, VK_FIND_CHILDREN);
    const CZwBookRow query(IsDoubleEntry() ? QStringLiteral("P0") : QStringLiteral("PX"));
    query.LoadBalanceSums(m_nOption1, m_nOption2, m_nDropZeroBalance, m_nDropZeroTurnover, m_strCode, m_strStart,
                          m_strEnd, query.m_strKey, db, m_nMixed, accounts, sums);
    // The accounts are copied out only after LoadBalanceSums has had the list, together with the
    // switches for dropping zero accounts. FormatRows pairs codes, names and sums purely by index,
    // so all three must follow the same order.
    codes.clear();
    names.clear();
    for (int i = 0; i < accounts.GetSize(); ++i) {
        codes << accounts[i].m_textValues[CZwSubt::KNO];
        names << accounts[i].m_textValues[CZwSubt::NA];
    }
}

void CZwFaShengEDoc::LoadData()
{
    QStringList codes, names;
    CZwBalanceSums sums;
    LoadSums(codes, names, sums);
    // m_nMixed may have changed during LoadSums. With turnover on, going from kind 0 to kind 3
    // moves the layout from 1 to 1 + 4 x 3 = 13. The rebuild must precede FormatRows, which looks
    // up column positions and writes hidden cells behind m_nDataCols.
    if (LayoutNumber() != m_nLayout) {
        m_nLayout = LayoutNumber();
        BuildGrid();
    }
    // Cleared first so that an empty or unknown code does not keep the previous account's name.
    m_strName.clear();
    if (!m_strCode.isEmpty()) {
        CZwSubt account(IsDoubleEntry() ? 1 : 0);
        account.Code() = m_strCode;
        if (account.Find(*m_pDatabase, VK_FIND_SELF, false) > 0)
            m_strName = account.Name();
    }
    FormatRows(codes, names, sums);
}

void CZwFaShengEDoc::FormatRows(const QStringList& codes, const QStringList& names, const CZwBalanceSums& sums)
{
    CVkWaitBox wait;
    m_rows.clear();
    m_rowStates.clear();
    const int code = GetDataColumnIndex(BT_CODE);
    const int name = GetDataColumnIndex(BT_NAME);
    const int openSide = GetDataColumnIndex(BT_OPEN_SIDE);
    const int closeSide = GetDataColumnIndex(BT_CLOSE_SIDE);
    for (int i = 0; i < codes.size(); ++i) {
        AppendEmptyRow();
        QStringList& row = m_rows.last();
        // Fields without a column in the current layout are skipped, so one sequence of calls
        // serves every layout.
        const auto set = [this, &row](int field, const QString& text) {
            const int c = GetDataColumnIndex(field);
            if (c >= 0)
                row[c] = text;
        };
        if (code >= 0)
            row[code] = codes[i];
        // Without a name column the name goes to a hidden cell, from which the view shows it in
        // place of the code.
        if (name >= 0)
            row[name] = names[i];
        else
            row[m_nDataCols + BX_NAME] = names[i];

        const double debit = sums[ZW_SUM_DEBIT_AMOUNT].value(i);
        const double debitQty = sums[ZW_SUM_DEBIT_QTY].value(i);
        const double credit = sums[ZW_SUM_CREDIT_AMOUNT].value(i);
        const double creditQty = sums[ZW_SUM_CREDIT_QTY].value(i);
        double close = sums[ZW_SUM_CLOSING_AMOUNT].value(i);
        double closeQty = sums[ZW_SUM_CLOSING_QTY].value(i);
        // Opening figures are worked back from the closing ones: closing 100, credit 30 and debit
        // 50 give 100 + 30 - 50 = 80. This needs the signed closing values, so it comes before
        // sided() alters them.
        double open = close + credit - debit;
        double openQty = closeQty + creditQty - debitQty;
        const auto price = [](double amount, double quantity) {
            // A quantity within 0.00001 of zero gives price 0 instead of a division. A negative
            // result also becomes 0: -50 over 10 ends as 0, while -50 over -10 stays 5.
            const double p = std::fabs(quantity) > 0.00001 ? amount / quantity : 0.0;
            return p < -0.00001 ? 0.0 : p;
        };
        const double openPrice = price(open, openQty);
        const double debitPrice = price(debit, debitQty);
        const double creditPrice = price(credit, creditQty);
        const double closePrice = price(close, closeQty);

        // Splits a signed balance into side and figure. The hidden cells take the signed text
        // first, because the view's page sums need the sign that the visible cell loses: -250.5 is
        // kept as "-250.50" but shown as 贷 and 250.5.
        const auto sided = [&](double& amount, double& quantity, int sideColumn, int amountExtra, int qtyExtra) {
            row[m_nDataCols + amountExtra] = QString::asprintf("%.2f", amount);
            row[m_nDataCols + qtyExtra] = QString::asprintf("%.4f", quantity);
            int g = 1;
            // Without a side column g stays 1 and the figure keeps its own sign. With one, the
            // quantity decides only when the amount is practically zero; if both are, the side
            // stays blank.
            if (sideColumn >= 0) {
                if (amount > 0.00001)
                    g = 1;
                else if (amount < -0.00001)
                    g = -1;
                else if (quantity > 0.00001)
                    g = 1;
                else if (quantity < -0.00001)
                    g = -1;
                else
                    g = 0;
                row[sideColumn] = g > 0 ? QStringLiteral("借") : g < 0 ? QStringLiteral("贷") : QString();
            }
            // One factor serves both, so amount -100 with quantity 5 shows 贷, 100 and -5. A factor
            // of 0 clears remainders below the threshold.
            amount *= g;
            quantity *= g;
        };
        sided(open, openQty, openSide, BX_OPEN, BX_OPEN_QTY);
        sided(close, closeQty, closeSide, BX_CLOSE, BX_CLOSE_QTY);

        set(BT_OPEN_QTY, Shown(openQty, 2, 4));
        set(BT_OPEN_PRICE, Shown(openPrice, 0, 4));
        set(BT_OPEN, Shown(open, 0, 2));
        set(BT_DEBIT_QTY, Shown(debitQty, 2, 4));
        set(BT_DEBIT_PRICE, Shown(debitPrice, 0, 4));
        set(BT_DEBIT, Shown(debit, 0, 2));
        set(BT_CREDIT_QTY, Shown(creditQty, 2, 4));
        set(BT_CREDIT_PRICE, Shown(creditPrice, 0, 4));
        set(BT_CREDIT, Shown(credit, 0, 2));
        set(BT_CLOSE_QTY, Shown(closeQty, 2, 4));
        set(BT_CLOSE_PRICE, Shown(closePrice, 0, 4));
        set(BT_CLOSE, Shown(close, 0, 2));
    }
}

int CZwFaShengEDoc::GoUpAccount(QString& code, int apply)
{
    // The code being left is handed back so that the view can find its row in the parent's
    // listing.
    code = m_strCode;
    if (m_strCode.isEmpty())
        return 0;
    if (apply) {
        // Codes are cut at the last dash: "1001-02-03" leads to "1001-02", and "1001" to the empty
        // code, where the way up ends.
        const qsizetype dash = m_strCode.lastIndexOf(u'-');
        m_strCode = dash < 0 ? QString() : m_strCode.left(dash);
    }
    return 1;
}

int CZwFaShengEDoc::GoDownAccount(const QString& code, int apply)
{
    if (code.isEmpty() || !m_pDatabase)
        return 0;
    CZwSubt account(IsDoubleEntry() ? 1 : 0);
    account.Code() = code;
    // The count is taken to include the account itself, so 1 or less means there is nothing below
    // it to list.
    if (account.Find(*m_pDatabase, VK_FIND_SUBTREE, false) <= 1)
        return 0;
    if (apply)
        m_strCode = code;
    return 1;
}

// ---------------------------------------------------------------- the template

void CZwFaShengEDoc::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("账户余额及发生额表"), 2);
}

void CZwFaShengEDoc::GetDefaultColumns(CFormTemplate& form)
{
    // t and q come from the two inputs of the layout number. Types above 100 carry the field code
    // in their last two digits, as 126 does for BT_CLOSE (26).
    const bool t = m_nWithTurnover != 0;
    const bool q = m_nMixed != 0;
    books::SetDefaultColumns(*this, form, {
        {2, 1414, 0, 0, QStringLiteral("账户代码/CLASSNOSTRING/LEFT")},
        {t ? 3 : 103, 4040, 0, 0, QStringLiteral("账户名称/MDBSTRING/LEFT")},
        {104, 202, 0, 0, QStringLiteral("期初余额方向/STRING/MID"), t},
        {130, 808, 0, 4, QStringLiteral("期初数量/NUMBER/RIGHT"), t && q},
        {140, 1010, 2, 4, QStringLiteral("期初单价/NUMBER/RIGHT"), t && q},
        {120, 1212, 2, 2, QStringLiteral("期初余额/NUMBER/RIGHT"), t},
        {133, 707, 0, 4, QStringLiteral("借方数量发生数/NUMBER/RIGHT"), t && q},
        {143, 909, 2, 4, QStringLiteral("借发生额单价/NUMBER/RIGHT"), t && q},
        {123, 1010, 2, 2, QStringLiteral("借方发生额/NUMBER/RIGHT"), t},
        {134, 707, 0, 4, QStringLiteral("贷方数量发生数/NUMBER/RIGHT"), t && q},
        {144, 909, 2, 4, QStringLiteral("贷发生额单价/NUMBER/RIGHT"), t && q},
        {124, 1010, 2, 2, QStringLiteral("贷方发生额/NUMBER/RIGHT"), t},
        {125, 202, 0, 0, QStringLiteral("期末余额方向/STRING/MID")},
        {136, 808, 0, 4, QStringLiteral("期末数量/NUMBER/RIGHT"), q},
        {146, 1010, 2, 4, QStringLiteral("期末单价/NUMBER/RIGHT"), q},
        {126, 1212, 2, 2, QStringLiteral("期末余额/NUMBER/RIGHT")},
    });
}

int CZwFaShengEDoc::BindColumn(CFormTemplate& form, int column)
{
    return form.m_formulas[column].nType % 100 == BT_CODE ? 1 : 2;
}

void CZwFaShengEDoc::GetDefaultNotes(CFormTemplate& form)
{
    books::SetDefaultNotes(form, {
        {u"账户代码：", u"账户代码前导", 0, 0, 1}, {u"系统生成", u"账户代码", 0, 0, 10},
        {u"账户名称：", u"账户名称前导", 0, 1, 1}, {u"系统生成", u"账户名称", 0, 1, 10},
        {u"系统生成", u"日期", 0, 1, 40},        {u"第 #pp 页", u"页码", 0, 1, 85},
        {u"#pp", u"套打页码", 0, 1, 86},         {u"会计主管：", u"主管前导", 1, 0, 0},
        {u"系统生成", u"主管名", 1, 0, 10},      {u"制表：", u"制表员前导", 1, 0, 80},
        {u"", u"操作员(制表)", 1, 0, 88},
    });
}

void CZwFaShengEDoc::MakeDefaultHeaderBlocks(CFormTemplate& form)
{
    if (!books::BeginHeaderBlocks(*this, form))
        return;
    const bool q = m_nMixed != 0;
    // When the name is shown in the code column, that column gets a single 账户 block instead of two
    // headings.
    if (GetDataColumnIndex(BT_NAME, &form) >= 0)
        AddHeaderBlocks(form, {BT_CODE, BT_NAME});
    else if (const int c = GetDataColumnIndex(BT_CODE, &form); c >= 0)
        books::AddBlock(form, c + 1, 1, c + 1, form.nTopNum, QStringLiteral("账    户"));
    const QString amount = QStringLiteral("金额");
    const auto balanceWords = [&](int side, int qty, int price, int value) {
        return q ? QHash<int, QString>{{side, QStringLiteral("向")}, {qty, QuantityHeading()},
                                       {price, PriceHeading()}, {value, amount}}
                 : QHash<int, QString>{};
    };
    books::AddGroupBlocks(*this, form, {BT_OPEN_SIDE, BT_OPEN_QTY, BT_OPEN_PRICE, BT_OPEN}, 1,
                          QStringLiteral("期初余额"), balanceWords(BT_OPEN_SIDE, BT_OPEN_QTY, BT_OPEN_PRICE, BT_OPEN));
    if (q) {
        books::AddGroupBlocks(*this, form, {BT_DEBIT_QTY, BT_DEBIT_PRICE, BT_DEBIT}, 1, QStringLiteral("借方发生额"),
                              {{BT_DEBIT_QTY, QuantityHeading()}, {BT_DEBIT_PRICE, PriceHeading()}, {BT_DEBIT, amount}});
        books::AddGroupBlocks(*this, form, {BT_CREDIT_QTY, BT_CREDIT_PRICE, BT_CREDIT}, 1, QStringLiteral("贷方发生额"),
                              {{BT_CREDIT_QTY, QuantityHeading()}, {BT_CREDIT_PRICE, PriceHeading()},
                               {BT_CREDIT, amount}});
    } else {
        // With one amount per side, debit and credit share a group; with quantities each side
        // needs its own group of three columns.
        books::AddGroupBlocks(*this, form, {BT_DEBIT, BT_CREDIT}, 2, QStringLiteral("发  生  额"),
                              {{BT_DEBIT, QStringLiteral("借方")}, {BT_CREDIT, QStringLiteral("贷方")}});
    }
    books::AddGroupBlocks(*this, form, {BT_CLOSE_SIDE, BT_CLOSE_QTY, BT_CLOSE_PRICE, BT_CLOSE}, 1,
                          QStringLiteral("期末余额"),
                          balanceWords(BT_CLOSE_SIDE, BT_CLOSE_QTY, BT_CLOSE_PRICE, BT_CLOSE));
}
