/*
 * Builds the project and unit detail ledger from fourteen stored condition texts. The conditions
 * are read into members on opening, and changed either by the caller's four parameters or by the
 * condition dialog. The caption step then looks up the subject, projects and unit and derives from
 * them the layout and the detail flag, which the book step relies on to choose its loader and its
 * layout routine; so the caption has to come before the book. The view reads the caption texts
 * back for the page head and stores a changed output mode in the same condition list.
 */
#include "split/CkBookDoc.h"

#include "admin/VkYearFile.h"
#include "books/BookText.h"
#include "data/NumberText.h"
#include "docview/VkDocTemplate.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkColumnBook.h"
#include "split/CkPm.h"
#include "split/CkSelectDlg.h"

namespace {

// The positions are those of the stored condition list, so an entry may not be moved without
// changing the reads in OnInitDocument and the writes in QueryBeforeLoad and the view.
const QStringList kDefaultConditions = {
    QStringLiteral("01"), QStringLiteral("12"), QString(),          QStringLiteral("0"), QStringLiteral("1"),
    QStringLiteral("0"),  QStringLiteral("1"),  QString(),          QString(),          QString(),
    QString(),            QStringLiteral("0"),  QStringLiteral("0"), QStringLiteral("1")};

CZwSubt::TextField CategoryField(int column) { return column == 0 ? CZwSubt::K0 : CZwSubt::K1; }

} // namespace

CCkBookDoc::CCkBookDoc() = default;

// ---------------------------------------------------------------- opening

void CCkBookDoc::OnInitDocument()
{
    // The account book puts its own nine texts in place of a list of another length: ours
    // are kept aside meanwhile.
    const QStringList stored = Conditions();
    CZwSanLDoc::OnInitDocument();
    QStringList& c = Conditions();
    // A list of any length other than fourteen is replaced whole by the defaults, so the fixed
    // indexes below are in range. As c refers to the document's own list, the replacement is also
    // what later steps see.
    c = stored.size() == kConditionCount ? stored : kDefaultConditions;
    m_nColumnCount = m_nDebitColumns = 0;
    m_strStart = c[0];
    m_strEnd = c[1];
    m_strCode = c[2];
    m_nOutputMode = ScanDecimalInt(c[3]);
    m_nDetail = ScanDecimalInt(c[4]);
    m_nOption1 = ScanDecimalInt(c[5]);
    m_nOption2 = ScanDecimalInt(c[6]);
    m_subject.ClearValues();
    m_subject.SetLedger(1);
    m_subject.Code() = c[7];
    m_projects = {CCkKm(c[8]), CCkKm(c[9])};
    m_unit = CCkDw(c[10]);
    m_nColumnBook = ScanDecimalInt(c[11]);
    m_nColumnDimension = ScanDecimalInt(c[12]);
    m_nHideEmptyColumns = ScanDecimalInt(c[13]);
}

void CCkBookDoc::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("项目、单位明细账"), 3);
}

void CCkBookDoc::GetDefaultNotes(CFormTemplate& form)
{
    // The names "日期" and "限制1" to "限制3" are the ones the view compares in FillNoteWords and
    // GetHeadFieldText; a name changed here has to be changed there too, or the note no longer
    // gets its caption text.
    books::SetDefaultNotes(form, {{u"系统生成", u"限制1", 0, 0, 1},
                                  {u"系统生成", u"限制2", 0, 1, 1},
                                  {u"系统生成", u"限制3", 0, 1, 70},
                                  {u"系统生成", u"日期", 0, 1, 45},
                                  {u"第 #pp 页", u"页码", 0, 0, 90},
                                  {u"#pp", u"套打页码", 0, 0, 91},
                                  {u"会计主管：", u"主管前导", 1, 0, 0},
                                  {u"系统生成", u"主管名", 1, 0, 10}});
}

bool CCkBookDoc::OpenWithParams(QStringList params)
{
    // With any other count nothing has been touched yet, so the members still hold the stored
    // conditions.
    if (params.size() != 4)
        return false;
    m_subject.ClearValues();
    if (m_pDatabase && m_pDatabase->IsOpen())
        m_subject.LoadSplitSubject(params[0], *m_pDatabase);
    // Ledger and code are set after the lookup, so the code asked for stays even when the subject
    // was not loaded or the database is closed; MakeCaption looks it up again.
    m_subject.SetLedger(1);
    m_subject.Code() = params[0];
    m_strCode = params[0];
    m_projects = {CCkKm(params[1]), CCkKm(params[2])};
    m_unit = CCkDw(params[3]);
    return true;
}

bool CCkBookDoc::QueryBeforeLoad(bool)
{
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return false;
    CCkBookCondDlg dialog(m_subject, m_projects.data(), m_unit, m_nOption1, m_strStart, m_strEnd, *m_pDatabase);
    dialog.multiColumn = m_nColumnBook;
    dialog.columnKind = m_nColumnDimension;
    dialog.hideEmptyColumns = m_nHideEmptyColumns;
    if (dialog.DoModal() != IDOK)
        return false;
    // Reached only on OK. The members are taken from the dialog first and the condition texts are
    // then written from them, so both hold the same choice.
    m_subject.Copy(dialog.subject);
    m_projects = {dialog.projects[0], dialog.projects[1]};
    m_unit = dialog.unit;
    m_nOption1 = dialog.includeUnreviewed;
    m_strCode = m_subject.Code();
    m_strStart = dialog.months[0];
    m_strEnd = dialog.months[1];
    m_nColumnBook = dialog.multiColumn;
    m_nColumnDimension = dialog.columnKind;
    m_nHideEmptyColumns = dialog.hideEmptyColumns;

    QStringList& c = Conditions();
    // The writes go up to index 13, so a list of another length is replaced before it is indexed.
    // Texts 3 and 4, the output mode and the detail flag, are not written here but in the view's
    // OnCmdMsg.
    if (c.size() != kConditionCount)
        c = kDefaultConditions;
    c[0] = m_strStart;
    c[1] = m_strEnd;
    c[5] = QString::number(m_nOption1);
    c[7] = m_subject.Code();
    c[8] = m_projects[0].KNO;
    c[9] = m_projects[1].KNO;
    c[10] = m_unit.KNO;
    c[11] = QString::number(m_nColumnBook);
    c[12] = QString::number(m_nColumnDimension);
    c[13] = QString::number(m_nHideEmptyColumns);
    return true;
}

// ---------------------------------------------------------------- caption

void CCkBookDoc::MakeCaption()
{
    // The subject comes first because its category digits and its unit column decide which
    // projects and unit may stay, and the flags found for those decide the layout at the end.
    JetDb& db = *m_pDatabase;
    const QString code = m_subject.Code();
    if (!code.isEmpty() && !m_subject.LoadSplitSubject(code, db)) {
        // Not a split subject (any more): no project columns, no unit.
        m_subject.ClearValues();
        m_subject.SetLedger(1);
        m_subject.Code() = code;
    }

    for (int i = 0; i < 2; ++i) {
        m_notLeaf[size_t(i)] = m_quantity[size_t(i)] = 0;
        CCkKm& project = m_projects[size_t(i)];
        const QString digit = m_subject.Text(CategoryField(i));
        // Without a category digit the subject has no such project column: a project left from an
        // earlier choice is dropped and both flags stay 0.
        if (digit.isEmpty()) {
            project.Clear();
            continue;
        }
        m_notLeaf[size_t(i)] = 1;
        QString category;
        CCkKm::GetProjectInfo(StrToInt(digit), m_quantity[size_t(i)], category, db);
        // A code of one character or none means the whole category, so it is replaced by the
        // subject's own digit and the column still counts as covering several projects.
        if (project.KNO.size() <= 1) {
            project = CCkKm(digit);
            continue;
        }
        // The subtree is counted on a copy, so that the record keeps the code asked for (and
        // its own name and unit, or none when it is not in PRG).
        CCkKm subtree(project.KNO);
        project = CCkKm(project.KNO);
        const int below = subtree.Find(db, 1);
        const int self = project.Find(db, 0);
        // The flag falls to 0 only when the subtree gives one record and the code itself is found.
        // A code with sub-projects, or one that is missing, keeps the 1.
        if (below == 1 && self == 1)
            m_notLeaf[size_t(i)] = 0;
    }

    // The typed code is kept before the record is cleared. If the subject has no unit column it is
    // simply not used again, and the unit stays empty.
    const QString unitCode = m_unit.KNO;
    m_unit.Clear();
    m_nEveryUnit = 0;
    m_bUnknownUnit = 0;
    if (!m_subject.Text(CZwSubt::DW).isEmpty()) {
        if (unitCode.isEmpty()) {
            m_nEveryUnit = 1;
        } else if (!m_unit.Load(unitCode, db)) {
            // Dropping the restriction would show every unit's lines under this code.
            m_unit.KNO = unitCode;
            m_bUnknownUnit = 1;
            VkMessageBox(QStringLiteral("单位或部门“%1”不存在！").arg(unitCode), MB_ICONERROR);
        }
    }

    std::array<QString, 3>& t = m_limitTexts;
    t = {};
    t[0] = QStringLiteral("账户：(%1)%2").arg(m_subject.Code(), m_subject.Name());
    // Two restricted projects share one text, joined by "×". The category digit is cut from the
    // code shown, and UN is added only for a lowest-level project.
    for (int i = 0; i < 2; ++i) {
        const CCkKm& project = m_projects[size_t(i)];
        if (project.KNO.size() <= 1)
            continue;
        t[1] += t[1].isEmpty() ? QStringLiteral("科目：") : QStringLiteral("×");
        t[1] += QStringLiteral("(%1)%2").arg(project.KNO.mid(1), project.NA);
        if (!m_notLeaf[size_t(i)] && !project.UN.isEmpty())
            t[1] += QStringLiteral("(%1)").arg(project.UN);
    }
    if (!m_unit.KNO.isEmpty())
        (t[1].isEmpty() ? t[1] : t[2]) = QStringLiteral("单位：(%1)%2").arg(m_unit.KNO, m_unit.NA);
    // The texts move down one place when the last is free. With a subject and a unit only, account
    // and unit go from places 0 and 1 to 1 and 2, leaving the first empty.
    if (t[2].isEmpty()) {
        t[2] = t[1];
        t[1] = t[0];
        t[0].clear();
    }

    m_nSeveral = (m_notLeaf[0] || m_notLeaf[1] || m_nEveryUnit) ? 1 : 0;
    CVkYearFile* year = books::OpenYearFile();
    m_strYear = QString::number(year ? year->GetYear() : 0);
    m_strPeriod = books::PeriodCaption(m_strYear, m_strStart, m_strEnd);

    int layout = 0;
    // A lowest-level project whose category keeps quantities takes the quantity layout even if the
    // multi-column form was asked for.
    const bool fixedQuantity = (!m_notLeaf[0] && m_quantity[0]) || (!m_notLeaf[1] && m_quantity[1]);
    if (fixedQuantity)
        layout = 1;
    else if (m_nColumnBook)
        layout = ((m_notLeaf[0] && m_nColumnDimension == 0) || (m_notLeaf[1] && m_nColumnDimension == 1)
                  || (m_nEveryUnit && m_nColumnDimension == 2))
                     ? 9
                     : 0;
    // The columns of the multi-column form are known only once the book is built.
    if (layout == 9) {
        m_nLayout = 9;
    } else if (layout != m_nLayout) {
        m_nLayout = layout;
        BuildGrid();
    }

    // In mode 0 the detail form is used for the multi-column layout or when one project and unit
    // are fixed; otherwise the book goes by month. Mode 1 forces detail, other modes the summary.
    if (m_nOutputMode == 0)
        m_nDetail = (m_nLayout == 9 || !m_nSeveral) ? 1 : 0;
    else
        m_nDetail = m_nOutputMode == 1 ? 1 : 0;
}

// ---------------------------------------------------------------- book

int CCkBookDoc::BuildBook()
{
    JetDb& db = *m_pDatabase;
    // Layout, detail flag and unknown-unit flag must be those of the last MakeCaption. An unknown
    // unit skips the loaders, yet the empty rows still pass through layout and FinishBook.
    m_nColumnCount = m_nDebitColumns = 0;
    const QString subject = m_subject.Code();
    int count = 0;
    if (m_nLayout == 9) {
        CZwColBookRowArray rows;
        if (m_bUnknownUnit) {
            m_colCodes.clear();
            m_colNames.clear();
            m_colWidths.clear();
        } else {
            BuildColumnBook(rows);
        }
        // The grid can be built only after BuildColumnBook has filled the column lists, and before
        // the rows are laid out on it.
        BuildGrid();
        count = LayoutColumnBook(int(rows.size()), rows);
    } else if (m_nLayout == 0) {
        CZwBookRowArray rows;
        if (!m_bUnknownUnit && m_nDetail)
            CCkPm::LoadAmountBook(subject, ProjectCodes(), m_unit.KNO, m_nOption1, m_strStart, m_strEnd, rows, db);
        else if (!m_bUnknownUnit)
            CCkPm::LoadMonthlyBook(subject, ProjectCodes(), m_unit.KNO, m_nOption1, m_strStart, m_strEnd, rows, db);
        count = LayoutAmountBook(rows);
    } else {
        CZwQtyBookRowArray rows;
        if (!m_bUnknownUnit)
            CCkPm::LoadQtyBook(subject, ProjectCodes(), m_unit.KNO, m_nOption1, m_strStart, m_strEnd, rows, db);
        count = LayoutQtyBook(rows);
    }
    return FinishBook(count);
}

int CCkBookDoc::BuildColumnBook(CZwColBookRowArray& rows)
{
    JetDb& db = *m_pDatabase;
    m_colCodes.clear();
    m_colNames.clear();
    m_colWidths.clear();
    int columns = 0;
    if (m_nColumnDimension == 2) {
        columns = LoadCkUnitColumns(m_colCodes, m_colNames, m_colWidths, db);
    } else {
        const int k = m_nColumnDimension == 1 ? 1 : 0;
        QString parent = m_projects[size_t(k)].KNO;
        // Without a project code the category digit is the parent, so the columns are the projects
        // directly below the category.
        if (parent.isEmpty())
            parent = m_subject.Text(CategoryField(k));
        columns = LoadCkProjectColumns(parent, m_colCodes, m_colNames, m_colWidths, db);
    }
    const int direction = m_subject.Long(CZwSubt::DLF);
    // A negative direction leaves no debit column; otherwise all loaded columns count as debit.
    m_nDebitColumns = direction < 0 ? 0 : columns;
    m_nColumnCount = int(m_colCodes.size());
    const int count = LoadCkColumnBook(m_nOption1, m_nOption2, m_subject.Code(), ProjectCodes(), m_unit.KNO,
                                       {m_subject.Text(CZwSubt::K0), m_subject.Text(CZwSubt::K1)}, direction,
                                       m_nColumnDimension, m_colCodes, m_strStart, m_strEnd, rows, db,
                                       m_nDetail ? 0 : 1);
    // Which columns are empty shows only once the rows are loaded. The count returned is that of
    // the rows, not of the columns.
    if (m_nHideEmptyColumns && m_nColumnCount > 0)
        RemoveEmptyColumns(rows);
    return count;
}

// ---------------------------------------------------------------- view

CCkBookView::CCkBookView(CCkBookDoc* document, QWidget* parent) : CZwSanLView(document, parent) {}

QString CCkBookView::GetHeadFieldText(const QString& field)
{
    // An unknown field name, or a document of another class, gives an empty text.
    const auto* doc = dynamic_cast<const CCkBookDoc*>(GetDocument());
    if (!doc)
        return QString();
    if (field == u"日期")
        return doc->m_strPeriod;
    for (int i = 0; i < 3; ++i)
        if (field == QStringLiteral("限制%1").arg(i + 1))
            return doc->m_limitTexts[size_t(i)];
    return QString();
}

void CCkBookView::FillNoteWords(CFormHeadNote& note)
{
    static const QStringList fields = {QStringLiteral("日期"), QStringLiteral("限制1"), QStringLiteral("限制2"),
                                       QStringLiteral("限制3")};
    if (fields.contains(note.sNote))
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CZwSanLView::FillNoteWords(note);
}

bool CCkBookView::OnCmdMsg(int id, CCmdUI* ui)
{
    // The base class runs first, so that the values copied below are those after the command. A
    // call with ui set only asks for the command's state and stores nothing.
    const bool handled = CZwSanLView::OnCmdMsg(id, ui);
    // The account book keeps the chosen output mode in its nine conditions only.
    if (!ui && id >= ID_BOOK_MODE_AUTO && id <= ID_BOOK_MODE_SUMMARY)
        if (auto* doc = dynamic_cast<CCkBookDoc*>(GetDocument())) {
            QStringList& c = doc->Conditions();
            if (c.size() == CCkBookDoc::kConditionCount) {
                c[3] = QString::number(doc->m_nOutputMode);
                c[4] = QString::number(doc->m_nDetail);
            }
        }
    return handled;
}
