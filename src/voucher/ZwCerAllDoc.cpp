/*
 * Adds up the lines of the chosen vouchers per subject code and shows them with debit and credit
 * side by side. The directory dialog leaves its choice in entry 8 of the parameter list; the
 * document copies it to m_strSelection, QueryTotals sums the lines and folds them to one level of
 * the code, and BuildRows turns the sums into text rows. The view opens or leaves a level by
 * changing m_strPrefix and calling BuildRows again, then passes the new row count to the grid
 * before it touches the cursor. The footer is added up from the row texts, not from the database.
 */
#include "voucher/ZwCerAllDoc.h"

#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "docview/DocFactory.h"
#include "docview/FormDataType.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetQuote.h"
#include "ui/VkWaitBox.h"
#include "voucher/MenuCommand.h"
#include "voucher/ZwCerDirDlg.h"

#include <QAction>
#include <QDate>
#include <QHash>
#include <QListWidget>
#include <QMenu>
#include <algorithm>
#include <cmath>

namespace {


QString Cents(double value)
{
    return QString::number(FormatNumberFixed(value, 2), 'f', 2);
}

} // namespace

// ---------------------------------------------------------------- the document

QStringList& CVkzwpzAllDoc::Params()
{
    // A reference is returned, so a write goes into the template's own list and outlives this
    // call; m_ownParams only stands in while the document has no template.
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownParams;
}

void CVkzwpzAllDoc::OnInitDocument()
{
    if (CVkApp* app = GetVkApp())
        if (CVkMainFrm* frame = app->GetMainFrame(); frame && frame->GetInfoBox())
            frame->GetInfoBox()->show();
    // Room for one cell behind the data columns: BuildRows puts the subject's name at index
    // m_nDataCols when the template has no name column.
    m_nExtraCells = 1;
    m_strPrefix.clear();
    QStringList& params = Params();
    // A list of 11 entries is kept with the choices in it; with another length it is rebuilt
    // whole, since entries up to 10 are addressed by index.
    if (params.size() != 11) {
        const QDate today = QDate::currentDate();
        CVkAppServices* services = GetAppServices();
        CVkYearFile* year = services ? services->GetYearFilePtr() : nullptr;
        // The year comes from the open year file, month and day from today: on 5 March with a year
        // file of 2023, entry 0 becomes "03" and entry 2 "20230305".
        const int y = year ? year->GetYear() : today.year();
        params = QStringList(11, QString());
        params[0] = QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0'));
        params[1] = QStringLiteral("0001");
        params[2] = QString::number(y * 10000 + today.month() * 100 + today.day());
        params[3] = params[4] = params[9] = params[10] = QStringLiteral("0");
    }
    m_strSelection = params[8];
}

void CVkzwpzAllDoc::GetDefaultTitle(CFormTemplate& form)
{
    form.sFna = QStringLiteral("记账凭证汇总表");
    form.nOpen = 0;
    form.nTopNum = 1;
}

void CVkzwpzAllDoc::GetDefaultColumns(CFormTemplate& form)
{
    static const CFormColumnDefault columns[] = {
        {SC_SUBJECT, 1414, 0, 0, u"会计科目/CLASSNOSTRING/LEFT"},
        {100 + SC_SUBJECT_NAME, 4550, 0, 0, u"科目名称/MDBSTRING/LEFT"},
        {SC_DEBIT, 1515, 2, 2, u"借方发生额/NUMBER/RIGHT"},
        {SC_CREDIT, 1515, 2, 2, u"贷方发生额/NUMBER/RIGHT"},
    };
    // Columns that BindColumn answers with 1 are moved into the hundred range, so 2 becomes 102
    // and 20 becomes 120; the name column comes as 103 and stays so.
    SetDefaultFormulas(form, columns,
                       [&](int code) { return BindColumn(form, code) == 1 ? 100 + code % 100 : code; });
    FixStoredColumns(form);
}

int CVkzwpzAllDoc::BindColumn(CFormTemplate&, int column)
{
    switch (column % 100) {
    case SC_SUBJECT:
    case SC_DEBIT:
    case SC_CREDIT: return 1;
    default: return 2;
    }
}

void CVkzwpzAllDoc::GetDefaultNotes(CFormTemplate& form)
{
    // The names are keys: FillNoteWords compares sNote with 起始凭证号, 终止凭证号 and 汇总凭证数 and puts the
    // real values in place of the words given here. A renamed entry would no longer get its value
    // there.
    static const struct {
        int tail, percent, use;
        const char16_t* note;
        const char16_t* words;
    } notes[] = {
        {0, 0, 0, u"主体名", u"系统生成"},          {0, 39, 1, u"起始凭证号", u"系统生成"},
        {0, 47, 1, u"至", u"至"},                   {0, 51, 1, u"终止凭证号", u"系统生成"},
        {0, 80, 1, u"凭证数前导", u"汇总凭证："},   {0, 91, 1, u"汇总凭证数", u"系统生成"},
        {0, 97, 1, u"凭证数后缀", u"张"},           {1, 0, 1, u"主管前导", u"会计主管："},
        {1, 10, 1, u"主管名", u"系统生成"},         {1, 50, 1, u"制表员前导", u"制表："},
        {1, 58, 1, u"操作员(制表)", u""},           {1, 90, 1, u"页码", u"- #pp/#pt -"},
        {1, 91, 1, u"套打页码", u"#pp/#pt"},
    };
    form.m_headNotes.clear();
    for (const auto& n : notes) {
        CFormHeadNote note;
        note.Set(n.tail, 0, n.percent, n.use, 0, QString::fromUtf16(n.note), QString::fromUtf16(n.words));
        form.m_headNotes.append(note);
    }
}

bool CVkzwpzAllDoc::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    CZwCerDirDlg directory(Params(), *m_pDatabase, 1);
    // One voucher takes 7 characters of entry 8, so a shorter text means that none was chosen; the
    // load then ends as it does on cancel, with m_strSelection unchanged.
    if (directory.DoModal() != IDOK || Params().value(8).size() < 7)
        return false;
    m_strSelection = Params()[8];
    return true;
}

void CVkzwpzAllDoc::OnOpenFrame()
{
    BuildRows();
}

// The selection goes into SysCsTab as rows, is joined to P0 and summed per full code; the sums are
// then folded to the level below the prefix, sorted and appended to totals, which is not emptied
// here. An engine error leaves by exception, with totals untouched.
int CVkzwpzAllDoc::QueryTotals(const QString& selection, const QString& prefix, CZwP0Array& totals)
{
    JetDb& db = *m_pDatabase;
    // The rows exist only inside this transaction, which is never committed: its end (also by
    // an engine error) takes them away.
    JetTransaction transaction(db);
    // Each entry is 7 characters: the month at offset 0 and the number at offset 3. In "03-0012"
    // that gives CsVal "03" and CsNa "0012"; the character at offset 2 is not read, and a tail
    // shorter than 7 is ignored.
    for (int at = 0; at + 7 <= selection.size(); at += 7)
        db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(2000,0,?,?)"),
                   {selection.mid(at + 3, 4), selection.mid(at, 2)}, dbFailOnError);
    // The lines are summed per code and direction by the engine and cut to their keys here:
    // a key is the code cut after the segment that follows the prefix. A thousand codes cost
    // nothing to fold, where a key expression on every line would cost more than the sums.
    const int start = prefix.isEmpty() ? 0 : int(prefix.size()) + 1;
    QString sql = QStringLiteral("Select KNO,F,Sum(MY),Sum(NU) From P0,SysCsTab Where ");
    // The pattern needs the dash, so lines booked on the prefix itself stay out and "1002" does
    // not take in "10021". An empty prefix sets no limit.
    if (!prefix.isEmpty())
        sql += QStringLiteral("KNO Like ") + JetQuote(prefix + QStringLiteral("-*")) + QStringLiteral(" And ");
    sql += QStringLiteral("TT=CsVal And CER=CsNa And Cs=2000 Group By KNO,F");
    struct Group {
        QString key;
        int f = 0;
        double my = 0.0;
        double nu = 0.0;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> index;
    for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
        const QString code = rs.getText(0).trimmed();
        // With prefix "1002" start is 5, so the search in "1002-01-03" finds the dash at 7 and the
        // key is "1002-01". A code without a further dash is its own key; with no prefix the cut
        // falls at the first dash.
        const qsizetype cut = code.indexOf(u'-', start);
        const QString key = cut < 0 ? code : code.left(cut);
        const int f = int(rs.getLong(1));
        // Upper case folds codes that differ only in case, and the first spelling met is the one
        // kept. The separator keeps key and F apart: "1001" with 1 and "100" with 11 would
        // otherwise both give "10011".
        const QString id = key.toUpper() + u'\x1f' + QString::number(f);
        auto found = index.constFind(id);
        if (found == index.cend()) {
            found = index.insert(id, groups.size());
            groups.append({key, f, 0.0, 0.0});
        }
        groups[*found].my += rs.getDouble(2);
        groups[*found].nu += rs.getDouble(3);
    }
    // In the numeric order of the key's last segment, debit before credit.
    std::stable_sort(groups.begin(), groups.end(), [start](const Group& a, const Group& b) {
        // By number "1002-2" comes before "1002-10", which text order would reverse. Equal numbers
        // such as "01" and "1" fall back to the text, so that the two directions of a key stay
        // neighbours for BuildRows to join.
        const int va = ScanDecimalInt(QStringView(a.key).mid(start));
        const int vb = ScanDecimalInt(QStringView(b.key).mid(start));
        if (va != vb)
            return va < vb;
        if (a.key != b.key)
            return a.key < b.key;
        return a.f > b.f;
    });
    for (const Group& g : std::as_const(groups)) {
        CZwP0 line;
        line.KNO = g.key;
        line.F = g.f;
        line.MY = g.my;
        line.NU = g.nu;
        totals << line;
    }
    const int count = int(groups.size());
    return count;
}

bool CVkzwpzAllDoc::BuildRows()
{
    CVkWaitBox wait;
    // Emptied before anything can fail, so an error leaves no rows of an earlier level on show.
    m_rows.clear();
    m_rowStates.clear();
    if (!m_pDatabase)
        return false;
    CZwP0Array totals;
    try {
        QueryTotals(m_strSelection, m_strPrefix, totals);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    const int codeColumn = GetDataColumnIndex(SC_SUBJECT);
    const int nameColumn = GetDataColumnIndex(SC_SUBJECT_NAME);
    const int debitColumn = GetDataColumnIndex(SC_DEBIT);
    const int creditColumn = GetDataColumnIndex(SC_CREDIT);
    for (const CZwP0& total : std::as_const(totals)) {
        QStringList row;
        QString state;
        MakeEmptyRow(row, state);
        if (codeColumn >= 0)
            row[codeColumn] = total.KNO;
        CZwSubt subject(1);
        subject.Code() = total.KNO;
        if (subject.Find(*m_pDatabase, VK_FIND_SELF, false) > 0)
            row[nameColumn >= 0 ? nameColumn : m_nDataCols] = subject.Name();
        const int amountColumn = total.F > 0 ? debitColumn : creditColumn;
        if (amountColumn >= 0)
            row[amountColumn] = Cents(total.MY);
        m_rows.append(row);
        m_rowStates.append(state);
    }
    // The credit row of a key follows its debit row: one row carries both.
    if (codeColumn >= 0 && creditColumn >= 0)
        for (int r = int(m_rows.size()) - 1; r >= 1; --r)
            if (m_rows[r][codeColumn] == m_rows[r - 1][codeColumn]) {
                // A debit row of 500.00 and a credit row of 200.00 for "1001" become one row with
                // both. Going from the bottom up, a removal moves only rows already visited. A key
                // with one direction keeps its single row.
                m_rows[r - 1][creditColumn] = m_rows[r][creditColumn];
                m_rows.removeAt(r);
                m_rowStates.removeAt(r);
            }
    return true;
}

// ---------------------------------------------------------------- the view

CVkzwpzAllView::CVkzwpzAllView(CVkzwpzAllDoc* document, QWidget* parent) : CForthView(document, parent) {}

CVkzwpzAllDoc* CVkzwpzAllView::GetSummaryDoc() const
{
    return static_cast<CVkzwpzAllDoc*>(GetDocument());
}

void CVkzwpzAllView::OnInitGrid()
{
    SetAreaSizes(1, 0, 1, 0, 0);
    CForthView::OnInitGrid();
}

QString CVkzwpzAllView::CurrentCode() const
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    const int column = doc ? doc->GetDataColumnIndex(SC_SUBJECT) : -1;
    if (column < 0 || m_nRow < 0 || m_nRow >= doc->GetRowCount())
        return QString();
    return doc->GetCell(m_nRow, column);
}

void CVkzwpzAllView::FillNoteWords(CFormHeadNote& note)
{
    CForthView::FillNoteWords(note);
    const QString selection = GetSummaryDoc() ? GetSummaryDoc()->m_strSelection : QString();
    // 21 characters are 3 vouchers. The list's last entry is shown as the starting number and its
    // first as the ending one. The base class has run before, so these values win.
    if (note.sNote == u"汇总凭证数")
        note.sWords = QString::number(selection.size() / 7);
    else if (note.sNote == u"起始凭证号")
        note.sWords = selection.right(7);
    else if (note.sNote == u"终止凭证号")
        note.sWords = selection.left(7);
}

void CVkzwpzAllView::ResolveSystemNote(CVkGridDC& dc, CFormHeadNote& note)
{
    CForthView::ResolveSystemNote(dc, note);
    if (dc.printing && note.sNote == u"凭证号")
        note.sWords.clear();
}

void CVkzwpzAllView::OnPrepareContextMenu(QMenu* popup)
{
    CForthView::OnPrepareContextMenu(popup);
    if (!popup)
        return;
    // The popup owns the action. The id is captured by value, as the slot runs after this method
    // has returned, and the null second argument tells OnCmdMsg to carry the command out.
    auto make = [this, popup](const QString& text, int id) {
        auto* action = new QAction(text, popup);
        action->setData(id);
        QObject::connect(action, &QAction::triggered, this,
                         [this, id] { RunRetryingBusyFile([this, id] { OnCmdMsg(id, nullptr); }, this); });
        return action;
    };
    if (QAction* cut = FindMenuCommand(popup, 57635)) {
        popup->insertAction(cut, make(QStringLiteral("查分类账"), ID_SUMMARY_BOOK));
        popup->insertSeparator(cut);
        popup->insertAction(cut, make(QStringLiteral("按子目汇总"), ID_SUMMARY_DOWN));
        popup->insertAction(cut, make(QStringLiteral("后退"), ID_SUMMARY_UP));
        popup->insertSeparator(cut);
    }
    if (QAction* all = FindMenuCommand(popup, 57642))
        popup->insertAction(all, make(QStringLiteral("刷新"), ID_SUMMARY_REFRESH));
}

bool CVkzwpzAllView::IsCommandAllowed(int id)
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    if (!doc)
        return false;
    switch (id) {
    case ID_SUMMARY_BOOK: return m_strArea == kText;
    case ID_SUMMARY_DOWN:
        // The count includes the subject itself, so 1 means there is nothing below it to open.
        // OnDown makes no checks of its own and relies on these.
        return m_strArea == kText && doc->m_pDatabase && !CurrentCode().isEmpty()
            && CountSubjectAndBelow(CurrentCode(), *doc->m_pDatabase) > 1;
    case ID_SUMMARY_UP: return !doc->m_strPrefix.isEmpty();
    case ID_SUMMARY_REFRESH: return true;
    default: return false;
    }
}

bool CVkzwpzAllView::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id != ID_SUMMARY_BOOK && id != ID_SUMMARY_DOWN && id != ID_SUMMARY_UP && id != ID_SUMMARY_REFRESH)
        return CForthView::OnCmdMsg(id, ui);
    if (ui) {
        ui->Enable(IsCommandAllowed(id));
        return true;
    }
    if (!IsCommandAllowed(id))
        return true;
    switch (id) {
    case ID_SUMMARY_BOOK: OnSubjectBook(); break;
    case ID_SUMMARY_DOWN: OnDown(); break;
    case ID_SUMMARY_UP: OnUp(); break;
    default: OnRefresh(); break;
    }
    return true;
}

void CVkzwpzAllView::OnSubjectBook()
{
    const QString code = CurrentCode();
    if (!code.isEmpty() && GetSummaryDoc())
        OpenModuleDocumentByKey(GetSummaryDoc()->m_nModule, 102, 0, {QStringLiteral("01"), QStringLiteral("12"), code});
}

void CVkzwpzAllView::OnDown()
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    // Read before BuildRows replaces the rows. On "1002" the prefix becomes "1002" and the rows
    // become "1002-01", "1002-02" and so on.
    doc->m_strPrefix = CurrentCode();
    doc->BuildRows();
    SetTextRowCount(doc->GetRowCount());
    SetCurrentCell(0, m_nColumn, 0, kText);
    RedrawPageSums();
    UpdateScrollSizes(true);
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}

void CVkzwpzAllView::OnUp()
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    const int codeColumn = doc->GetDataColumnIndex(SC_SUBJECT);
    if (codeColumn < 0)
        return;
    const QString opened = doc->m_strPrefix;
    // From "1002-01" the prefix goes back to "1002"; the old one is kept in opened to find its row
    // in the list one level up.
    doc->m_strPrefix = TextBeforeLastChar(opened, u'-');
    doc->BuildRows();
    SetTextRowCount(doc->GetRowCount());
    int row = 0;
    for (int r = 0; r < doc->GetRowCount(); ++r)
        if (doc->GetCell(r, codeColumn) == opened) {
            row = r;
            break;
        }
    SetCurrentCell(row, m_nColumn, 0, kText);
    RedrawPageSums();
    UpdateScrollSizes(true);
    EnsureCurrentCellVisible();
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}

void CVkzwpzAllView::OnRefresh()
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    doc->BuildRows();
    SetTextRowCount(doc->GetRowCount());
    // The cursor moves only if its row is gone: from index 11 to index 8 when 9 rows are left, and
    // to 0 when there are none.
    if (m_strArea == kText && m_nRow >= doc->GetRowCount())
        SetCurrentCell(std::max(0, doc->GetRowCount() - 1), m_nColumn, 0, kText);
    RedrawPageSums();
    UpdateScrollSizes(true);
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}

void CVkzwpzAllView::OnCellChanged(int row, int column, const QString& area)
{
    CForthView::OnCellChanged(row, column, area);
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    if (!doc || area != kText || column < 0 || column >= doc->GetDataColumnCount())
        return;
    if (column == doc->GetDataColumnIndex(SC_SUBJECT) || column == doc->GetDataColumnIndex(SC_SUBJECT_NAME))
        ShowSubjectInfo(CurrentCode());
}

void CVkzwpzAllView::ShowSubjectInfo(const QString& code)
{
    QListWidget* list = GetOutBoxList();
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    if (!list || !list->isVisible() || !doc || !doc->m_pDatabase)
        return;
    list->clear();
    if (!code.isEmpty())
        list->addItems(SubjectInfoLines(code, *doc->m_pDatabase));
}

// Without a name column the code column shows the subject's name.
bool CVkzwpzAllView::ShowsNameForCode(int row, int column) const
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    return doc && doc->GetDataColumnIndex(SC_SUBJECT_NAME) < 0 && column == doc->GetDataColumnIndex(SC_SUBJECT)
        && row >= 0 && row < doc->GetRowCount();
}

QString CVkzwpzAllView::ShownCellText(int row, int column)
{
    if (!ShowsNameForCode(row, column))
        return CForthView::ShownCellText(row, column);
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    // This is the extra cell behind the data columns that BuildRows filled. The code cell itself
    // is untouched, so CurrentCode still returns the code while the name is on show.
    return doc->GetCell(row, doc->GetDataColumnCount());
}

int CVkzwpzAllView::DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area)
{
    if (area != kText || !ShowsNameForCode(row, column))
        return CForthView::DrawCustomField(dc, row, column, area);
    DrawFieldText(row, column, dc, ShownCellText(row, column), QStringLiteral("LEFT"), kText, 0);
    return 1;
}

QStringList CVkzwpzAllView::FooterTexts(int first, int last) const
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    if (!doc)
        return {};
    const int debitColumn = doc->GetDataColumnIndex(SC_DEBIT);
    const int creditColumn = doc->GetDataColumnIndex(SC_CREDIT);
    double debit = 0.0;
    double credit = 0.0;
    // last is exclusive. The amounts are read back from the row texts, so the footer agrees with
    // the rounded figures above it.
    for (int r = std::max(0, first); r < last && r < doc->GetRowCount(); ++r) {
        if (debitColumn >= 0)
            debit += StrToDouble(doc->GetCell(r, debitColumn));
        if (creditColumn >= 0)
            credit += StrToDouble(doc->GetCell(r, creditColumn));
    }
    QStringList texts(doc->GetDataColumnCount(), QString());
    auto put = [&texts](int column, const QString& text) {
        if (column >= 0 && column < texts.size())
            texts[column] = text;
    };
    put(doc->GetDataColumnIndex(SC_SUBJECT), QStringLiteral("合      计"));
    // The limit lies below one cent, so remains of adding binary fractions count as balanced.
    // Debit 500.00 and credit 450.00 give "借-贷=50.00"; a larger credit gives a minus sign.
    if (std::fabs(debit - credit) > 0.001)
        put(doc->GetDataColumnIndex(SC_SUBJECT_NAME), QStringLiteral("借-贷=") + Cents(debit - credit));
    put(debitColumn, Cents(debit));
    put(creditColumn, Cents(credit));
    return texts;
}

void CVkzwpzAllView::ComputePageSums(CVkGridDC& dc)
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    if (!doc)
        return;
    int first = 0;
    int last = doc->GetRowCount();
    if (dc.printing) {
        const int top = GetViewportTop(&dc);
        // With 20 rows a page and top at 20, a page sum covers rows 20 to 39, while the other form
        // runs on from row 0 to 39. The last page is cut at the row count.
        first = IsPageSum() ? top : 0;
        last = std::min(last, top + GetRowsPerPage(true));
    }
    const QStringList texts = FooterTexts(first, last);
    const int nameColumn = doc->GetDataColumnIndex(SC_SUBJECT_NAME);
    // The caption under the code is left to DrawSumCaption. The name text is empty when both sides
    // balance, and nothing is drawn then.
    for (int column : {nameColumn, doc->GetDataColumnIndex(SC_DEBIT), doc->GetDataColumnIndex(SC_CREDIT)})
        if (column >= 0 && column < GetTextColumnCount() && !texts.value(column).isEmpty())
            DrawFieldText(0, column, dc, texts[column], column == nameColumn ? QStringLiteral("MID") : QStringLiteral("RIGHT"),
                          kFormFoot, 0);
}

void CVkzwpzAllView::DrawSumCaption(CVkGridDC& dc)
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    const int column = doc ? doc->GetDataColumnIndex(SC_SUBJECT) : -1;
    if (column >= 0 && column < GetTextColumnCount())
        DrawFieldText(0, column, dc, QStringLiteral("合      计"), QStringLiteral("MID"), kFormFoot, 0);
}

void CVkzwpzAllView::DrawSumLines(CVkGridDC& dc)
{
    CVkzwpzAllDoc* doc = GetSummaryDoc();
    if (!doc)
        return;
    for (int code : {SC_SUBJECT, SC_DEBIT, SC_CREDIT}) {
        const int column = doc->GetDataColumnIndex(code);
        if (column >= 0 && column < GetTextColumnCount())
            DrawSumColumnLines(column, dc);
    }
}

// ---------------------------------------------------------------- shared

QStringList SubjectInfoLines(const QString& code, JetDb& db)
{
    CZwSubt subject(1);
    subject.Code() = code;
    if (subject.Find(db, VK_FIND_SELF, false) < 1)
        return {QStringLiteral("科目：") + code + QStringLiteral(" 不存在！")};
    QStringList lines;
    if (CountSubjectAndBelow(code, db) > 1)
        lines << QStringLiteral("科目：") + code + QStringLiteral(" 非最低级！");
    QString fullName;
    QStringList codes;
    QStringList names;
    subject.GetFullName(db, fullName, codes, names);
    lines << QStringLiteral("代码：") + code << QStringLiteral("名称：") + fullName;
    for (int level = 0; level < names.size(); ++level)
        lines << QStringLiteral("%1级：%2").arg(QString::number(level + 1), -3).arg(names[level]);
    return lines;
}

void RegisterVoucherSummaryClasses()
{
    RegisterDocClass<CVkzwpzAllDoc>(QStringLiteral("CVkzwpzAllDoc"));
    RegisterViewClass(QStringLiteral("CVkzwpzAllView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        // A document of another type gets no view; this check is what the static_cast in
        // GetSummaryDoc rests on.
        auto* summary = dynamic_cast<CVkzwpzAllDoc*>(doc);
        return summary ? new CVkzwpzAllView(summary, parent) : nullptr;
    });
}
