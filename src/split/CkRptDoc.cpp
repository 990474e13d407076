// "项目、单位明细表": nested project, unit and subject rows over the split lines of one month,
// with number columns whose formulas sum the summary rows of the month.
#include "split/CkRptDoc.h"

#include "admin/VkYearFile.h"
#include "books/BookText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetQuote.h"
#include "split/CkDw.h"
#include "split/CkKm.h"
#include "split/CkRptDlg.h"
#include "split/CkType.h"
#include "ui/VkWaitBox.h"

#include <QDate>
#include <QSet>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace {

// The length of a stored condition list. A list of any other length is replaced by the defaults,
// so a new condition means changing this number, the defaults, ReadConditionTexts and
// WriteConditionTexts together.
constexpr int kConditionCount = 20;
// Element numbers as nRowElement holds them; 0 and 1 are the two projects and -1 is an empty
// position. They also index bSuppress, which is kept by element and not by row position.
constexpr int kSubjectElement = 3;
constexpr int kUnitElement = 2;

// A typed code pattern inside a Like literal: "*" and "?" stay wildcards, every other
// character stands for itself (also "#" and "["), and quotes are doubled.
QString TypedLikePattern(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += c == u'*' || c == u'?' ? QString(c) : JetLikeLiteral(QString(c));
    return JetEscape(out);
}

// Stands for lines that carry no unit: zeros over the whole code length, so 0000 for a length of
// 4. LoadItems and RunSummaryQuery both use it, because the row's key has to equal the key of the
// summary line.
QString OwnUnitCode()
{
    return QString(GetCkUnitCodeLength(), u'0');
}

// A stored integer inside [low, high], else the default.
int InRange(const QString& text, int low, int high, int fallback)
{
    // A value outside the range takes the default, not the nearest bound: 9 in the range 0 to 6
    // with default 1 gives 1.
    const int value = StrToInt(text);
    return value >= low && value <= high ? value : fallback;
}

QString CurrentMonthText()
{
    // Padded to two digits because the query compares months as text, where "3" would sort after
    // "12".
    return QStringLiteral("%1").arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0'));
}

const QString kCircled = QStringLiteral("⑴⑵⑶⑷⑸⑹①②③④⑤⑥");

} // namespace

CCkRptDoc::CCkRptDoc() = default;

// The list lives in the document template when there is one, so the conditions outlast this
// document; otherwise the document's own list serves. The reference lets callers replace the
// contents in place.
QStringList& CCkRptDoc::Conditions()
{
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownConditions;
}

// ---------------------------------------------------------------- conditions

void CCkRptDoc::OnInitDocument()
{
    QStringList& c = Conditions();
    if (c.size() != kConditionCount) {
        // By position: month, subject, the two project codes, unit, three row elements, two
        // categories, two levels, four suppress flags, own records, reported data, money unit,
        // unreviewed. ReadConditionTexts relies on this order.
        c = {CurrentMonthText(),
             QString(),
             QString(),
             QString(),
             QString(),
             QStringLiteral("0"),
             QStringLiteral("1"),
             QStringLiteral("-1"),
             QStringLiteral("0"),
             QStringLiteral("1"),
             QStringLiteral("1"),
             QStringLiteral("1"),
             QStringLiteral("1"),
             QStringLiteral("1"),
             QStringLiteral("1"),
             QStringLiteral("0"),
             QStringLiteral("1"),
             QStringLiteral("0"),
             QStringLiteral("1"),
             QStringLiteral("0")};
    }
    ReadConditionTexts();
    // Three more cells follow the data columns of a row and hold its key codes, one for each row
    // position. BuildRows writes them and RowKey reads them.
    m_nExtraCells = 3;
}

void CCkRptDoc::ReadConditionTexts()
{
    // A list of the wrong length is read as 20 empty texts, so that the fixed indexes below stay
    // inside it.
    const QStringList c = Conditions().size() == kConditionCount ? Conditions() : QStringList(kConditionCount);
    // A month, level, category or element out of range would index past the code structure
    // or the row elements: it takes its default.
    const int month = StrToInt(c[0]);
    // The length is tested as well as the value: "3" is a valid month number but would compare
    // wrongly as text in the query.
    sMonth = c[0].size() == 2 && month >= 1 && month <= 12 ? c[0] : CurrentMonthText();
    sSubject = c[1];
    sProject[0] = c[2];
    sProject[1] = c[3];
    sUnit = c[4];
    static const int elementDefaults[3] = {0, 1, -1};
    for (int i = 0; i < 3; ++i)
        nRowElement[i] = InRange(c[5 + i], -1, 3, elementDefaults[i]);
    for (int e = 0; e < 2; ++e) {
        nProjectNo[e] = InRange(c[8 + e], -1, 9, e);
        nLevel[e] = InRange(c[10 + e], -1, 5, 1);
    }
    for (int i = 0; i < 4; ++i)
        bSuppress[i] = StrToInt(c[12 + i]);
    bOwnRecords = StrToInt(c[16]);
    bReportedData = StrToInt(c[17]);
    nMoneyUnit = InRange(c[18], 0, 6, 1);
    bUnreviewed = StrToInt(c[19]);
}

// Keeps the order in which ReadConditionTexts takes the texts apart. The entries must number
// kConditionCount, or the next opening discards them for the defaults.
void CCkRptDoc::WriteConditionTexts()
{
    const auto n = [](int v) { return QString::number(v); };
    Conditions() = {sMonth,          sSubject,          sProject[0],       sProject[1],       sUnit,
                    n(nRowElement[0]), n(nRowElement[1]), n(nRowElement[2]), n(nProjectNo[0]), n(nProjectNo[1]),
                    n(nLevel[0]),    n(nLevel[1]),      n(bSuppress[0]),   n(bSuppress[1]),   n(bSuppress[2]),
                    n(bSuppress[3]), n(bOwnRecords),    n(bReportedData),  n(nMoneyUnit),     n(bUnreviewed)};
}

// Lends the current conditions to the dialog and takes them back after OK. A cancelled dialog
// returns false before anything is copied, so the document and the stored texts keep the earlier
// conditions.
bool CCkRptDoc::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    CCkRptDlg dialog(*m_pDatabase);
    dialog.sMonth = sMonth;
    dialog.sSubject = sSubject;
    dialog.sUnit = sUnit;
    std::copy_n(nRowElement, 3, dialog.nRowElement);
    std::copy_n(bSuppress, 4, dialog.bSuppress);
    for (int e = 0; e < 2; ++e) {
        dialog.sProject[e] = sProject[e];
        dialog.nProjectNo[e] = nProjectNo[e];
        dialog.nLevel[e] = nLevel[e];
    }
    dialog.bOwnRecords = bOwnRecords;
    dialog.bReportedData = bReportedData;
    dialog.nMoneyUnit = nMoneyUnit;
    dialog.bUnreviewed = bUnreviewed;
    if (dialog.DoModal() != IDOK)
        return false;
    sMonth = dialog.sMonth;
    sSubject = dialog.sSubject;
    sUnit = dialog.sUnit;
    std::copy_n(dialog.nRowElement, 3, nRowElement);
    std::copy_n(dialog.bSuppress, 4, bSuppress);
    for (int e = 0; e < 2; ++e) {
        sProject[e] = dialog.sProject[e];
        nProjectNo[e] = dialog.nProjectNo[e];
        nLevel[e] = dialog.nLevel[e];
    }
    bOwnRecords = dialog.bOwnRecords;
    bReportedData = dialog.bReportedData;
    nMoneyUnit = dialog.nMoneyUnit;
    bUnreviewed = dialog.bUnreviewed;
    WriteConditionTexts();
    return true;
}

// ---------------------------------------------------------------- template

void CCkRptDoc::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("项目、单位明细表"), 2);
}

// Puts the key columns first, in the order of nRowElement, then the name, then the figures. A type
// divisible by 100 marks a formula column, and the stored ones are loaded through a separate
// template so that the list of `form` can be rebuilt from nothing.
void CCkRptDoc::GetDefaultColumns(CFormTemplate& form)
{
    // The stored formula columns stay in their order; everything else is generated.
    QList<CFormFormula> kept;
    if (form.m_pDatabase && form.m_pDatabase->IsOpen()) {
        CFormTemplate stored(form.m_pDatabase, form.nFlag, form.nForm);
        stored.LoadFormulas();
        for (const CFormFormula& f : stored.m_formulas)
            if (f.nType % 100 == 0)
                kept << f;
    }
    CVkDataArray subjects;
    // Split subjects supply the figure columns only when no stored ones were kept, otherwise a
    // subject could appear twice.
    if (kept.isEmpty() && m_pDatabase)
        CZwSubt(1).LoadSplitSubjects(*m_pDatabase, subjects);

    QList<CFormFormula>& columns = form.m_formulas;
    columns.clear();
    const auto add = [&](int type, int fact, int less, int more, const QString& format) {
        CFormFormula f;
        f.Set(type, fact, less, more, format);
        columns << f;
    };
    for (const int element : nRowElement) {
        switch (element) {
        case kUnitElement: add(100 + CKR_UNIT, 303, 0, 0, QStringLiteral("单\\位/STRING/MID")); break;
        case kSubjectElement: add(CKR_SUBJECT, 505, 0, 0, QStringLiteral("会计\\科目/STRING/LEFT")); break;
        case 0:
        case 1:
            add(CKR_PROJECT1 + element, 808, 0, 0, QStringLiteral("第%1项目/STRING/LEFT").arg(element + 1));
            // One column for each level down to the chosen one. The second project at its third
            // level gets 101 + 10 + 2 = 113, and FillKeyColumns finds it by the last two digits,
            // 13.
            for (int level = 0; level <= nLevel[element]; ++level)
                add(101 + 10 * element + level, 202, 0, 0,
                    QStringLiteral("第%1项目第%2级/STRING/MID").arg(element + 1).arg(level + 1));
            break;
        default: break;
        }
    }
    add(100 + CKR_NAME, 3030, 0, 0, QStringLiteral("名    称/STRING/LEFT"));
    columns << kept;
    for (int i = 0; i < subjects.GetSize(); ++i)
        columns << SubjectColumn(subjects[i].m_textValues[CZwSubt::NA], subjects[i].m_textValues[CZwSubt::KNO]);
    FixStoredColumns(form);
}

// A slash separates the parts of a format text, so slashes in the name become backslashes, which
// break the heading into lines. Name A/B with code 101-02 gives A\B/NUMBER/RIGHT/1/0/y(101-02).
// OnTemplateReady looks for the same y(...) text, so the two must be changed together.
CFormFormula CCkRptDoc::SubjectColumn(QString name, const QString& code)
{
    name.replace(u'/', u'\\');
    CFormFormula f;
    f.Set(100, 1515, 0, 2, QStringLiteral("%1/NUMBER/RIGHT/1/0/y(%2)").arg(name, code.trimmed()));
    return f;
}

void CCkRptDoc::OnTemplateReady(CFormTemplate& form)
{
    CVkDoc::OnTemplateReady(form);
    // A kept layout (stored, or remembered from an earlier opening) holds the key columns of
    // the conditions and the subjects split then: its columns and headings follow the ones
    // asked for now, so that no code or figure is left out or shown without its heading.
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return;
    // Lists the key column codes in column order, so a mere change of order between two row
    // elements also counts as a difference.
    const auto keyCodes = [](const CFormTemplate& t) {
        QList<int> codes;
        for (const CFormFormula& f : t.m_formulas)
            if (f.nType % 100 != 0)
                codes << f.nType % 100;
        return codes;
    };
    // The wanted columns are built in a copy, which leaves the layout of `form` untouched unless
    // its key columns differ.
    CFormTemplate wanted = form;
    wanted.m_formulas.clear();
    GetDefaultColumns(wanted);
    bool changed = false;
    if (keyCodes(wanted) != keyCodes(form)) {
        form.m_formulas = wanted.m_formulas;
        changed = true;
    }
    // Collected after a possible replacement above, so the test for missing subjects sees the
    // columns that will really be used.
    QSet<QString> shown;
    for (const CFormFormula& f : std::as_const(form.m_formulas)) {
        QString name, type, align, formula;
        int kind = 0, scale = 0, total = 0;
        f.ParseFormat(name, type, align, kind, formula, scale, total);
        shown.insert(formula.trimmed());
    }
    CVkDataArray subjects;
    CZwSubt(1).LoadSplitSubjects(*m_pDatabase, subjects);
    for (int i = 0; i < subjects.GetSize(); ++i) {
        const QString code = subjects[i].m_textValues[CZwSubt::KNO].trimmed();
        // A subject without a column is appended behind the existing ones. Columns already there
        // stay, even if their formula names no currently split subject.
        if (!shown.contains(QStringLiteral("y(%1)").arg(code))) {
            form.m_formulas << SubjectColumn(subjects[i].m_textValues[CZwSubt::NA], code);
            changed = true;
        }
    }
    // A layout kept from before a subject was split one level deeper has too few head rows for
    // its heading's lines: the rows grow, never shrink.
    if (changed || form.nTopNum < HeadingLines(form))
        MakeDefaultHeaderBlocks(form);
}

// Counts the backslashes in the heading, which is the part before the first slash: 会计\科目 makes two
// lines. The result is at least 1, also for a form without columns.
int CCkRptDoc::HeadingLines(const CFormTemplate& form)
{
    qsizetype lines = 1;
    for (const CFormFormula& f : form.m_formulas)
        lines = std::max(lines, f.sFormula.section(u'/', 0, 0).count(u'\\') + 1);
    return int(lines);
}

int CCkRptDoc::BindColumn(CFormTemplate& form, int column)
{
    if (column < 0 || column >= form.m_formulas.size())
        return 2;
    return form.m_formulas[column].nType % 100 == CKR_NAME ? 1 : 2;
}

void CCkRptDoc::GetDefaultNotes(CFormTemplate& form)
{
    books::SetDefaultNotes(form, {{u"系统生成", u"限制1", 0, 0, 1},
                                  {u"系统生成", u"限制2", 0, 1, 1},
                                  {u"系统生成", u"限制3", 0, 1, 70},
                                  {u"系统生成", u"报告期", 0, 1, 45},
                                  {u"第 #pp 页", u"页码", 0, 0, 90},
                                  {u"#pp", u"套打页码", 0, 0, 91},
                                  {u"会计主管：", u"主管前导", 1, 0, 0},
                                  {u"系统生成", u"主管名", 1, 0, 10},
                                  {u"制表：", u"制表员前导", 1, 0, 80},
                                  {u"系统生成", u"操作员(制表)", 1, 0, 88}});
}

void CCkRptDoc::MakeDefaultHeaderBlocks(CFormTemplate& form)
{
    // A subject's heading names its levels one a line: the head holds them all.
    form.nTopNum = std::max(form.nTopNum, HeadingLines(form));
    CVkDoc::MakeDefaultHeaderBlocks(form);
    int first = -1;
    QList<int> found;
    // Looks for the level columns of both projects, codes 1 to 6 and 11 to 16, standing side by
    // side. With fewer than two of them, or a head of one row, there is no room for a shared title
    // and the plain blocks remain.
    const bool together =
        FindContiguousColumns(form, first, found, {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16});
    const int rows = form.nTopNum;
    if (!together || found.size() < 2 || rows < 2)
        return;
    // Blocks count rows and columns from 1, `first` from 0. In a head of three rows the title
    // takes row 1 and the level marks rows 2 and 3.
    CFormTopWord title;
    title.Set(first + 1, 1, first + int(found.size()), rows / 2, QStringLiteral("科目"));
    form.m_topWords << title;
    for (int k = 0; k < found.size(); ++k) {
        const int c = found[k];
        const int column = first + 1 + k;
        // kCircled holds six marks for the first project and then six for the second. Code 3 gives
        // position 2, and code 13 gives 2 + 6 = 8.
        const QString digit = kCircled.mid((c - 1) % 10 + 6 * ((c - 1) / 10), 1);
        // Cuts the column's own block down to the rows below the title. The title itself was added
        // to the same list, but it spans at least two columns and so fails the test for a single
        // column.
        for (CFormTopWord& block : form.m_topWords)
            if (block.nCol1 == column && block.nCol2 == column && block.nRow1 == 1)
                block.Set(column, rows / 2 + 1, column, rows, digit);
    }
}

// ---------------------------------------------------------------- loading

void CCkRptDoc::OnOpenFrame()
{
    LoadData();
}

QString CCkRptDoc::FormatMoney(double value) const
{
    return CkFormatMoney(value, nMoneyUnit);
}

// A row or cell out of range gives an empty text, which callers read as a position that the row
// does not fix.
QString CCkRptDoc::RowKey(int row, int k) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].value(m_nDataCols + k) : QString();
}

bool CCkRptDoc::IsProjectElement(int position) const
{
    return nRowElement[position] == 0 || nRowElement[position] == 1;
}

// A later row lies under this one when its key begins with this row's key at every position this
// row fixes. {201, -, -} holds both {20103, -, -} and {20103, 0005, -}; an empty key sets no
// condition.
bool CCkRptDoc::IsDescendant(int row, int later) const
{
    if (later >= m_rows.size() || later <= row)
        return false;
    for (int k = 0; k < 3; ++k) {
        const QString key = RowKey(row, k);
        if (nRowElement[k] != -1 && !key.isEmpty() && !RowKey(later, k).startsWith(key))
            return false;
    }
    return true;
}

bool CCkRptDoc::IsUnderAnotherRow(int row) const
{
    // Rows stand in the order of their tree, each under the row it lies in: the rows that hold
    // the current one are a stack.
    if (m_underAnother.size() != m_rows.size()) {
        // The answers for the whole table are worked out in one pass and kept. Only a different
        // row count triggers this, so LoadData has to clear the list after rebuilding the rows.
        m_underAnother.clear();
        std::vector<int> holders;
        for (int r = 0; r < m_rows.size(); ++r) {
            // For rows 201, 20101, 20102 and 202, the third pops 20101 and finds 201 still there,
            // while the fourth pops everything. The answers are no, yes, yes, no.
            while (!holders.empty() && !IsDescendant(holders.back(), r))
                holders.pop_back();
            m_underAnother << !holders.empty();
            holders.push_back(r);
        }
    }
    return row >= 0 && row < m_underAnother.size() && m_underAnother[row];
}

// The order of the steps matters. BuildRows asks the summary which rows have lines, so the query
// runs first; RemoveEmptyRows judges the evaluated cells; and MakeNote looks at the rows that
// remain, before a blank one is added to an empty table.
void CCkRptDoc::LoadData()
{
    if (!m_pDatabase)
        return;
    CVkWaitBox wait;
    BuildLimitTexts();
    QList<Item> lists[3];
    for (int k = 0; k < 3; ++k)
        lists[k] = LoadItems(k);
    RunSummaryQuery();
    m_rows.clear();
    m_rowStates.clear();
    QString keys[3];
    int levels[3] = {0, 0, 0};
    BuildRows(0, keys, levels, lists);
    FillKeyColumns();
    EvaluateFormulaCells();
    RemoveEmptyRows();
    MakeNote();
    // A reload can end with the same number of rows, in which case IsUnderAnotherRow would go on
    // using the answers for the old ones.
    m_underAnother.clear();
    if (m_rows.isEmpty())
        AppendEmptyRow();
    ShowNote();
}

void CCkRptDoc::MakeNote()
{
    QStringList parts;
    if (!bUnreviewed)
        parts << QStringLiteral("未复核的凭证未列入本表") +
                     (m_unreviewed.isEmpty() ? QString() : u'：' + m_unreviewed.join(u'、'));
    parts << m_leftOut;
    // Lines the table reads but no row stands for (a subject split by units alone under rows
    // of projects): their subjects are named rather than shown as empty columns.
    QSet<QString> shown;
    for (int r = 0; r < m_rows.size(); ++r) {
        QString keys[3];
        for (int k = 0; k < 3; ++k)
            keys[k] = RowKey(r, k);
        // Collects the subjects of the summary lines that at least one remaining row reads.
        for (const qsizetype i : PathRows(keys))
            shown.insert(m_summary.Text(CCkSummaryRows::Subject, i));
    }
    QStringList left;
    for (qsizetype i = 0; i < m_summary.Count(); ++i) {
        const QString subject = m_summary.Text(CCkSummaryRows::Subject, i);
        bool figures = false;
        // Amounts below half a hundredth count as zero, so rounding remainders do not bring a
        // subject into the note.
        for (int sum = 0; sum < CCkSummaryRows::SumCount && !figures; ++sum)
            figures = std::fabs(m_summary.Sum(sum, i)) >= 0.005;
        // A subject can have many summary lines, one for each combination of keys, yet is named
        // once.
        if (figures && !shown.contains(subject) && !left.contains(subject))
            left << subject;
    }
    if (!left.isEmpty())
        parts << QStringLiteral("科目%1的记录不在表中任何一行之下，未列入本表").arg(left.join(u'、'));
    m_strNote = parts.join(u'；');
}

void CCkRptDoc::ShowNote()
{
    auto* frame = qobject_cast<CFormChildFrm*>(GetFrame());
    if (QStatusBar* bar = frame ? frame->GetFrameStatusBar() : nullptr)
        bar->showMessage(m_strNote);
}

// Fills up to three heading texts: the subject, the project codes joined by ×, and the unit.
// Conditions that are not set take no slot, and a code that is not found appears without a name.
void CCkRptDoc::BuildLimitTexts()
{
    for (QString& limit : sLimit)
        limit.clear();
    int slot = 0;
    JetDb& db = *m_pDatabase;
    if (!sSubject.isEmpty()) {
        CZwSubt subject(1);
        const QString name = subject.LoadSplitSubject(sSubject, db) ? subject.Name() : QString();
        sLimit[0] = QStringLiteral("账户：(%1)%2").arg(sSubject, name);
        slot = 1;
    }
    for (int e = 0; e < 2; ++e) {
        if (nProjectNo[e] < 0 || sProject[e].isEmpty())
            continue;
        CCkKm project(QString::number(nProjectNo[e]) + sProject[e]);
        const QString name = project.Find(db, 0) > 0 ? project.NA : QString();
        sLimit[slot] += sLimit[slot].isEmpty() ? QStringLiteral("科目：") : QStringLiteral("×");
        sLimit[slot] += QStringLiteral("(%1)%2").arg(sProject[e], name);
    }
    // Moves on only if a project text was written, so that without one the unit takes the free
    // slot.
    if (!sLimit[slot].isEmpty())
        ++slot;
    if (!sUnit.isEmpty()) {
        CCkDw unit;
        const QString name = unit.Load(sUnit, db) ? unit.NA : QString();
        sLimit[slot] = QStringLiteral("单位：(%1)%2").arg(sUnit, name);
    }
    // Shifts the texts down by one when the last slot is free: subject and unit end up in the
    // second and third slots, and a single text in the second.
    if (sLimit[2].isEmpty()) {
        sLimit[2] = sLimit[1];
        sLimit[1] = sLimit[0];
        sLimit[0].clear();
    }
}

// Lists the codes and names that may stand at one row position; an empty position gives an empty
// list. The order counts, because BuildRows recognises a parent by the item that follows it.
QList<CCkRptDoc::Item> CCkRptDoc::LoadItems(int position)
{
    QList<Item> items;
    JetDb& db = *m_pDatabase;
    const int element = nRowElement[position];
    if (element == kUnitElement) {
        CVkYearFile* year = books::OpenYearFile();
        // The own unit is not taken from the unit list but put in front of it, under the code that
        // RunSummaryQuery gives to lines without a unit.
        items << Item{OwnUnitCode(), year ? year->GetUnitName() : QString()};
        CCkDwArray units;
        CCkDw().LoadList(units, db);
        for (const CCkDw& unit : units)
            items << Item{unit.KNO.trimmed(), unit.NA};
    } else if (element == kSubjectElement) {
        CVkDataArray subjects;
        CZwSubt(1).LoadSplitSubjects(db, subjects);
        for (int i = 0; i < subjects.GetSize(); ++i)
            items << Item{subjects[i].m_textValues[CZwSubt::KNO].trimmed(), subjects[i].m_textValues[CZwSubt::NA]};
    } else if (element == 0 || element == 1) {
        const int category = nProjectNo[element];
        const int level = nLevel[element];
        // The stored code starts with the category digit, hence the + 1: if the codes down to the
        // chosen level are 4 digits long, codes of up to 5 characters are taken.
        const QString where =
            category >= 0 && level >= 0
                ? QStringLiteral("Where KNO Like '%1*' And Len(Rtrim(KNO))<=%2")
                      .arg(category)
                      .arg(GetCkCumulativeLength(category, level) + 1)
                : QStringLiteral(" ");
        CCkKmArray projects;
        CCkKm().LoadList(db, projects, 1, where);
        for (const CCkKm& project : projects) {
            const QString code = project.KNO.trimmed();
            // Without a category the query returns codes of every category. Their level lengths
            // can differ, so each code is measured against the category named by its own first
            // digit.
            if (category < 0 && level >= 0 &&
                code.size() > 1 + GetCkCumulativeLength(StrToInt(code.left(1)), level))
                continue;
            items << Item{code, project.NA};
        }
    }
    return items;
}

// Reads the month's split lines into m_summary, one entry for each combination of subject, two
// projects, unit and bz, and then counts what the conditions left out. On a query error other than
// a busy file it shows a message and returns false.
bool CCkRptDoc::RunSummaryQuery()
{
    m_summary.Clear();
    const QString month = JetQuote(sMonth);
    // Ten sums, five of `my` and then the same five of `nu`: the net sum, the month's f=1 and f=-1
    // parts, and those two parts up to the month. The pieces bring their own commas. Append
    // receives the values by position, so the order is binding.
    QString sums;
    for (const char* part :
         {"Sum(f*my),Sum(iif(f=1 And Cer<>'' And TT=%1,my,0)),", "Sum(iif(f=-1 And Cer<>'' And TT=%1,my,0)),",
          "Sum(iif(f=1 And Cer<>'',my,0)),", "Sum(iif(f=-1 And Cer<>'',my,0)),",
          "Sum(f*nu),Sum(iif(f=1 And Cer<>'' And TT=%1,nu,0)),", "Sum(iif(f=-1 And Cer<>'' And TT=%1,nu,0)),",
          "Sum(iif(f=1 And Cer<>'',nu,0)),", "Sum(iif(f=-1 And Cer<>'',nu,0))"})
        sums += QString::fromLatin1(part).replace(QStringLiteral("%1"), month);
    // Used both as result columns and as the grouping, so the two cannot drift apart. Trimming
    // makes padded and unpadded codes fall into one group.
    const QString keys = QStringLiteral("Rtrim(KNO),Rtrim(KNO0),Rtrim(KNO1),Rtrim(DW),Rtrim(bz)");

    // A category alone is a test on the line's first character: as a range over the project
    // index it would read nearly every line through the index. A category holds only where
    // the line has a project of that kind: the lines of a subject split by units alone, or by
    // the other category, carry none and stay in the table (rows by unit count them).
    const auto category = [](int e, int digit) {
        return QStringLiteral(" And (KNO%1='' Or KNO%1=NULL Or Left(KNO%1,1)='%2')").arg(e).arg(digit);
    };
    // Most lines lie up to the month: read in file order, not through the month index. The
    // conditions but the review and the categories: what they leave out is counted for the note.
    QString base = QStringLiteral("Where TT+''<=") + month;
    // With both kinds wanted no test is added; the two tests below joined by And would exclude
    // each other and select nothing.
    if (!(bOwnRecords && bReportedData)) {
        if (bOwnRecords)
            base += QStringLiteral(" And JC='0'");
        if (bReportedData)
            base += QStringLiteral(" And JC='1'");
    }
    bool categoryOf[2] = {false, false};
    for (const int element : nRowElement)
        if ((element == 0 || element == 1) && nProjectNo[element] >= 0)
            categoryOf[element] = true;
    // A typed code becomes a prefix test with its category digit, so 01 in category 2 gives KNO0
    // Like '201*'. Unlike the category test, this also drops lines without a project at that
    // position.
    for (int e = 0; e < 2; ++e) {
        if (nProjectNo[e] < 0)
            continue;
        if (sProject[e].isEmpty())
            categoryOf[e] = true;
        else
            base += QStringLiteral(" And KNO%1 Like '%2%3*'").arg(e).arg(nProjectNo[e]).arg(TypedLikePattern(sProject[e]));
    }
    if (!sUnit.isEmpty())
        base += QStringLiteral(" And DW Like '%1*'").arg(TypedLikePattern(sUnit));
    if (!sSubject.isEmpty()) {
        // Takes the subject itself and the codes that continue it after a hyphen: 101 matches 101
        // and 101-02, but not 1012.
        const QString subject = TypedLikePattern(sSubject);
        base += QStringLiteral(" And (Rtrim(KNO) Like '%1' Or KNO Like '%1-*')").arg(subject);
    }
    QString categories;
    for (int e = 0; e < 2; ++e)
        if (categoryOf[e])
            categories += category(e, nProjectNo[e]);
    const QString reviewed = bUnreviewed ? QString() : QStringLiteral(" And MK='4'");
    const QString condition = base + reviewed + categories;
    const QString sql = QStringLiteral("Select %1,%2 From PM %3 Group By %2").arg(sums, keys, condition);

    bool unitRows = false;
    // The own unit's code replaces an empty one only when units are among the rows; otherwise no
    // row key asks for it and the text stays empty.
    for (const int element : nRowElement)
        unitRows = unitRows || element == kUnitElement;
    const QString ownUnit = OwnUnitCode();
    try {
        VK_Dbset groups(0, 10, 5, *m_pDatabase);
        // Jet names unnamed result columns Expr1000, Expr1001 and so on in the order of the
        // Select. The ten sums come first, so the five keys start at Expr1010.
        for (int i = 0; i < 10; ++i)
            groups.m_doubleNames[i] = QStringLiteral("Expr%1").arg(1000 + i);
        for (int i = 0; i < 5; ++i)
            groups.m_textNames[i] = QStringLiteral("Expr%1").arg(1010 + i);
        groups.Open(sql);
        for (; !groups.IsEOF(); groups.MoveNext()) {
            const QStringList& t = groups.m_textValues;
            const QString unit = unitRows && t[3].isEmpty() ? ownUnit : t[3];
            m_summary.Append(t[0], t[1], t[2], unit, t[4], groups.m_doubleValues.constData());
        }
    } catch (const JetError& error) {
        // Drops the groups read before the failure and rebuilds the index over the empty summary,
        // so that later searches do not meet half of the figures.
        m_summary.Clear();
        m_summary.BuildIndex();
        // A file another operator holds goes on to the window's opening or command, which
        // offers 重试.
        PassOnBusyFile(error);
        VkMessageBox(QStringLiteral("执行SQL查询语句出错:\n") + DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    m_summary.BuildIndex();
    m_leftOut.clear();
    // "科目X的N条（F×MY的和）" for each subject of the lines `where` selects: with the table's
    // 合计 the figures make up the subject's lines, as its columns sum them.
    const auto countLines = [&](const QString& where) {
        QStringList counts;
        JetRecordset lines = m_pDatabase->OpenRecordset(
            QStringLiteral("Select Rtrim(KNO),Count(*),Sum(F*MY) From PM %1 Group By Rtrim(KNO) Order By Rtrim(KNO)")
                .arg(where));
        for (; !lines.isEOF(); lines.moveNext())
            counts << QStringLiteral("科目%1的%2条（%3）")
                          .arg(lines.getText(0))
                          .arg(lines.getLong(1))
                          .arg(FormatNumber(lines.getDouble(2), 0, 2, 2));
        return counts;
    };
    try {
        // Each line left out is told once: under the first position whose category it lacks,
        // whatever it carries at the other.
        for (int e = 0; e < 2; ++e) {
            if (!categoryOf[e])
                continue;
            QString others = base + reviewed;
            // Only categories at earlier positions are added, so the lines counted for the second
            // project have already passed the test for the first.
            for (int k = 0; k < e; ++k)
                if (categoryOf[k])
                    others += category(k, nProjectNo[k]);
            // The exact opposite of the category test: a project is present and its first digit is
            // another one. Lines without a project were kept in the table and must not be counted
            // here.
            others += QStringLiteral(" And KNO%1<>'' And Left(KNO%1,1)<>'%2'").arg(e).arg(nProjectNo[e]);
            const QStringList counts = countLines(others);
            if (!counts.isEmpty())
                m_leftOut << counts.join(u'、') + QStringLiteral("记录属于第%1项目的其他类别（不是类别%2），未列入本表")
                                                      .arg(e == 0 ? QStringLiteral("一") : QStringLiteral("二"))
                                                      .arg(nProjectNo[e]);
        }
        // Every unreviewed line the other conditions take, of whatever category: the count of the
        // other categories above reads reviewed lines only, so each line left out is told once.
        m_unreviewed = bUnreviewed ? QStringList() : countLines(base + QStringLiteral(" And MK<>'4'"));
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(QStringLiteral("执行SQL查询语句出错:\n") + DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    return true;
}

// Translates the row elements into summary fields and returns the positions of the lines that fit
// the keys. Parent rows are looked up while the keys of the positions below them are still empty.
std::vector<qsizetype> CCkRptDoc::PathRows(const QString keys[3]) const
{
    int fields[3];
    for (int k = 0; k < 3; ++k)
        fields[k] = CCkCaculate::FieldOfElement(nRowElement[k]);
    return m_summary.FindPath(fields, keys);
}

// Builds the tree depth first: each item of this position writes its row, followed by the rows of
// the next position nested under it. `keys` and `levels` are shared by the whole recursion and
// describe the path to the current row. An empty position ends the nesting.
void CCkRptDoc::BuildRows(int position, QString keys[3], int levels[3], const QList<Item> lists[3])
{
    if (position >= 3 || nRowElement[position] == -1)
        return;
    const int element = nRowElement[position];
    const bool project = element == 0 || element == 1;
    const QList<Item>& items = lists[position];
    const int nameColumn = GetDataColumnIndex(CKR_NAME);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        keys[position] = item.code;
        levels[position] = project ? std::max(0, GetCkCodeLevel(item.code)) : 0;
        // Leaves out an item without summary lines, along with the positions nested under it. Rows
        // that have lines but end up with blank figures are left to RemoveEmptyRows.
        if (bSuppress[element] && PathRows(keys).empty())
            continue;
        QStringList row;
        QString state;
        MakeEmptyRow(row, state);
        for (int k = 0; k < 3; ++k)
            row[m_nDataCols + k] = keys[k];
        // Two spaces for each level and each position passed: a unit at position 1 under a project
        // of level 1 is indented by 2 * (1 + 1) = 4.
        if (nameColumn >= 0)
            row[nameColumn] = QString(2 * (levels[0] + levels[1] + levels[2] + position), u' ') + item.name;
        m_rows << row;
        m_rowStates << state;
        // The items stand in code order, so a project has children exactly when the next code
        // continues its own. Among 201, 20101 and 20102 only 201 is a parent. The next position is
        // nested under the lowest projects alone, which keeps its rows from being repeated under
        // each parent.
        const bool hasChildren = project && i + 1 < items.size() && items[i + 1].code.startsWith(item.code);
        if (!hasChildren)
            BuildRows(position + 1, keys, levels, lists);
    }
    // Clears this position for the caller, whose next row would otherwise carry a key left over
    // from the deeper one.
    keys[position].clear();
    levels[position] = 0;
}

// Writes a row's code into the column of its own element only; the keys it inherits from the rows
// above stay hidden in the extra cells.
void CCkRptDoc::FillKeyColumns()
{
    const int unitColumn = GetDataColumnIndex(CKR_UNIT);
    const int subjectColumn = GetDataColumnIndex(CKR_SUBJECT);
    for (int r = 0; r < m_rows.size(); ++r) {
        int depth = 0;
        // Counts the leading positions that hold a key. The last of them is the element the row
        // itself stands for.
        while (depth < 3 && nRowElement[depth] != -1 && !RowKey(r, depth).isEmpty())
            ++depth;
        if (depth == 0)
            continue;
        const int element = nRowElement[depth - 1];
        const QString code = RowKey(r, depth - 1);
        QStringList& row = m_rows[r];
        if (element == kUnitElement) {
            if (unitColumn >= 0)
                row[unitColumn] = code;
        } else if (element == kSubjectElement) {
            if (subjectColumn >= 0)
                row[subjectColumn] = code;
        } else {
            // Finds the level whose cumulative code length equals the code without its category
            // digit. A length that fits none of the six levels leaves the key cells blank.
            const int category = StrToInt(code.left(1));
            const int length = int(code.size()) - 1;
            int level = 0;
            while (level < 6 && GetCkCumulativeLength(category, level) != length)
                ++level;
            if (level == 6)
                continue;
            const int above = GetCkCumulativeLength(category, level - 1);
            const int projectColumn = GetDataColumnIndex(CKR_PROJECT1 + element);
            if (projectColumn >= 0)
                row[projectColumn] = QString(level, u' ') + code.mid(1);
            // Shows only the digits this level adds. If the first two levels end at 2 and 4
            // digits, 20103 is of the second level, `above` is 2 and the cell gets 03, while the
            // project column gets 0103 with one space in front.
            const int levelColumn = GetDataColumnIndex(1 + 10 * element + level);
            if (levelColumn >= 0)
                row[levelColumn] = code.mid(above + 1);
        }
    }
}

// Calculates the formula columns row by row. One evaluator serves them all, and it reads the
// summary and the two position lists through pointers, so these must stay alive and be refilled
// before a row's first formula.
void CCkRptDoc::EvaluateFormulaCells()
{
    QList<int> columns;
    for (int i = 0; i < m_nDataCols; ++i)
        if (GetDataColumn(i).kind == 1 && !GetDataColumn(i).formula.isEmpty())
            columns << i;
    if (columns.isEmpty())
        return;
    CCkCaculate evaluator;
    evaluator.m_pRows = &m_summary;
    evaluator.m_pDoc = this;
    std::vector<qsizetype> pathRows;
    std::vector<qsizetype> bySubject;
    for (int r = 0; r < m_rows.size(); ++r) {
        QString keys[3];
        for (int k = 0; k < 3; ++k)
            keys[k] = RowKey(r, k);
        evaluator.m_rowKeys = {keys[0], keys[1], keys[2]};
        // Every cell of the row reads the same path: it is found once.
        pathRows = PathRows(keys);
        // A second copy of the positions in subject order is prepared beside the first, so that
        // the sorting too is done once for the row and not for each cell.
        bySubject = pathRows;
        m_summary.SortBySubject(bySubject);
        evaluator.m_pPathRows = &pathRows;
        evaluator.m_pPathRowsBySubject = &bySubject;
        for (const int column : columns) {
            QString result;
            int type = CCaculate::TypeNumber;
            // A formula that cannot be evaluated leaves a blank cell, which RemoveEmptyRows treats
            // like a missing figure.
            if (!evaluator.Evaluate(result, type, GetDataColumn(column).formula))
                result.clear();
            m_rows[r][column] = result;
        }
    }
}

void CCkRptDoc::RemoveEmptyRows()
{
    QList<int> numbers;
    for (int i = 0; i < m_nDataCols; ++i)
        if (GetDataColumn(i).type.startsWith(QStringLiteral("NUMBER")))
            numbers << i;
    // Goes from the bottom up: children are judged before their parent, which can then fall as
    // well once they are gone, and removing a row does not shift those still to be visited.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        bool empty = true;
        for (const int column : numbers)
            empty = empty && m_rows[r][column].isEmpty();
        // Descendants follow their row directly, so the next remaining row tells.
        if (!empty || IsDescendant(r, r + 1))
            continue;
        int deepest = -1;
        for (int k = 0; k < 3; ++k)
            if (nRowElement[k] != -1 && !RowKey(r, k).isEmpty())
                deepest = k;
        // The flag belongs to the row's own element, the last position with a key. The state list
        // is cut at the same index, since both lists run in parallel.
        if (deepest >= 0 && bSuppress[nRowElement[deepest]]) {
            m_rows.removeAt(r);
            m_rowStates.removeAt(r);
        }
    }
}

// ---------------------------------------------------------------- the view

CCkRptView::CCkRptView(CCkRptDoc* document, QWidget* parent) : CForthView(document, parent) {}

// Casts without a check and relies on the factory in RegisterReportClasses, which creates this
// view for no other kind of document.
CCkRptDoc* CCkRptView::GetReportDoc() const
{
    return static_cast<CCkRptDoc*>(GetDocument());
}

void CCkRptView::OnInitGrid()
{
    // The sum row under the table; parent rows stay out of it.
    SetAreaSizes(GetTextRowCount(), GetFormHeadRowCount(), 1, GetHeadLineCount(), GetFootLineCount());
    CForthView::OnInitGrid();
}

// The names must match the notes set up in GetDefaultNotes, and an unknown one gives an empty
// text. Without an open year file the period shows year 0.
QString CCkRptView::GetHeadFieldText(const QString& field) const
{
    const CCkRptDoc* doc = GetReportDoc();
    if (!doc)
        return QString();
    if (field == u"限制1")
        return doc->sLimit[0];
    if (field == u"限制2")
        return doc->sLimit[1];
    if (field == u"限制3")
        return doc->sLimit[2];
    if (field == u"报告期") {
        const CVkYearFile* year = books::OpenYearFile();
        return QStringLiteral("%1年 %2月").arg(year ? year->m_nYear : 0).arg(doc->sMonth);
    }
    return QString();
}

// Answers for the four names that GetHeadFieldText knows and hands the others, such as the page
// number or the operator, to the base class.
void CCkRptView::FillNoteWords(CFormHeadNote& note)
{
    static const QStringList fields = {QStringLiteral("限制1"), QStringLiteral("限制2"), QStringLiteral("限制3"),
                                       QStringLiteral("报告期")};
    if (fields.contains(note.sNote))
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CForthView::FillNoteWords(note);
}

QString CCkRptView::GetTableNote()
{
    const CCkRptDoc* doc = GetReportDoc();
    return doc ? doc->m_strNote : QString();
}

// A parent's figures already contain those of the rows under it, so only rows with no holder
// count. A project with 300 over children of 100 and 200 adds 300 to the total, not 600.
void CCkRptView::AddRowToSums(int row, QList<double>& sums)
{
    const CCkRptDoc* doc = GetReportDoc();
    if (doc && doc->IsUnderAnotherRow(row))
        return;
    CForthView::AddRowToSums(row, sums);
}

bool CCkRptView::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id != ID_GRID_REFRESH)
        return CForthView::OnCmdMsg(id, ui);
    // With `ui` set the call only asks whether the command is available, so it returns before
    // anything is reloaded.
    if (ui) {
        ui->Enable(GetReportDoc() != nullptr);
        return true;
    }
    // The same conditions again; the dialog is not shown.
    Refresh();
    viewport()->update();
    return true;
}

void RegisterReportClasses()
{
    RegisterDocClass<CCkRptDoc>(QStringLiteral("CCkRptDoc"));
    // The factory gets a general document and yields no view when it is not a CCkRptDoc. The
    // registered names are plain texts, so renaming a class does not change them.
    RegisterViewClass(QStringLiteral("CCkRptView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* table = dynamic_cast<CCkRptDoc*>(doc);
        return table ? new CCkRptView(table, parent) : nullptr;
    });
}
