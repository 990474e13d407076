/*
 * Fills and prints a table of accounts, either the whole table or the part below one parent, and
 * lets the operator step down into an account and back up. The code in m_strParent decides what
 * LoadAccounts reads; SetParent changes it together with the stored condition and the title. The
 * view moves by calling SetParent, then LoadAccounts, then ReloadGrid, in that order, because each
 * step needs what the one before it left.
 */
#include "books/ZwSubtPrnDoc.h"

#include "books/BookText.h"
#include "books/ZwFaShengEDoc.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetQuote.h"
#include "ui/VkWaitBox.h"

#include <QListWidget>

CZwSubtPrnDoc::CZwSubtPrnDoc() = default;

QString CZwSubtPrnDoc::GetTitleDetail() const
{
    return m_strParent;
}

// With a template the list is the template's own, so a parent stored by SetParent is there when
// OnInitDocument reads the conditions; otherwise the document's own list serves.
QStringList& CZwSubtPrnDoc::Conditions()
{
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownConditions;
}

void CZwSubtPrnDoc::SetParent(const QString& code)
{
    m_strParent = code;
    Conditions() = QStringList{code};
    SetTitle();
}

void CZwSubtPrnDoc::OnInitDocument()
{
    // The book kind also picks the table, Subt or XM, so it has to be set before accounts are
    // read.
    m_nBookKind = (m_nModule == 2 || m_nFlag == 130) ? 2 : 1;
    m_nExtraCells = 0;
    QStringList& c = Conditions();
    // A list that does not have exactly one entry is replaced by one empty code, which stands for
    // the whole table.
    if (c.size() != 1)
        c = QStringList{QString()};
    m_strParent = c[0];
}

void CZwSubtPrnDoc::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("账户目录表"), 2);
}

void CZwSubtPrnDoc::GetDefaultColumns(CFormTemplate& form)
{
    books::SetDefaultColumns(*this, form, {
        {2, 1414, 0, 0, QStringLiteral("账户代码/CLASSNOSTRING/LEFT")},
        {3, 4550, 0, 0, QStringLiteral("账 户 名 称/STRING/LEFT")},
        {4, 404, 0, 0, QStringLiteral("级别/STRING/MID")},
        {105, 404, 0, 0, QStringLiteral("多栏/STRING/MID")},
        {106, 808, 0, 0, QStringLiteral("多栏方向/STRING/MID")},
        {107, 1010, 0, 0, QStringLiteral("数量或外币/STRING/LEFT")},
    });
}

// Only the last two digits of the type count: 105 gives 5 and returns 2, while 3 returns 1.
// LoadAccounts and the header blocks use the same short numbers 5 to 7.
int CZwSubtPrnDoc::BindColumn(CFormTemplate& form, int column)
{
    const int code = form.m_formulas[column].nType % 100;
    return code >= 2 && code <= 4 ? 1 : 2;
}

void CZwSubtPrnDoc::GetDefaultNotes(CFormTemplate& form)
{
    books::SetDefaultNotes(form, {
        {u"系统生成", u"主体名", 0, 0, 0},       {u"系统生成", u"日期", 0, 0, 40},
        {u"第 #pp 页", u"页码", 0, 0, 88},       {u"#pp", u"套打页码", 0, 0, 89},
        {u"会计主管：", u"主管前导", 1, 0, 0},   {u"系统生成", u"主管名", 1, 0, 10},
        {u"制表：", u"制表员前导", 1, 0, 80},    {u"", u"操作员(制表)", 1, 0, 88},
    });
}

void CZwSubtPrnDoc::MakeDefaultHeaderBlocks(CFormTemplate& form)
{
    if (!books::BeginHeaderBlocks(*this, form))
        return;
    AddHeaderBlocks(form, {2, 3, 4});
    books::AddGroupBlocks(*this, form, {5, 6, 7}, 3, QStringLiteral("辅  助  核  算"),
                          {{5, QStringLiteral("多栏")}, {6, QStringLiteral("多栏方向")}, {7, QStringLiteral("数量或外币")}});
}

bool CZwSubtPrnDoc::QueryBeforeLoad(bool)
{
    // A missing database is refused with the same message as an empty table. LoadAccounts takes
    // the database as given, so this check has to come before it.
    if (!m_pDatabase || ExecScalarLong(*m_pDatabase, QStringLiteral("Select Count(*) From ") + AccountTable()) < 1) {
        VkMessageBox(QStringLiteral("本年度尚未建立账户目录"));
        return false;
    }
    return true;
}

void CZwSubtPrnDoc::OnOpenFrame() { LoadAccounts(); }

int CZwSubtPrnDoc::HasSubAccounts(const QString& code) const
{
    if (code.isEmpty() || !m_pDatabase)
        return 0;
    CZwSubt account(IsDoubleEntry() ? 1 : 0);
    account.Code() = code;
    // The subtree count includes the account itself, so 1 means no sub-accounts and 2 or more
    // means there are some.
    return account.Find(*m_pDatabase, VK_FIND_SUBTREE, false) > 1 ? 1 : 0;
}

void CZwSubtPrnDoc::LoadAccounts()
{
    CVkWaitBox wait;
    m_rows.clear();
    m_rowStates.clear();
    JetDb& db = *m_pDatabase;
    bool parentMulti = false;
    if (!m_strParent.isEmpty())
        parentMulti = ExecScalarLong(db, QStringLiteral("Select Val(DL) From %1 Where Trim(KNO)=%2")
                                             .arg(AccountTable(), JetQuote(m_strParent))) == 1;
    CZwSubt root(IsDoubleEntry() ? 1 : 0);
    root.Code() = m_strParent;
    CVkDataArray accounts;
    root.LoadTree(db, accounts);

    QStringList levels(14);
    // A level is the number of dashes plus one: 1001 is level 1, 1001-02 is level 2. The parent's
    // multi-column flag is entered beforehand for the accounts directly below it; with no parent,
    // level 0 holds "0".
    const int parentLevel = m_strParent.isEmpty() ? 0 : int(m_strParent.count(u'-')) + 1;
    levels[parentLevel] = parentMulti ? QStringLiteral("1") : QStringLiteral("0");
    const auto set = [this](int row, int code, const QString& text) {
        const int c = GetDataColumnIndex(code);
        if (c >= 0)
            m_rows[row][c] = text;
    };
    for (int i = 0; i < accounts.GetSize(); ++i) {
        const CVkData& a = accounts[i];
        const QString code = a.m_textValues[CZwSubt::KNO];
        const int level = int(code.count(u'-')) + 1;
        const QString dl = a.m_textValues[CZwSubt::DL];
        AppendEmptyRow();
        const int r = GetRowCount() - 1;
        set(r, 2, code);
        set(r, 3, a.m_textValues[CZwSubt::NA]);
        set(r, 4, QString::number(level));
        // Each level keeps the latest DL seen there. Tree order puts a parent ahead of its
        // sub-accounts, so the entry one level up belongs to the parent.
        if (level < levels.size())
            levels[level] = dl;
        set(r, 5, dl == u"1" ? QStringLiteral("多栏") : QString());
        // If 1001 has DL 1, then 1001-02 finds "1" at level 1 and shows 贷 for a DLF of -1,
        // otherwise 借. Under a parent with "0" the cell stays empty, and so it does for top
        // accounts, which find the "0" of level 0.
        const QString above = levels.value(level - 1);
        set(r, 6, above == u"0" ? QString()
                  : a.m_longValues[CZwSubt::DLF] == -1 ? QStringLiteral("贷") : QStringLiteral("借"));
        const QString kind = a.m_textValues[CZwSubt::FZ];
        set(r, 7, kind == u"1" ? QStringLiteral("数量核算") : kind == u"2" ? QStringLiteral("外币核算") : QString());
    }
}

// ---------------------------------------------------------------- view

CZwSubtPrnView::CZwSubtPrnView(CZwSubtPrnDoc* document, QWidget* parent) : CZwQueryView(document, parent) {}

CZwSubtPrnDoc* CZwSubtPrnView::GetTableDocument() const
{
    return dynamic_cast<CZwSubtPrnDoc*>(GetDocument());
}

QString CZwSubtPrnView::GetHeadFieldText(const QString& field)
{
    if (field != u"日期")
        return QString();
    // A valid m_today takes the place of the real date. Month and day are printed without leading
    // zeros.
    const QDate today = CurrentDate();
    return QStringLiteral("%1 年 %2 月 %3 日").arg(today.year()).arg(today.month()).arg(today.day());
}

void CZwSubtPrnView::FillNoteWords(CFormHeadNote& note)
{
    if (note.sNote == u"日期")
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CZwQueryView::FillNoteWords(note);
}

QList<CZwQueryView::MenuItem> CZwSubtPrnView::GetContextMenuItems()
{
    return {{ID_BALANCE_DOWN, QStringLiteral("前进")}, {ID_BALANCE_UP, QStringLiteral("后退")}, {}};
}

bool CZwSubtPrnView::IsCommandAllowed(int id, CCmdUI* ui)
{
    CZwSubtPrnDoc* doc = GetTableDocument();
    bool enabled = doc != nullptr;
    if (doc && id == ID_BALANCE_UP)
        enabled = !doc->m_strParent.isEmpty();
    // HasSubAccounts goes to the database, so the tests on area, column and row come before it.
    if (doc && id == ID_BALANCE_DOWN) {
        const int c = doc->GetDataColumnIndex(2);
        enabled = m_strArea == u"TEXT" && c >= 0 && GetCurrentRow() < doc->GetRowCount()
                  && doc->HasSubAccounts(doc->GetCell(GetCurrentRow(), c));
    }
    if (ui)
        ui->Enable(enabled);
    return enabled;
}

bool CZwSubtPrnView::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id != ID_BALANCE_DOWN && id != ID_BALANCE_UP && id != ID_GRID_REFRESH)
        return CZwQueryView::OnCmdMsg(id, ui);
    if (ui) {
        IsCommandAllowed(id, ui);
        return true;
    }
    // A command that is not allowed still counts as handled and does not go on to the base class.
    if (!IsCommandAllowed(id, nullptr))
        return true;
    if (id == ID_BALANCE_DOWN)
        OnForward();
    else if (id == ID_BALANCE_UP)
        OnBack();
    else if (CZwSubtPrnDoc* doc = GetTableDocument()) {
        doc->LoadAccounts();
        ReloadGrid();
    }
    return true;
}

void CZwSubtPrnView::OnForward()
{
    CZwSubtPrnDoc* doc = GetTableDocument();
    const int c = doc ? doc->GetDataColumnIndex(2) : -1;
    if (c < 0 || m_strArea != u"TEXT" || GetCurrentRow() >= doc->GetRowCount())
        return;
    // The code is copied before LoadAccounts clears the rows it comes from.
    const QString code = doc->GetCell(GetCurrentRow(), c);
    if (!doc->HasSubAccounts(code))
        return;
    doc->SetParent(code);
    m_nRow = m_nAnchorRow = 0;
    doc->LoadAccounts();
    ReloadGrid();
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}

void CZwSubtPrnView::OnBack()
{
    CZwSubtPrnDoc* doc = GetTableDocument();
    const int c = doc ? doc->GetDataColumnIndex(2) : -1;
    if (c < 0 || doc->m_strParent.isEmpty())
        return;
    // Kept because SetParent overwrites m_strParent, and the account just left is looked up in the
    // reloaded rows.
    const QString left = doc->m_strParent;
    // Cutting at the last dash gives the parent: 1001-02-03 goes back to 1001-02, and 1001, having
    // no dash, to the whole table.
    const qsizetype dash = left.lastIndexOf(u'-');
    doc->SetParent(dash < 0 ? QString() : left.left(dash));
    doc->LoadAccounts();
    // The cursor lands on the account just left, or on the first row when that account is not
    // found.
    int row = 0;
    for (int r = 0; r < doc->GetRowCount(); ++r)
        if (doc->GetCell(r, c) == left) {
            row = r;
            break;
        }
    m_strArea = m_strAnchorArea = QStringLiteral("TEXT");
    m_nRow = m_nAnchorRow = row;
    ReloadGrid();
    EnsureCurrentCellVisible();
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}
