/*
 * Shows an account book: takes the query, derives a layout from the account, loads the rows
 * through the matching row class and writes them as texts into the grid. The query lives in
 * members and is mirrored in a list of nine condition texts. m_nLayout steers nearly everything
 * after that: the columns, the header blocks, the loader and the layout method. The multi-column
 * book differs in that its columns come from the account's data, so its grid can only be built
 * after its rows are loaded.
 */
#include "books/ZwSanLDoc.h"

#include "admin/VkYearFile.h"
#include "books/BookSql.h"
#include "books/BookText.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "ui/VkWaitBox.h"

#include <cmath>

namespace {

// The order is start month, end month, code, output mode, detail flag, the two options,
// multi-column wish and hiding of empty columns. OnInitDocument and QueryBeforeLoad address these
// texts by index.
const QStringList kDefaultConditions = {QStringLiteral("01"), QStringLiteral("12"), QString(),
                                        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                                        QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")};

} // namespace

CZwSanLDoc::CZwSanLDoc() = default;

// Callers write through the returned reference. With a template the query therefore stays in the
// template's list, and the next document opened on it starts from there.
QStringList& CZwSanLDoc::Conditions()
{
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownConditions;
}

QString CZwSanLDoc::QuantityName() const
{
    return m_nLayout == 2 ? QStringLiteral("外币数") : QStringLiteral("数  量");
}

QString CZwSanLDoc::PriceName() const
{
    return m_nLayout == 2 ? QStringLiteral("汇  率") : QStringLiteral("单  价");
}

// A row outside the grid gives an empty text, because value() falls back to a default.
QString CZwSanLDoc::RowDate(int row) const { return m_rows.value(row).value(m_nDataCols); }
QString CZwSanLDoc::RowCer(int row) const { return m_rows.value(row).value(m_nDataCols + 1); }

// In automatic mode a multi-column book and a single account show vouchers, while several accounts
// in another layout are summed by month. Modes 1 and 2 override this.
int CZwSanLDoc::DetailFlagFor(int mode) const
{
    if (mode == 1)
        return 1;
    if (mode == 2)
        return 0;
    return (m_nLayout == 9 || !m_nSeveral) ? 1 : 0;
}

// ---------------------------------------------------------------- opening

void CZwSanLDoc::OnInitDocument()
{
    m_nBookKind = (m_nModule == 2 || m_nFlag == 122) ? 2 : 1;
    m_nEntryForm = m_entry.nForm;
    m_nLayout = m_entry.nForm;
    CVkYearFile* year = books::OpenYearFile();
    m_strYear = QString::number(year ? year->GetYear() : 0);
    m_strPeriod = m_strYear + QStringLiteral(" 年 01 月至 12 月");
    // Room for the hidden date and voucher number, which AddBookRow writes at m_nDataCols and the
    // cell after it.
    m_nExtraCells = 2;
    m_nOutputMode = 0;
    m_nDetail = 1;
    QStringList& c = Conditions();
    // A list of any other length is replaced whole, so that the indexes 0 to 8 below exist.
    if (c.size() != 9)
        c = kDefaultConditions;
    m_strStart = c[0];
    m_strEnd = c[1];
    m_strCode = c[2];
    m_nOutputMode = ScanDecimalInt(c[3]);
    m_nDetail = ScanDecimalInt(c[4]);
    m_nOption1 = ScanDecimalInt(c[5]);
    m_nOption2 = ScanDecimalInt(c[6]);
    m_nMultiWish = ScanDecimalInt(c[7]);
    m_nHideEmpty = ScanDecimalInt(c[8]);
}

bool CZwSanLDoc::OpenWithParams(QStringList params)
{
    if (params.size() != 3)
        return false;
    const QString& start = params[0];
    const QString& end = params[1];
    // Months are compared as text, which orders two-digit months correctly: "09" to "10" passes,
    // "11" to "03" is refused. The members are set only after every check, so a refused call
    // leaves the query as it was.
    if (start < QStringLiteral("01") || end > QStringLiteral("12") || start > end || params[2].isEmpty())
        return false;
    m_strStart = start;
    m_strEnd = end;
    m_strCode = params[2];
    return true;
}

bool CZwSanLDoc::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    CZwSubtDlg dialog(IsDoubleEntry() ? 1 : 0, *m_pDatabase, 3, m_strCode, 1, 0, m_nOption1, m_nOption2,
                      m_nMultiWish, m_nHideEmpty);
    dialog.m_strQueryTime = m_strYear + m_strStart + m_strEnd;
    // On cancel neither the members nor the condition list have been touched.
    if (dialog.DoModal() != IDOK)
        return false;
    m_strStart = dialog.m_strStartMonth;
    m_strEnd = dialog.m_strEndMonth;
    m_strCode = dialog.m_strCurrent;
    m_nOption1 = dialog.m_nUnreviewed;
    m_nOption2 = dialog.m_nOwnBook;
    m_nMultiWish = dialog.m_nMultiColumn;
    m_nHideEmpty = dialog.m_nHideEmpty;
    QStringList& c = Conditions();
    if (c.size() != 9)
        c = kDefaultConditions;
    // Indexes 3 and 4, the output mode and the detail flag, are left alone because the dialog
    // returns no value for them.
    c[0] = m_strStart;
    c[1] = m_strEnd;
    c[2] = m_strCode;
    c[5] = QString::number(m_nOption1);
    c[6] = QString::number(m_nOption2);
    c[7] = QString::number(m_nMultiWish);
    c[8] = QString::number(m_nHideEmpty);
    return true;
}

void CZwSanLDoc::OnOpenFrame()
{
    // The order matters. BuildBook reads the layout and detail flag that MakeCaption sets, and
    // both may rebuild the grid, so the year goes into the header blocks last.
    MakeCaption();
    BuildBook();
    SetYearInHeaders();
}

QString CZwSanLDoc::GetTitleDetail() const
{
    // The kind of book too: one account is kept as a ledger and as a multi-column book.
    QString account = m_strFullName.isEmpty() ? m_strCode : m_strCode + u' ' + m_strFullName;
    if (m_nMultiWish)
        account += QStringLiteral(" 多栏");
    return m_strBookTitle.isEmpty() ? account : m_strBookTitle + u' ' + account;
}

void CZwSanLDoc::OnCloseDocument()
{
    SetModifiedFlag(false);
    // The condition list belongs to the entry, whatever layout the book showed last.
    m_entry.nForm = m_nEntryForm;
    CVkDoc::OnCloseDocument();
}

void CZwSanLDoc::SetYearInHeaders()
{
    const QString year = m_strYear + QStringLiteral("年");
    // Once replaced, the placeholder is gone, so another call changes nothing until the blocks are
    // made anew.
    for (CFormTopWord& block : m_template.m_topWords)
        block.sWords.replace(QStringLiteral("#fy"), year);
}

// ---------------------------------------------------------------- the template

void CZwSanLDoc::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("会计账簿"), 3);
}

void CZwSanLDoc::GetDefaultColumns(CFormTemplate& form)
{
    const bool qty = m_nLayout == 1 || m_nLayout == 2;
    const bool amounts = m_nLayout != 9;
    const QString qtyFormat = QuantityName() + QStringLiteral("/NUMBER/RIGHT");
    const QString priceFormat = PriceName() + QStringLiteral("/NUMBER/RIGHT");
    // The first number modulo 100 is the ZwBookField code, so 130 is BF_DEBIT_QTY. Where an entry
    // ends in a condition, it ties the column to the book kind or layout; BindColumn tests the
    // same conditions and has to be changed along with it.
    books::SetDefaultColumns(*this, form, {
        {2, 404, 0, 0, QStringLiteral("年/STRING/MID")},
        {103, 202, 0, 0, QStringLiteral("月/STRING/MID")},
        {104, 202, 0, 0, QStringLiteral("日/STRING/MID")},
        {5, 404, 0, 0, QStringLiteral("凭证\\号码/STRING/MID"), IsDoubleEntry()},
        {106, 4040, 0, 0, QStringLiteral("摘        要/STRING/LEFT")},
        {130, 1010, 0, 4, qtyFormat, qty},
        {140, 1010, 2, 4, priceFormat, qty},
        {20, 1212, 2, 2, QStringLiteral("借方发生额/NUMBER/RIGHT"), amounts},
        {132, 1010, 0, 4, qtyFormat, qty},
        {142, 1010, 2, 4, priceFormat, qty},
        {22, 1212, 2, 2, QStringLiteral("贷方发生额/NUMBER/RIGHT"), amounts},
        {23, 303, 0, 0, QStringLiteral("余额方向/STRING/MID")},
        {134, 1010, 0, 4, qtyFormat, qty},
        {144, 1010, 2, 4, priceFormat, qty},
        {24, 1212, 2, 2, QStringLiteral("余      额/NUMBER/RIGHT")},
        {50, 303, 0, 0, QStringLiteral("操\\作\\员/STRING/MID")},
    });
}

int CZwSanLDoc::BindColumn(CFormTemplate& form, int column)
{
    switch (form.m_formulas[column].nType % 100) {
    case BF_CER: return IsDoubleEntry() ? 1 : 0;
    case BF_MONTH:
    case BF_DAY:
    case BF_SUMMARY:
    case BF_SIDE:
    case BF_BALANCE: return 1;
    case BF_DEBIT:
    case BF_CREDIT: return m_nLayout != 9 ? 1 : 0;
    case BF_DEBIT_QTY:
    case BF_CREDIT_QTY:
    case BF_BALANCE_QTY:
    case BF_DEBIT_PRICE:
    case BF_CREDIT_PRICE:
    case BF_BALANCE_PRICE: return (m_nLayout == 1 || m_nLayout == 2) ? 1 : 0;
    // The year and operator columns are not listed above and get 2 as well.
    default: return 2;
    }
}

void CZwSanLDoc::GetDefaultNotes(CFormTemplate& form)
{
    QList<books::BookNote> notes = {
        {u"账户代码：", u"账户代码前导", 0, 0, 1}, {u"系统生成", u"账户代码", 0, 0, 10},
        {u"账户名称：", u"账户名称前导", 0, 1, 1}, {u"系统生成", u"账户名称", 0, 1, 10},
        {u"系统生成", u"日期", 0, 0, 45},
    };
    // Only these two layouts get a text in m_strAux from MakeCaption: the FZN text for quantities,
    // the currency name for foreign amounts.
    if (m_nLayout == 1 || m_nLayout == 2) {
        notes.append({m_nLayout == 1 ? u"数量单位：" : u"币    种：", u"辅助核算类型名", 0, 0, 80});
        notes.append({u"系统生成", u"辅助核算", 0, 0, 88});
    }
    notes += QList<books::BookNote>{{u"第 #pp 页", u"页码", 0, 1, 88},  {u"#pp", u"套打页码", 0, 1, 89},
                                    {u"会计主管：", u"主管前导", 1, 0, 0}, {u"系统生成", u"主管名", 1, 0, 10},
                                    {u"制表：", u"制表员前导", 1, 0, 80},  {u"", u"操作员(制表)", 1, 0, 88}};
    books::SetDefaultNotes(form, notes);
}

void CZwSanLDoc::MakeDefaultHeaderBlocks(CFormTemplate& form)
{
    if (!books::BeginHeaderBlocks(*this, form))
        return;
    // Only a placeholder here; SetYearInHeaders puts the real year in after the book is built.
    const QString year = QStringLiteral("#fy");
    const QHash<int, QString> dayWords = {{BF_YEAR, QStringLiteral("年")}, {BF_MONTH, QStringLiteral("月")},
                                          {BF_DAY, QStringLiteral("日")}};
    // Only the fixed columns get blocks here. InsertBookColumns adds those of the account columns
    // once their number is known.
    if (m_nLayout == 9) {
        AddHeaderBlocks(form, {BF_YEAR, BF_CER, BF_SUMMARY});
        books::AddGroupBlocks(*this, form, {BF_SIDE, BF_BALANCE}, 2, QStringLiteral("余  额"), {});
        books::AddGroupBlocks(*this, form, {BF_MONTH, BF_DAY}, 2, year, dayWords);
        return;
    }
    int first = -1;
    QList<int> found;
    // One year block can span the three date columns only if they stand side by side. Otherwise
    // the year column gets a header of its own and the block covers just month and day.
    if (FindContiguousColumns(form, first, found, {BF_YEAR, BF_MONTH, BF_DAY}) && found.size() == 3) {
        books::AddGroupBlocks(*this, form, {BF_YEAR, BF_MONTH, BF_DAY}, 3, year, dayWords);
    } else {
        AddHeaderBlocks(form, {BF_YEAR});
        books::AddGroupBlocks(*this, form, {BF_MONTH, BF_DAY}, 2, year, dayWords);
    }
    AddHeaderBlocks(form, {BF_CER, BF_SUMMARY, BF_OPERATOR});
    const QString amount = QStringLiteral("金  额");
    books::AddGroupBlocks(*this, form, {BF_DEBIT_QTY, BF_DEBIT_PRICE, BF_DEBIT}, 3, QStringLiteral("借        方"),
                          {{BF_DEBIT_QTY, QuantityName()}, {BF_DEBIT_PRICE, PriceName()}, {BF_DEBIT, amount}});
    books::AddGroupBlocks(*this, form, {BF_CREDIT_QTY, BF_CREDIT_PRICE, BF_CREDIT}, 3, QStringLiteral("贷        方"),
                          {{BF_CREDIT_QTY, QuantityName()}, {BF_CREDIT_PRICE, PriceName()}, {BF_CREDIT, amount}});
    books::AddGroupBlocks(*this, form, {BF_SIDE, BF_BALANCE_QTY, BF_BALANCE_PRICE, BF_BALANCE}, 2,
                          QStringLiteral("余      额"),
                          {{BF_SIDE, QStringLiteral("方\\向")}, {BF_BALANCE_QTY, QuantityName()},
                           {BF_BALANCE_PRICE, PriceName()}, {BF_BALANCE, amount}});
}

void CZwSanLDoc::BuildGrid()
{
    // The entry's form number selects the stored template of this layout. OnCloseDocument puts the
    // original number back.
    m_entry.nForm = m_nLayout;
    if (m_bInMemoryTemplate)
        books::BuildDefaultGrid(*this);
    else
        CVkDoc::BuildGrid();
    // During the first grid build the column codes are still empty, so nothing is inserted until
    // BuildBook has listed them.
    if (m_nLayout == 9 && !m_colCodes.isEmpty())
        InsertBookColumns();
}

void CZwSanLDoc::InsertBookColumns()
{
    const int count = int(m_colCodes.size());
    const int summary = GetColumnIndex(BF_SUMMARY);
    if (summary < 0)
        return;
    // While summary is a position in the template's formulas, h is a position among the data
    // columns. If the summary is not shown, the voucher number or else the day serves as the
    // reference for the header blocks; if none is found, h stays -1 and the new blocks start at
    // column 1.
    int h = GetDataColumnIndex(BF_SUMMARY);
    if (h < 0)
        h = GetDataColumnIndex(BF_CER);
    if (h < 0)
        h = GetDataColumnIndex(BF_DAY);
    const QList<CFormFormula> saved = m_template.m_formulas;
    for (int k = 0; k < count; ++k) {
        CFormFormula f;
        f.Set(100, m_colWidths.value(k) * 100 + 12, 2, 2, m_colNames[k] + QStringLiteral("/NUMBER/RIGHT"));
        m_template.m_formulas.insert(summary + 1 + k, f);
    }
    // The formulas have changed, so the column maps must be made again before the rows are laid
    // out.
    books::MapTemplateColumns(*this);

    // Blocks right of the summary move over the new columns; the new ones get "借/贷 方" on
    // the top half and their names below.
    for (CFormTopWord& block : m_template.m_topWords)
        if (block.nCol1 > h + 1) {
            // With three new columns, a block over columns 6 to 7 moves to 9 to 10.
            block.nCol1 += count;
            block.nCol2 += count;
        }
    const int rows = m_template.nTopNum;
    const int half = rows / 2;
    // Blocks count columns from 1 and h counts from 0. A summary at h = 4 is block column 5, so
    // the new columns start at 6.
    const int firstNew = h + 2;
    const auto add = [this](int c1, int r1, int c2, int r2, const QString& words) {
        books::AddBlock(m_template, c1, r1, c2, r2, words);
    };
    // The debit columns come first. With firstNew 6, three debit columns and five in all, the
    // debit band covers 6 to 8 and the credit band 9 to 10. A side without columns gets no band.
    if (m_nDebitColumns > 0)
        add(firstNew, 1, firstNew + m_nDebitColumns - 1, half, QStringLiteral("借     方"));
    if (count > m_nDebitColumns)
        add(firstNew + m_nDebitColumns, 1, firstNew + count - 1, half, QStringLiteral("贷     方"));
    // The names take the rows under the band: with three header rows half is 1, so the band is in
    // row 1 and the names cover 2 to 3.
    for (int k = 0; k < count; ++k)
        add(firstNew + k, half + 1, firstNew + k, rows, books::SplitHeaderName(m_colNames[k], rows));
}

// ---------------------------------------------------------------- caption and book

void CZwSanLDoc::MakeCaption()
{
    JetDb& db = *m_pDatabase;
    m_strFullName.clear();
    // A code with any of these characters counts as several accounts without a lookup, and the
    // full name stays empty.
    const bool pattern = m_strCode.contains(u'*') || m_strCode.contains(u'?') || m_strCode.contains(u';');
    if (pattern) {
        m_nSeveral = 1;
    } else {
        CZwSubt account(IsDoubleEntry() ? 1 : 0);
        account.Code() = m_strCode;
        QStringList codes, names;
        const int count = account.GetFullName(db, m_strFullName, codes, names);
        // A plain code counts as several accounts as soon as the lookup returns two or more.
        m_nSeveral = count >= 2 ? 1 : 0;
    }
    m_strPeriod = books::PeriodCaption(m_strYear, m_strStart, m_strEnd);

    m_strAux.clear();
    int layout = 0;
    if (m_nSeveral) {
        // Several accounts have no common quantity or currency, so the only choice is multi-column
        // when wished for, else amounts.
        layout = m_nMultiWish ? 9 : 0;
    } else {
        CZwSubt account(IsDoubleEntry() ? 1 : 0);
        account.Code() = m_strCode;
        // An account that is not found, or whose FZ text is none of "1", "2" and "9", keeps the
        // amount layout.
        if (account.Find(db, VK_FIND_SELF, false) > 0) {
            const QString kind = account.Text(CZwSubt::FZ);
            if (kind == u"1") {
                layout = 1;
                m_strAux = account.Text(CZwSubt::FZN);
            } else if (kind == u"2") {
                layout = 2;
                m_strAux = GetCurrencyName(account.Text(CZwSubt::FZN), db);
            } else if (kind == u"9") {
                layout = 9;
            }
        }
    }
    if (layout != m_nLayout) {
        m_nLayout = layout;
        // For layout 9 the grid has to wait: its columns are listed only in BuildBook, which then
        // builds the grid itself.
        if (layout != 9)
            BuildGrid();
    }
    m_strBookTitle = books::BookTitle(!IsDoubleEntry(), m_nLayout, m_strCode);
    m_template.sFna = m_strBookTitle;
    SetTitle();
    // Must follow the choice of layout and m_nSeveral, since the automatic mode depends on both.
    m_nDetail = DetailFlagFor(m_nOutputMode);
}

int CZwSanLDoc::BuildBook()
{
    JetDb& db = *m_pDatabase;
    // Cleared on every build, so that columns of an earlier account are not inserted into the new
    // grid.
    m_nColumnCount = m_nDebitColumns = 0;
    m_colCodes.clear();
    m_colNames.clear();
    m_colWidths.clear();
    int count = 0;
    if (m_nLayout == 9) {
        CZwColBookRowArray rows;
        LoadColumnBookRows(rows);
        // Placed between loading and layout: it needs the column lists with empty columns already
        // taken out, and LayoutColumnBook needs the finished data columns. The title was set
        // before this rebuild, so it is written into the template again.
        BuildGrid();
        m_template.sFna = m_strBookTitle;
        count = LayoutColumnBook(int(rows.size()), rows);
    } else if (m_nLayout == 1 || m_nLayout == 2) {
        CZwQtyBookRowArray rows;
        CZwQtyBookRow().LoadQtyBook(m_nOption1, m_nOption2, m_strCode, m_strStart, m_strEnd, rows, db, LineTable());
        count = LayoutQtyBook(rows);
    } else {
        CZwBookRowArray rows;
        const CZwBookRow query(LineTable());
        // The detail flag chooses between the loader by voucher and the one by month. Quantity
        // books have no such choice.
        if (m_nDetail)
            query.LoadAmountBook(m_nOption1, m_nOption2, m_strCode, m_strStart, m_strEnd, rows, db);
        else
            query.LoadMonthlyBook(m_nOption1, m_nOption2, m_strCode, m_strStart, m_strEnd, rows, db);
        count = LayoutAmountBook(rows);
    }
    return FinishBook(count);
}

int CZwSanLDoc::LoadColumnBookRows(CZwColBookRowArray& rows)
{
    JetDb& db = *m_pDatabase;
    m_nDebitColumns = CZwColBookRow::ListColumns(IsDoubleEntry() ? 1 : 0, m_strCode, m_colCodes, m_colNames,
                                                 m_colWidths, db);
    // The last argument is the detail flag reversed: 0 asks for rows by voucher, 1 for rows by
    // month.
    CZwColBookRow::LoadColumnBook(IsDoubleEntry() ? 1 : 0, m_nOption1, m_nOption2, m_strCode, m_colCodes,
                                  m_nDebitColumns, m_strStart, m_strEnd, rows, db, m_nDetail ? 0 : 1);
    // Done before the grid is built, so that a removed column gets neither a formula nor a header
    // block.
    if (m_nHideEmpty)
        RemoveEmptyColumns(rows);
    m_nColumnCount = int(m_colCodes.size());
    return int(rows.size());
}

void CZwSanLDoc::RemoveEmptyColumns(CZwColBookRowArray& rows)
{
    // The last first, so that the indexes still to be tested stay put.
    for (int c = int(m_colCodes.size()) - 1; c >= 0; --c) {
        bool empty = true;
        // Each row is tested by itself and by absolute value, so a column holding 5 and -5 stays
        // although its sum is zero. A row with too few amounts counts as zero here.
        for (const CZwColBookRow& row : rows)
            if (std::fabs(row.m_amounts.value(c)) > 0.00001) {
                empty = false;
                break;
            }
        if (!empty)
            continue;
        m_colCodes.removeAt(c);
        m_colNames.removeAt(c);
        m_colWidths.removeAt(c);
        for (CZwColBookRow& row : rows)
            if (c < row.m_amounts.size())
                row.m_amounts.removeAt(c);
        // Going downwards, earlier removals lie to the right of c, so the comparison still holds.
        // With three debit columns, removing index 1 leaves two, while removing index 4 leaves
        // three.
        if (c < m_nDebitColumns)
            --m_nDebitColumns;
    }
    m_nColumnCount = int(m_colCodes.size());
}

int CZwSanLDoc::FinishBook(int count)
{
    // The added row does not alter count, so an empty book still returns 0. Formulas are evaluated
    // before the number columns are formatted, so that their results are formatted too.
    if (m_rows.isEmpty())
        AppendEmptyRow();
    EvalAllRows();
    FormatNumberColumns();
    return count;
}

bool CZwSanLDoc::IsYearCarriedForward()
{
    CVkYearFile* year = books::OpenYearFile();
    if (!year)
        return false;
    if (!year->GetAdjacentYearPath(false).isEmpty())
        return true;
    // Without a file for the next year, a double-entry book still qualifies when GetMonth(true)
    // gives 12; a single-entry book does not.
    return IsDoubleEntry() && year->GetMonth(true) == 12;
}

// ---------------------------------------------------------------- layouts

void CZwSanLDoc::SetFieldText(int row, int code, const QString& text)
{
    // A field that is not shown is skipped silently, which lets the layout methods write their
    // fields without checking the columns first.
    const int column = GetDataColumnIndex(code);
    if (column >= 0)
        m_rows[row][column] = text;
}

int CZwSanLDoc::AddBookRow(const QString& year, const QString& month, const QString& day, const QString& cer,
                           const QString& summary, const QString& opno)
{
    AppendEmptyRow();
    const int r = GetRowCount() - 1;
    SetFieldText(r, BF_YEAR, year);
    SetFieldText(r, BF_MONTH, month);
    SetFieldText(r, BF_DAY, day);
    SetFieldText(r, BF_CER, cer);
    SetFieldText(r, BF_SUMMARY, summary);
    if (m_nLayout != 9)
        SetFieldText(r, BF_OPERATOR, opno);
    // Filled whatever columns are shown, so RowDate and RowCer work even when the date or voucher
    // column is missing. Year "2024", month "03" and day "15" give "20240315".
    m_rows[r][m_nDataCols] = year + month + day;
    m_rows[r][m_nDataCols + 1] = cer;
    return r;
}

int CZwSanLDoc::LayoutAmountBook(CZwBookRowArray& rows)
{
    CVkWaitBox wait;
    m_rows.clear();
    m_rowStates.clear();
    // The line carrying to the next year is added only for an open balance. The balance is tested
    // first, so the year file is not opened for a settled account. The line goes into the caller's
    // array and is included in the returned count.
    if (!rows.isEmpty() && std::fabs(rows.last().m_dBalance) > 0.00001 && IsYearCarriedForward()) {
        CZwBookRow last;
        last.SetDate(books::MonthBoundary(*m_pDatabase, QStringLiteral("12"), true));
        last.m_strMry = QStringLiteral("  结 转 下 年");
        rows.append(last);
    }
    for (const CZwBookRow& b : rows) {
        const int r = AddBookRow(b.m_strYear, b.m_strMonth, b.m_strDay, b.m_strCer, b.m_strMry, b.m_strOpno);
        SetFieldText(r, BF_DEBIT, books::AmountText(b.m_dDebit));
        SetFieldText(r, BF_CREDIT, books::AmountText(b.m_dCredit));
        // Closing lines keep their debit and credit but leave the side and balance cells empty.
        if (books::IsClosingLine(b.m_strCer, b.m_strMry))
            continue;
        // The sign of the balance is shown by the side text, so the amount itself is written
        // without it: -500 is written as 500.
        SetFieldText(r, BF_SIDE, books::SideText(b.m_dBalance));
        SetFieldText(r, BF_BALANCE, books::AmountText(std::fabs(b.m_dBalance)));
    }
    return int(rows.size());
}

int CZwSanLDoc::LayoutQtyBook(CZwQtyBookRowArray& rows)
{
    CVkWaitBox wait;
    m_rows.clear();
    m_rowStates.clear();
    if (!rows.isEmpty()
        && std::fabs(rows.last().m_dBalance) + std::fabs(rows.last().m_dBalanceQty) > 0.000001
        && IsYearCarriedForward()) {
        // Its quantities and amounts stay at their initial zero.
        CZwQtyBookRow last;
        last.SetDate(books::MonthBoundary(*m_pDatabase, QStringLiteral("12"), true));
        last.m_strMry = QStringLiteral("  结 转 下 年");
        rows.append(last);
    }
    for (const CZwQtyBookRow& b : rows) {
        const int r = AddBookRow(b.m_strYear, b.m_strMonth, b.m_strDay, b.m_strCer, b.m_strMry, b.m_strOpno);
        SetFieldText(r, BF_DEBIT_QTY, books::QuantityText(b.m_dDebitQty));
        // The row stores no price; it is worked out from the amount and the quantity.
        SetFieldText(r, BF_DEBIT_PRICE, books::PriceText(b.m_dDebit, b.m_dDebitQty, 0.0001));
        SetFieldText(r, BF_DEBIT, books::AmountText(b.m_dDebit));
        SetFieldText(r, BF_CREDIT_QTY, books::QuantityText(b.m_dCreditQty));
        SetFieldText(r, BF_CREDIT_PRICE, books::PriceText(b.m_dCredit, b.m_dCreditQty, 0.0001));
        SetFieldText(r, BF_CREDIT, books::AmountText(b.m_dCredit));
        if (books::IsClosingLine(b.m_strCer, b.m_strMry))
            continue;
        SetFieldText(r, BF_SIDE, books::SideText(b.m_dBalance));
        SetFieldText(r, BF_BALANCE_QTY, books::QuantityText(std::fabs(b.m_dBalanceQty)));
        // The price takes the signed balance and quantity, while the cells beside it show absolute
        // values.
        SetFieldText(r, BF_BALANCE_PRICE, books::PriceText(b.m_dBalance, b.m_dBalanceQty, 0.0001));
        SetFieldText(r, BF_BALANCE, books::AmountText(std::fabs(b.m_dBalance)));
    }
    return int(rows.size());
}

int CZwSanLDoc::LayoutColumnBook(int count, CZwColBookRowArray& rows)
{
    m_rows.clear();
    m_rowStates.clear();
    if (!rows.isEmpty() && IsYearCarriedForward()) {
        // The columns are tested one by one instead of the total: 100 in one and -100 in another
        // balance to zero, yet both are open.
        bool open = false;
        for (double amount : rows.last().m_amounts)
            open = open || std::fabs(amount) > 0.000001;
        if (open) {
            CZwColBookRow last;
            // Gives the carry line as many amounts as the other rows have columns.
            last.SetColumnCount(m_nColumnCount);
            last.SetDate(books::MonthBoundary(*m_pDatabase, QStringLiteral("12"), true));
            last.m_strMry = QStringLiteral("  结 转 下 年");
            rows.append(last);
            // Kept in step with the array, because count was taken before the line was added and
            // is what the method returns.
            ++count;
        }
    }
    const int summary = GetDataColumnIndex(BF_SUMMARY);
    for (const CZwColBookRow& b : rows) {
        const int r = AddBookRow(b.m_strYear, b.m_strMonth, b.m_strDay, b.m_strCer, b.m_strMry, QString());
        if (summary >= 0)
            for (int k = 0; k < m_nColumnCount && summary + 1 + k < m_nDataCols; ++k)
                m_rows[r][summary + 1 + k] = books::AmountText(b.m_amounts.value(k));
        if (books::IsClosingLine(b.m_strCer, b.m_strMry))
            continue;
        SetFieldText(r, BF_SIDE, books::SideText(b.m_dBalance));
        SetFieldText(r, BF_BALANCE, books::AmountText(std::fabs(b.m_dBalance)));
    }
    return count;
}
