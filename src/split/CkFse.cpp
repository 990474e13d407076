/*
 * Produces the balance and turnover table of one subject, taking the split path when the subject's
 * OP text is "a" and handing the work to the ledger classes otherwise. The conditions travel as a
 * text list: OnInitDocument takes its last five apart, QueryBeforeLoad refills them from the
 * dialog, and LoadData turns them into rows. LoadData has to load the subject's split flags first,
 * because the head texts, the listing of rows and the quantity rules all read them. The view then
 * uses m_headTexts and m_nQuantityPageSums, both set by LoadData, to fill the head and add up a
 * page.
 */
#include "split/CkFse.h"

#include "books/BookText.h"
#include "books/ZwSanLView.h"
#include "data/NumberText.h"
#include "data/VkData.h"
#include "platform/db/JetQuote.h"
#include "split/CkDw.h"
#include "split/CkFseDlg.h"
#include "split/CkKm.h"

#include <cmath>

namespace {

// In stored order: subject, first project, second project, unit, output mode. They stand in when
// the stored list does not have its full length, so tail[0] to tail[4] exist on either path.
const QString kDefaultTail[5] = {QString(), QString(), QString(), QString(), QStringLiteral("0")};

// The category digit the subject carries for a project column; empty means the subject is not
// split by that column, which is how the rest of the document tests for it.
QString Digit(const CZwSubt& subject, int column)
{
    return subject.Text(column == 0 ? CZwSubt::K0 : CZwSubt::K1);
}

} // namespace

// ---------------------------------------------------------------- document

void CCkFseDoc::OnInitDocument()
{
    // The base keeps its nine texts; the split table's five follow them.
    QStringList& c = Conditions();
    QStringList tail;
    // Any other count drops the whole list, the base's nine included, as there is no telling which
    // texts are which.
    if (c.size() == 14) {
        tail = c.mid(9);
        c = c.mid(0, 9);
    } else {
        c.clear();
        for (const QString& text : kDefaultTail)
            tail << text;
    }
    // The base must see its own nine texts or none, so the tail is cut off before this call and
    // put back after it.
    CZwFaShengEDoc::OnInitDocument();
    Conditions() += tail;
    // Only the code is known here. The split flags stay cleared until LoadData, so IsSplit() is
    // not to be relied on before then.
    m_subject.ClearValues();
    m_subject.Code() = tail[0];
    m_projects = {tail[1], tail[2]};
    m_strUnit = tail[3];
    m_nOutputMode = ScanDecimalInt(tail[4]);
}

// The notes named 限制1 to 限制3 get their words from m_headTexts through the view's FillNoteWords;
// renaming one here breaks that link.
void CCkFseDoc::GetDefaultNotes(CFormTemplate& form)
{
    books::SetDefaultNotes(form, {
        {u"系统生成", u"限制1", 0, 0, 1},    {u"系统生成", u"限制2", 0, 1, 1},
        {u"系统生成", u"限制3", 0, 1, 70},   {u"系统生成", u"日期", 0, 1, 40},
        {u"第 #pp 页", u"页码", 0, 1, 85},   {u"#pp", u"套打页码", 0, 1, 86},
        {u"会计主管：", u"主管前导", 1, 0, 0}, {u"系统生成", u"主管名", 1, 0, 10},
        {u"制表：", u"制表员前导", 1, 0, 80},  {u"", u"操作员(制表)", 1, 0, 88},
    });
}

// Shows the conditions dialog and takes its results over; a cancelled dialog or a missing database
// leaves the document's conditions as they were.
bool CCkFseDoc::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    // The dialog asks for "balance only", the opposite of m_nWithTurnover, hence the swapped 0 and
    // 1.
    CCkFseDlg dialog(*m_pDatabase, m_strStart, m_strEnd, m_subject.Code(), m_projects, m_strUnit, m_nOutputMode,
                     m_strLevel, m_nOption1, m_nDropZeroBalance, m_nDropZeroTurnover, m_nWithTurnover ? 0 : 1);
    if (dialog.DoModal() != IDOK)
        return false;
    // Read from the dialog's subject, whose flags its ValidateOK has just loaded; the document's
    // own subject may still hold the previous one.
    const bool split = dialog.m_subject.Text(CZwSubt::OP) == u"a";
    // The table's account is the subject; units have no levels, an ordinary subject keeps
    // the level chosen.
    dialog.m_strCode = dialog.m_subject.Code();
    if (split && dialog.m_nOutputMode == 2)
        dialog.m_strLevel = QStringLiteral("1");
    TakeConditions(dialog);
    m_nOutputMode = dialog.m_nOutputMode;
    m_subject.ClearValues();
    m_subject.Code() = m_strCode;
    m_projects = dialog.m_projects;
    m_strUnit = dialog.m_strUnit;
    // Appended in the order OnInitDocument takes them apart; both places and kDefaultTail have to
    // change together.
    Conditions() << m_strCode << m_projects[0] << m_projects[1] << m_strUnit << QString::number(m_nOutputMode);
    return true;
}

// Fills the three head texts and reports for each project column whether its quantities may be
// shown. Needs m_projects, m_strUnit and the subject's flags already cleaned up by LoadData.
void CCkFseDoc::MakeHeadTexts(std::array<int, 2>& quantity)
{
    JetDb& db = *m_pDatabase;
    for (QString& text : m_headTexts)
        text.clear();
    if (!m_strCode.isEmpty())
        m_headTexts[0] = QStringLiteral("账户：(%1)%2").arg(m_strCode, m_strName);
    for (int i = 0; i < 2; ++i) {
        quantity[i] = 0;
        const QString digit = Digit(m_subject, i);
        if (digit.isEmpty())
            continue;
        QString category;
        CCkKm::GetProjectInfo(digit.toInt(), quantity[i], category, db);
        const QString& full = m_projects[i];
        QString text;
        // The digit alone means the whole category. It adds nothing to the head, and its
        // quantities survive only in the output column, where each row is a project of its own.
        if (full.size() <= 1) {
            if (i != m_nOutputMode)
                quantity[i] = 0;
        } else {
            CCkKm project(full);
            text = project.Find(db, 0) > 0 ? QStringLiteral("(%1)%2").arg(full.mid(1), project.NA) : full.mid(1);
            // Quantities of different projects do not add up: only one lowest-level project
            // of the other column keeps them.
            if (i != m_nOutputMode && CCkKm(full).Find(db, 1) != 1)
                quantity[i] = 0;
        }
        if (text.isEmpty())
            continue;
        // Both columns share one line: projects A and B read 科目：A×B, and B alone reads 科目：B.
        m_headTexts[1] += (m_headTexts[1].isEmpty() ? QStringLiteral("科目：") : QStringLiteral("×")) + text;
    }
    if (!m_strUnit.isEmpty()) {
        CCkDw unit;
        const QString line = unit.Load(m_strUnit, db) ? QStringLiteral("单位：(%1)%2").arg(m_strUnit, unit.NA)
                                                      : QStringLiteral("单位：%1").arg(m_strUnit);
        // Without a project line the unit moves up into its place, so there is no gap between the
        // texts.
        m_headTexts[m_headTexts[1].isEmpty() ? 1 : 2] = line;
    }
    // Texts are pushed to the bottom when the third is free: an account alone ends up in 限制2, an
    // account with one more line in 限制2 and 限制3.
    if (m_headTexts[2].isEmpty()) {
        m_headTexts[2] = m_headTexts[1];
        m_headTexts[1] = m_headTexts[0];
        m_headTexts[0].clear();
    }
}

// Runs in a fixed order: subject flags, name, clean-up of projects and unit, head texts, row list,
// sums, grid, rows. An ordinary subject leaves after the head texts for the base's own loading.
void CCkFseDoc::LoadData()
{
    if (!m_pDatabase)
        return;
    JetDb& db = *m_pDatabase;
    // An empty code is not looked up at all and counts as not split.
    const bool split = !m_strCode.isEmpty() && m_subject.LoadSplitSubject(m_strCode, db);
    if (!split)
        m_subject.ClearValues();
    m_subject.Code() = m_strCode;
    m_strName.clear();
    if (split) {
        m_strName = m_subject.Name();
    } else if (!m_strCode.isEmpty()) {
        CZwSubt account(1);
        account.Code() = m_strCode;
        // The count includes the account itself, so 1 is an account without sub-accounts and 0 an
        // unknown one.
        const int found = account.Find(db, VK_FIND_SUBTREE, false);
        if (found <= 1) {
            // Neither sub-subjects nor split lines: an empty table.
            for (QString& text : m_headTexts)
                text.clear();
            m_rows.clear();
            m_rowStates.clear();
            return;
        }
        // Set again so that the search for the account itself starts from the code asked for,
        // whatever the subtree search left in the record.
        account.Code() = m_strCode;
        if (account.Find(db, VK_FIND_SELF, false) > 0)
            m_strName = account.Name();
    }
    // A dimension the subject is not split by restricts nothing; a column in use without a
    // code stands for its whole category.
    for (int i = 0; i < 2; ++i) {
        // With digit "1", a stored "203" belongs to another category and becomes "1", while "103"
        // stays as it is.
        const QString digit = Digit(m_subject, i);
        if (digit.isEmpty())
            m_projects[i].clear();
        else if (!m_projects[i].startsWith(digit))
            m_projects[i] = digit;
    }
    if (m_subject.Text(CZwSubt::DW).isEmpty())
        m_strUnit.clear();

    std::array<int, 2> quantity{};
    MakeHeadTexts(quantity);
    if (!split) {
        m_nQuantityPageSums = 0;
        CZwFaShengEDoc::LoadData();
        return;
    }
    // One column supplies the quantities; when both categories have them, the second project
    // column wins.
    m_nMixed = quantity[0] || quantity[1] ? 1 : 0;
    m_nQuantityColumn = quantity[1] ? 1 : 0;

    QStringList codes, names;
    if (m_nOutputMode == 0 || m_nOutputMode == 1) {
        CCkKm root(m_projects[m_nOutputMode]);
        CCkKmArray projects;
        if (m_strLevel == u"0")
            root.LoadDescendants(db, projects, 5);
        else
            root.LoadList(db, projects, 2);
        for (const CCkKm& p : projects) {
            codes << p.KNO;
            names << p.NA;
        }
    } else {
        CCkDwArray units;
        // The unit code works as a prefix, so sub-units are listed too; an empty code leaves the
        // bare wildcard. JetLikeLiteral keeps pattern characters in the code from acting as
        // wildcards.
        CCkDw().LoadList(units, db, QStringLiteral("Where KNO Like ?"), {JetLikeLiteral(m_strUnit) + u'*'});
        for (const CCkDw& u : units) {
            codes << u.KNO;
            names << u.NA;
        }
    }
    // Two blanks before a name for every listed row above it.
    for (int j = 0; j < codes.size(); ++j)
        for (int i = 0; i < codes.size(); ++i)
            if (i != j && codes[j].size() > codes[i].size() && codes[j].startsWith(codes[i]))
                names[j].prepend(QStringLiteral("  "));

    CZwBalanceSums sums;
    CCkPm::LoadBalanceSums(m_nOption1, m_nDropZeroBalance, m_nDropZeroTurnover, m_strCode, m_projects, m_strUnit,
                           m_strStart, m_strEnd, db, m_nOutputMode, m_nQuantityColumn, m_nMixed, codes, names, sums);
    // Quantities are summed per page unless the rows are projects of a category with quantities:
    // those differ from row to row and do not add up.
    m_nQuantityPageSums = m_nMixed;
    if (m_nOutputMode < 2 && quantity[m_nOutputMode])
        m_nQuantityPageSums = 0;
    // The columns are rebuilt only when the layout number changes, and before FormatRows fills
    // them.
    if (LayoutNumber() != m_nLayout) {
        m_nLayout = LayoutNumber();
        BuildGrid();
    }
    FormatRows(codes, names, sums);
}

int CCkFseDoc::GoUpAccount(QString& code, int apply)
{
    if (!IsSplit())
        return CZwFaShengEDoc::GoUpAccount(code, apply);
    if (m_nOutputMode == 2)
        return 0;
    // Modes 0 and 1 double as the index into m_projects; mode 2 has returned above.
    QString& full = m_projects[m_nOutputMode];
    code = full.mid(1);
    // With the digit alone the column already shows the whole category, so there is nothing above
    // it. The caller still gets the empty code.
    if (full.size() <= 1)
        return 0;
    if (apply)
        full = CCkKm::GetParentCode(full);
    return 1;
}

int CCkFseDoc::GoDownAccount(const QString& code, int apply)
{
    if (!IsSplit())
        return CZwFaShengEDoc::GoDownAccount(code, apply);
    if (m_nOutputMode == 2 || code.isEmpty() || !m_pDatabase)
        return 0;
    const QString full = Digit(m_subject, m_nOutputMode) + code;
    // The count takes in the project itself, so more than 1 is needed before there is a level
    // below.
    if (CCkKm(full).Find(*m_pDatabase, 1) <= 1)
        return 0;
    if (apply)
        m_projects[m_nOutputMode] = full;
    return 1;
}

// ---------------------------------------------------------------- view

CCkFseDoc* CCkFseView::GetSplitDocument() const
{
    return dynamic_cast<CCkFseDoc*>(GetDocument());
}

// Field 限制n maps to m_headTexts[n - 1] for n from 1 to 3; other fields, or a document of another
// class, keep the base's text.
QString CCkFseView::GetHeadFieldText(const QString& field)
{
    const QString text = CZwFaShengEView::GetHeadFieldText(field);
    CCkFseDoc* doc = GetSplitDocument();
    for (int n = 1; doc && n <= 3; ++n)
        if (field == QStringLiteral("限制%1").arg(n))
            return doc->m_headTexts[n - 1];
    return text;
}

void CCkFseView::FillNoteWords(CFormHeadNote& note)
{
    if (note.sNote.startsWith(u"限制"))
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CZwFaShengEView::FillNoteWords(note);
}

namespace {

// The amount and quantity fields a price field is computed from.
struct PriceFields {
    int price, amount, quantity;
};
constexpr PriceFields kPrices[] = {
    {BT_OPEN_PRICE, BT_OPEN, BT_OPEN_QTY},
    {BT_DEBIT_PRICE, BT_DEBIT, BT_DEBIT_QTY},
    {BT_CREDIT_PRICE, BT_CREDIT, BT_CREDIT_QTY},
    {BT_CLOSE_PRICE, BT_CLOSE, BT_CLOSE_QTY},
};

} // namespace

// Adds one row to the running page sums, indexed by data column. Prices are not added but worked
// out again from the sums after the row is in.
void CCkFseView::AddRowToSums(int row, QList<double>& sums)
{
    CCkFseDoc* doc = GetSplitDocument();
    if (!doc || !doc->IsSplit()) {
        CZwFaShengEView::AddRowToSums(row, sums);
        return;
    }
    const bool quantities = doc->m_nQuantityPageSums != 0;
    for (int c = 0; c < doc->GetDataColumnCount() && c < sums.size(); ++c) {
        const CVkDocColumn& column = doc->GetDataColumn(c);
        if (column.total != 1 || !IsNumericColumn(column))
            continue;
        const int field = doc->GetDataColumnCode(c);
        const bool quantity = field == BT_OPEN_QTY || field == BT_DEBIT_QTY || field == BT_CREDIT_QTY
                              || field == BT_CLOSE_QTY;
        if (quantity && !quantities)
            continue;
        double value = 0.0;
        // Opening and closing figures come from the row's extra texts, not from the shown cell:
        // DrawPageSums reads the side from the sign of the sum, so the sign has to survive the
        // adding.
        switch (field) {
        case BT_OPEN: value = StrToDouble(doc->Extra(row, BX_OPEN)); break;
        case BT_CLOSE: value = StrToDouble(doc->Extra(row, BX_CLOSE)); break;
        case BT_OPEN_QTY: value = StrToDouble(doc->Extra(row, BX_OPEN_QTY)); break;
        case BT_CLOSE_QTY: value = StrToDouble(doc->Extra(row, BX_CLOSE_QTY)); break;
        case BT_DEBIT:
        case BT_CREDIT:
        case BT_DEBIT_QTY:
        case BT_CREDIT_QTY: value = StrToDouble(doc->GetCell(row, c)); break;
        default: continue;
        }
        const int decimals = quantity ? 4 : 2;
        // The sum so far is rounded before the next value goes in, which keeps binary fractions
        // from piling up over a long page.
        sums[c] = FormatNumberFixed(sums[c], decimals) + value;
    }
    if (!quantities)
        return;
    for (const PriceFields& f : kPrices) {
        const int p = doc->GetDataColumnIndex(f.price);
        if (p < 0 || p >= sums.size())
            continue;
        const int a = doc->GetDataColumnIndex(f.amount);
        const int q = doc->GetDataColumnIndex(f.quantity);
        double price = 0.0;
        // Example: amounts 100 and 300 with quantities 10 and 20 give 400 / 30 = 13.33, not 10 +
        // 15. A quantity sum near zero gives price 0 instead of a division by it.
        if (a >= 0 && q >= 0 && a < sums.size() && q < sums.size() && std::fabs(sums[q]) >= 0.00001)
            price = sums[a] / sums[q];
        sums[p] = price < -0.00001 ? 0.0 : price;
    }
}

// Prints the sums AddRowToSums collected, received here as texts by data column; a column the
// layout lacks counts as zero and is not drawn.
void CCkFseView::DrawPageSums(const QStringList& texts, CVkGridDC& dc)
{
    CCkFseDoc* doc = GetSplitDocument();
    if (!doc || !doc->IsSplit()) {
        CZwFaShengEView::DrawPageSums(texts, dc);
        return;
    }
    const bool quantities = doc->m_nQuantityPageSums != 0;
    const auto value = [&](int code) {
        const int c = doc->GetDataColumnIndex(code);
        return c >= 0 ? StrToDouble(texts.value(c)) : 0.0;
    };
    // As the ledger's table: the balances beside their side without thousands separators, the
    // other sums with them.
    const auto draw = [&](int code, double number, bool separators = true) {
        const int c = doc->GetDataColumnIndex(code);
        if (c < 0 || c >= GetTextColumnCount())
            return;
        const CVkDocColumn& column = doc->GetDataColumn(c);
        QString shown = FormatNumber(number, 0, column.minDecimals, column.maxDecimals);
        if (!separators)
            shown.remove(u',');
        DrawFieldText(0, c, dc, shown.trimmed(), QStringLiteral("RIGHT"), QStringLiteral("FORMFOOT"), 0);
    };
    // The balances with their side (of the amount, or of the quantity when the amount is nil).
    const struct {
        int side, amount, quantity, price;
    } balances[] = {{BT_OPEN_SIDE, BT_OPEN, BT_OPEN_QTY, BT_OPEN_PRICE},
                    {BT_CLOSE_SIDE, BT_CLOSE, BT_CLOSE_QTY, BT_CLOSE_PRICE}};
    for (const auto& b : balances) {
        const double amount = value(b.amount);
        const double quantity = quantities ? value(b.quantity) : 0.0;
        // A sum of -250 shows 贷 and 250: the sign goes into the side column and the figure is
        // drawn without it.
        const int side = SignOf(std::fabs(amount) < 0.000001 ? quantity : amount);
        const int sideColumn = doc->GetDataColumnIndex(b.side);
        if (sideColumn >= 0 && sideColumn < GetTextColumnCount())
            DrawFieldText(0, sideColumn, dc,
                          side > 0 ? QStringLiteral("借") : side < 0 ? QStringLiteral("贷") : QString(),
                          QStringLiteral("MID"), QStringLiteral("FORMFOOT"), 0);
        // With amount and quantity both nil the side is drawn blank and the figures are left out.
        if (side == 0)
            continue;
        draw(b.amount, std::fabs(amount), false);
        if (quantities) {
            draw(b.quantity, std::fabs(quantity), false);
            draw(b.price, value(b.price));
        }
    }
    for (int code : {BT_DEBIT, BT_CREDIT})
        draw(code, value(code));
    if (quantities)
        for (int code : {BT_DEBIT_QTY, BT_CREDIT_QTY, BT_DEBIT_PRICE, BT_CREDIT_PRICE})
            draw(code, value(code));
}
