// The split-accounting voucher document: attached lines loaded with the voucher, the pane's
// row and cell operations, and the attached lines written in the voucher's save.
#include "split/CkDoc.h"

#include "data/NumberText.h"
#include "platform/db/JetDb.h"
#include "split/CkAutCerRunDlg.h"
#include "split/CkDw.h"
#include "split/CkKm.h"
#include "split/CkType.h"
#include "voucher/ZwCerView.h"

#include <QByteArray>
#include <QHash>
#include <QDataStream>
#include <QIODevice>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// What a subject's category (or its units) offers an attached line at saving.
enum class Offer { Unused, None, One, Several };

// `which` 0 reads K0 and any other value K1. The text serves twice: as the category's number and
// as the leading digit of its project codes, so an empty one means the subject does not use that
// project.
QString FirstCategory(const CZwSubt& subject, int which)
{
    return subject.Text(which == 0 ? CZwSubt::K0 : CZwSubt::K1).trimmed();
}

double CellValue(const QString& text) { return StrToDouble(text.trimmed()); }

// Whether a subject is split by project or unit (its purpose "a").
bool IsSplitSubject(const CZwSubt& subject)
{
    return subject.Text(CZwSubt::OP).trimmed().compare(u"a", Qt::CaseInsensitive) == 0;
}

// Whether the subject `code` of `db` is split by project or unit.
bool IsSplitSubject(const QString& code, JetDb& db)
{
    // A code the subject table does not know counts as not split, so callers need no lookup of
    // their own.
    CZwSubt subject(1);
    subject.Code() = code;
    return subject.Find(db, VK_FIND_SELF, false) >= 1 && IsSplitSubject(subject);
}

// An attached line as a refusal names it: its row in the pane, its summary (the voucher
// line's when it has none of its own) and its amount.
QString AttachedLineName(int paneRow, const QString& summary, double amount)
{
    // Pane rows count from 0 and are named from 1: row 0 reads 附表第1行.
    QString name = QStringLiteral("附表第%1行").arg(paneRow + 1);
    if (!summary.trimmed().isEmpty())
        name += QStringLiteral("“%1”").arg(summary.trimmed());
    return name + QStringLiteral("（金额%1）").arg(VoucherCellNumber(amount, 2));
}

// What is wrong with one code of an attached line, as the pane shows it (a project without
// its category digit); "" when nothing.
QString CodeFault(bool unit, const QString& typed, bool found)
{
    // `typed` comes without its category digit. The empty case is tested first, so a missing code
    // is called unfilled and not unknown, whatever `found` says.
    const QString what = unit ? QStringLiteral("单位") : QStringLiteral("项目");
    if (typed.isEmpty())
        return what + QStringLiteral("未填");
    if (!found)
        return what + QStringLiteral("“%1”").arg(typed) + (unit ? QStringLiteral("不存在") : QStringLiteral("不存在或不是最低级"));
    return QString();
}

} // namespace

CCkDoc::CCkDoc() = default;
CCkDoc::~CCkDoc() = default;

// ---------------------------------------------------------------- document hooks

void CCkDoc::OnInitDocument()
{
    CVkzwpzDoc::OnInitDocument();
    // value() returns an empty text for a list too short to hold entries 12 and 13, so an older or
    // shorter list needs no test here.
    const QStringList& params = Params();
    m_bShowSummary = StrToInt(params.value(12));
    m_bShowCodes = StrToInt(params.value(13));
}

// The two switches go back into the parameter list before the base class closes the document. A
// list without those positions is left alone, not extended.
void CCkDoc::OnCloseDocument()
{
    QStringList& params = Params();
    if (params.size() > 13) {
        params[12] = QString::number(m_bShowSummary);
        params[13] = QString::number(m_bShowCodes);
    }
    CVkzwpzDoc::OnCloseDocument();
}

void CCkDoc::OnNewFrame()
{
    CVkzwpzDoc::OnNewFrame();
    FillRowsFromEntries();
}

bool CCkDoc::IsDataModified(QString& prompt)
{
    prompt.clear();
    if (!HasUnsavedEdits())
        return false;
    // The voucher's own test first: a new voucher with nothing to store (its date changed,
    // say) closes without a question.
    if (CVkzwpzDoc::IsDataModified(prompt))
        return true;
    // Its lines are as stored: an attached line changed alone is a change all the same.
    return m_bOpen && AttachedKeys() != m_savedAttached;
}

// Reduces the attached lines to texts that can be compared with those of the last load or save.
// Lines under 0.001 are left out because saving does not store them, and amounts are rounded to 2
// places and quantities to 4, so typing 100.001 over 100 is no change. The order of the lines
// counts as well.
QStringList CCkDoc::AttachedKeys() const
{
    QStringList keys;
    for (const CCkPm& line : m_attached)
        if (std::fabs(line.MY) >= 0.001)
            keys << QStringList{line.KNO, QString::number(line.F), line.KNOx[0], line.KNOx[1], line.DW,
                                QString::number(FormatNumberFixed(line.MY, 2), 'f', 2),
                                QString::number(FormatNumberFixed(line.NU, 4), 'f', 4), line.Mry}
                        .join(u'|');
    return keys;
}

// Works in three steps: refuse lines that would be lost, let the base class save, then bring the
// grid and the comparison state up to date. During the base save, OnHeaderInserted fills
// m_strAttachedRefusal and m_savedSums, which are evaluated here afterwards.
bool CCkDoc::SaveData(bool bSaveAs)
{
    m_strAttachedRefusal.clear();
    // A split line whose attached amounts all stand on codes not found reads 0, and the save
    // would drop it with them: it is refused, naming them, before anything is written.
    QStringList dropped;
    for (int r = 0; r < m_rows.size() && m_pDatabase; ++r) {
        const QString code = RowCell(r, VC_SUBJECT).trimmed();
        // Only split lines without an amount are examined here; those with one are checked in
        // OnHeaderInserted.
        if (code.isEmpty() || std::fabs(CellValue(RowCell(r, VC_DEBIT))) > 0.001
            || std::fabs(CellValue(RowCell(r, VC_CREDIT))) > 0.001 || !IsSplitSubject(code, *m_pDatabase))
            continue;
        // Only the row's own attached lines: those of its side (none yet), or of a side no row
        // of the subject holds any more. Another row's lines are that row's concern.
        const int side = std::fabs(RowQuantity(r)) > 1e-6 ? 1 : 0;
        if (FindGridLine(code, side) != r)
            continue;
        CZwSubt subject(1);
        subject.Code() = code;
        subject.Find(*m_pDatabase, VK_FIND_SELF, false);
        // Counts per side, because the pane shows one side at a time and the message must name the
        // row as seen there.
        QHash<int, int> paneRows;
        for (int i = 0; i < m_attached.size(); ++i) {
            const CCkPm& entry = m_attached[i];
            if (entry.KNO != code)
                continue;
            const int paneRow = paneRows[entry.F]++;
            const QStringList faults = AttachedCodeFaults(subject, i);
            // Example: a row reading 0 has one attached line of 100 on side 1 with an unknown
            // project. The row's own side is 0 and no row of the subject stands on side 1, so the
            // line is reported under this row.
            if (std::fabs(entry.MY) >= 0.001 && !faults.isEmpty() && (entry.F == side || FindGridLine(code, entry.F) < 0))
                dropped << QStringLiteral("第%1行（%2）：").arg(r + 1).arg(code)
                               + AttachedLineName(paneRow, entry.Mry.isEmpty() ? RowCell(r, VC_SUMMARY) : entry.Mry, entry.MY)
                               + u'：' + faults.join(u'，');
        }
    }
    if (!dropped.isEmpty()) {
        Refuse(dropped.join(u'\n'), true);
        return false;
    }
    const bool saved = CVkzwpzDoc::SaveData(bSaveAs);
    // The save's transaction is undone by now: the refusal is shown with nothing held open.
    if (!saved && !m_strAttachedRefusal.isEmpty())
        Refuse(m_strAttachedRefusal, true);
    // The grid shows what was stored: each split line its attached lines' sum.
    for (const CZwP0& line : m_savedSums) {
        // After a failed save the row becomes -1, so the grid keeps what the operator typed.
        const int row = saved ? FindGridLine(line.KNO, line.F) : -1;
        if (row >= 0 && std::fabs(line.MY) > 0.001)
            SetRowCell(row, line.F > 0 ? VC_DEBIT : VC_CREDIT, VoucherCellNumber(line.MY, 2));
    }
    m_savedSums.clear();
    // From here on the stored state is the one IsDataModified compares with.
    if (saved)
        m_savedAttached = AttachedKeys();
    return saved;
}

// The order matters: the attached lines are replaced after the base class has filled the rows, the
// comparison state is taken from them as loaded, and the first line is selected last because that
// step searches both the rows and the attached lines.
void CCkDoc::FillRowsFromEntries()
{
    CVkzwpzDoc::FillRowsFromEntries();
    if (m_rows.isEmpty())
        AppendEmptyRow();
    ClearAttached();
    m_subject = CZwSubt(1);
    m_bFirstShown = m_bSecondShown = m_bUnitShown = 0;
    CCkPmArray list;
    if (m_pDatabase)
        CCkPm().LoadVoucherLines(list, m_current.TT, m_current.CER, *m_pDatabase);
    // A blank record that no line owns: the pane of a split line then starts with a row of its own.
    if (list.isEmpty())
        list.append(CCkPm());
    AppendAttachedLines(list);
    m_savedAttached = AttachedKeys();
    SelectVoucherLine(0);
}

bool CCkDoc::RunEntryTemplate(const QString& number, QWidget* parent, CZwP0Array& lines)
{
    // The date is cut by position as year, month and day: "20240315" gives 2024, 3 and 15.
    const QString& date = m_current.T;
    CCkAutCerRunDlg run(number, StrToInt(date.left(4)), StrToInt(date.mid(4, 2)), StrToInt(date.mid(6, 2)), parent);
    if (run.DoModal() != IDOK)
        return false;
    // Has to be taken before the append: DropEntryTemplateRun and TakeEntryTemplateRun treat
    // everything behind this count as made by the run. A cancelled run has returned above and
    // leaves count and table unchanged.
    m_nAttachedBeforeRun = int(m_attached.size());
    AppendAttachedLines(run.GetAttachedMade());
    lines = run.GetLinesMade();
    return true;
}

void CCkDoc::DropEntryTemplateRun()
{
    // Left behind, they would join a line of the same subject and side at the next save.
    while (m_attached.size() > m_nAttachedBeforeRun)
        RemoveAttachedAt(int(m_attached.size()) - 1);
}

// Copies the run's lines out before removing them from the table. The start is limited to the
// present size, so a table that has shrunk since the run yields an empty list.
CCkPmArray CCkDoc::TakeEntryTemplateRun()
{
    const CCkPmArray made = m_attached.mid(std::min<qsizetype>(m_nAttachedBeforeRun, m_attached.size()));
    DropEntryTemplateRun();
    return made;
}

// Writes the line count, the fields of each line and then the nine lists that run beside them, as
// base64 so that binary data fits into a text. SetAttachedTableText reads the same fields in the
// same order and types; a field added here has to be added there at the same place.
QString CCkDoc::AttachedTableText() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(m_attached.size());
    for (const CCkPm& line : m_attached)
        out << line.T << line.TT << line.Cer << line.Mry << line.KNO << line.KNOx[0] << line.KNOx[1] << line.DW
            << line.Opno << line.LY << line.bz << qint32(line.F) << line.MY << line.NU << qint32(line.Mk);
    out << m_firstNames << m_secondNames << m_unitNames << m_amountTexts << m_quantityTexts << m_priceTexts
        << m_firstFlags << m_secondFlags << m_unitFlags;
    return QString::fromLatin1(data.toBase64());
}

void CCkDoc::SetAttachedTableText(const QString& text)
{
    const QByteArray data = QByteArray::fromBase64(text.toLatin1());
    QDataStream in(data);
    qint32 count = 0;
    in >> count;
    // Everything is read into local variables first and reaches the members after the last check,
    // so a refused text leaves no half-replaced table.
    CCkPmArray lines;
    // Testing the stream state ends the loop when the data run out, even if the count claims more
    // lines.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        CCkPm line;
        qint32 side = 0, mark = 0;
        in >> line.T >> line.TT >> line.Cer >> line.Mry >> line.KNO >> line.KNOx[0] >> line.KNOx[1] >> line.DW
            >> line.Opno >> line.LY >> line.bz >> side >> line.MY >> line.NU >> mark;
        line.F = side;
        line.Mk = mark;
        lines.append(line);
    }
    QStringList firstNames, secondNames, unitNames, amountTexts, quantityTexts, priceTexts;
    QString firstFlags, secondFlags, unitFlags;
    in >> firstNames >> secondNames >> unitNames >> amountTexts >> quantityTexts >> priceTexts >> firstFlags
        >> secondFlags >> unitFlags;
    // Only texts this document wrote come back here; a damaged one leaves the table alone.
    const qsizetype n = lines.size();
    for (const QStringList* list : {&firstNames, &secondNames, &unitNames, &amountTexts, &quantityTexts, &priceTexts})
        if (list->size() != n)
            return;
    for (const QString* flags : {&firstFlags, &secondFlags, &unitFlags})
        if (flags->size() != n)
            return;
    if (in.status() != QDataStream::Ok || n != count)
        return;
    m_attached = lines;
    m_firstNames = firstNames;
    m_secondNames = secondNames;
    m_unitNames = unitNames;
    m_amountTexts = amountTexts;
    m_quantityTexts = quantityTexts;
    m_priceTexts = priceTexts;
    m_firstFlags = firstFlags;
    m_secondFlags = secondFlags;
    m_unitFlags = unitFlags;
}

// ---------------------------------------------------------------- the current line

int CCkDoc::SelectVoucherLine(int row)
{
    // Sets up what the pane depends on for one voucher row: the subject, the side and which
    // columns are shown. Until this has run for a row, the pane's counts and indexes still refer
    // to the row before.
    const int subjectColumn = GetDataColumnIndex(VC_SUBJECT);
    const int debitColumn = GetDataColumnIndex(VC_DEBIT);
    const int creditColumn = GetDataColumnIndex(VC_CREDIT);
    if (subjectColumn < 0 || debitColumn < 0 || creditColumn < 0)
        return 0;
    m_subject = CZwSubt(1);
    const bool exists = row >= 0 && row < m_rows.size();
    const QString code = exists ? m_rows[row].value(subjectColumn).trimmed() : QString();
    if (!code.isEmpty() && m_pDatabase) {
        m_subject.Code() = code;
        // A code that is not found is kept on an otherwise empty subject: attached lines can still
        // be matched by it, but no category or unit column appears.
        if (m_subject.Find(*m_pDatabase, VK_FIND_SELF, false) < 1) {
            m_subject = CZwSubt(1);
            m_subject.Code() = code;
        }
    }
    // 1 is debit, -1 credit and 0 a line without an amount. Debit is tested first and wins if both
    // cells are filled.
    m_nSide = 0;
    if (exists) {
        if (std::fabs(CellValue(m_rows[row].value(debitColumn))) > 0.00001)
            m_nSide = 1;
        else if (std::fabs(CellValue(m_rows[row].value(creditColumn))) > 0.00001)
            m_nSide = -1;
    }
    // A line whose attached lines add up to nothing (their codes not found) shows no amount,
    // yet the lines typed took its side when it was decided: they stay its own, and in the
    // pane, while no other line of the subject stands on that side.
    if (exists && m_nSide == 0 && !code.isEmpty() && FindGridLine(code, 0) == row) {
        // Looks for a side whose attached lines belong to no other row. With lines on debit alone
        // the row takes side 1; with such lines on both sides the choice is open and the row stays
        // at 0.
        int sides = 0, side = 0;
        for (const int s : {1, -1}) {
            // A blank line (the pane's first row) holds nothing that would decide the side.
            const bool owned = std::any_of(m_attached.cbegin(), m_attached.cend(), [&](const CCkPm& line) {
                return line.KNO == code && line.F == s
                       && (std::fabs(line.MY) > 0.001 || std::fabs(line.NU) > 1e-6 || !line.KNOx[0].isEmpty()
                           || !line.KNOx[1].isEmpty() || !line.DW.isEmpty() || !line.Mry.isEmpty());
            });
            if (owned && FindGridLine(code, s) < 0) {
                ++sides;
                side = s;
            }
        }
        if (sides == 1)
            m_nSide = side;
    }
    // A project column is hidden when its category offers exactly one project, because saving
    // fills that code in by itself. An empty category hides the column too.
    int quantity[2] = {0, 0};
    int* shown[2] = {&m_bFirstShown, &m_bSecondShown};
    for (int p = 0; p < 2; ++p) {
        *shown[p] = 0;
        const QString category = FirstCategory(m_subject, p);
        if (category.isEmpty() || !m_pDatabase)
            continue;
        CCkKm only;
        *shown[p] = only.FindOnlyLeaf(StrToInt(category), *m_pDatabase) == 1 ? 0 : 1;
        QString name;
        CCkKm::GetProjectInfo(StrToInt(category), quantity[p], name, *m_pDatabase);
    }
    // The unit column follows the same rule: a single unit leaves nothing to choose.
    m_bUnitShown = 0;
    if (!m_subject.Text(CZwSubt::DW).trimmed().isEmpty() && m_pDatabase) {
        CCkDw single;
        m_bUnitShown = single.LoadSingleUnit(*m_pDatabase) == 1 ? 0 : 1;
    }
    // Either project asking for quantities is enough to show the quantity and price columns.
    m_bQuantityUsed = quantity[0] != 0 || quantity[1] != 0 ? 1 : 0;
    return 2;
}

// The results are flags, not numbers: three debit rows still give hasDebit 1. A row with both
// cells filled counts as debit, as in SelectVoucherLine.
void CCkDoc::CountSubjectLines(const QString& code, int& hasDebit, int& hasCredit, int& hasNeither) const
{
    hasDebit = hasCredit = hasNeither = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (RowCell(r, VC_SUBJECT).trimmed() != code)
            continue;
        if (std::fabs(CellValue(RowCell(r, VC_DEBIT))) > 0.00001)
            hasDebit = 1;
        else if (std::fabs(CellValue(RowCell(r, VC_CREDIT))) > 0.00001)
            hasCredit = 1;
        else
            hasNeither = 1;
    }
}

bool CCkDoc::IsSplitLine() const
{
    return !m_subject.Code().isEmpty() && IsSplitSubject(m_subject);
}

// ---------------------------------------------------------------- the pane's rows

int CCkDoc::GetAttachedCount() const
{
    // The pane is a view on m_attached: its rows are the lines whose subject and side equal the
    // current ones, in list order. Lines of other voucher rows stay in the same list unseen.
    int count = 0;
    for (const CCkPm& line : m_attached)
        if (line.KNO == m_subject.Code() && line.F == m_nSide)
            ++count;
    return count;
}

// Translates a pane row into a position in m_attached. When there is no such row, a negative one
// included, the result is the size of the list, so callers must test for that before they index.
int CCkDoc::GetAttachedIndex(int n) const
{
    int seen = 0;
    for (int i = 0; i < m_attached.size(); ++i) {
        if (m_attached[i].KNO != m_subject.Code() || m_attached[i].F != m_nSide)
            continue;
        if (seen++ == n)
            return i;
    }
    return int(m_attached.size());
}

void CCkDoc::ClearAttached()
{
    m_attached.clear();
    for (QStringList* list : {&m_firstNames, &m_secondNames, &m_unitNames, &m_amountTexts, &m_quantityTexts, &m_priceTexts})
        list->clear();
    m_firstFlags.clear();
    m_secondFlags.clear();
    m_unitFlags.clear();
}

// m_attached has nine companions, six text lists and three flag strings, that must stay equally
// long and in the same order. Adding and removing single lines goes through this method and
// RemoveAttachedAt for that reason. A new line starts with its codes marked as not found.
void CCkDoc::InsertAttachedAt(int index, const CCkPm& line)
{
    index = std::clamp(index, 0, int(m_attached.size()));
    m_attached.insert(index, line);
    for (QStringList* list : {&m_firstNames, &m_secondNames, &m_unitNames, &m_amountTexts, &m_quantityTexts, &m_priceTexts})
        list->insert(index, QString());
    for (QString* flags : {&m_firstFlags, &m_secondFlags, &m_unitFlags})
        flags->insert(index, u'0');
}

// An index outside the table is ignored, so the list size that GetAttachedIndex returns for a
// missing row does no harm here.
void CCkDoc::RemoveAttachedAt(int index)
{
    if (index < 0 || index >= m_attached.size())
        return;
    m_attached.removeAt(index);
    for (QStringList* list : {&m_firstNames, &m_secondNames, &m_unitNames, &m_amountTexts, &m_quantityTexts, &m_priceTexts})
        list->removeAt(index);
    for (QString* flags : {&m_firstFlags, &m_secondFlags, &m_unitFlags})
        flags->remove(index, 1);
}

void CCkDoc::AddEmptyAttached()
{
    CCkPm line;
    line.KNO = m_subject.Code();
    line.F = m_nSide;
    InsertAttachedAt(int(m_attached.size()), line);
}

// A positive n adds blank rows behind the current line's last one, and a negative n removes rows
// from the end. The pane is not left without a row: with 3 rows and n = -5, min(5, 3) removes all
// three and one blank row is added.
void CCkDoc::ResizeAttached(int n)
{
    const int count = GetAttachedCount();
    if (n > 0) {
        const int at = count > 0 ? GetAttachedIndex(count - 1) + 1 : int(m_attached.size());
        CCkPm line;
        line.KNO = m_subject.Code();
        line.F = m_nSide;
        for (int i = 0; i < n; ++i)
            InsertAttachedAt(at + i, line);
        return;
    }
    // Going from the last row upwards keeps the numbers of the rows still to be removed unchanged.
    for (int i = 0, remove = std::min(-n, count); i < remove; ++i)
        RemoveAttachedAt(GetAttachedIndex(count - 1 - i));
    if (GetAttachedCount() == 0)
        AddEmptyAttached();
}

// Shifts the rows first to last by `count` places, overwriting the rows they move onto and leaving
// blank ones behind. With first 1, last 2 and count 1, row 3 is removed and a blank inserted at
// row 1, so the two rows become 2 and 3. With first 2, last 3 and count -1, row 1 is removed and
// the blank goes in at row 3.
void CCkDoc::MoveAttached(int first, int last, int count)
{
    if (count == 0)
        return;
    // The list position of a pane row; the row after the last one lies behind the line's last line.
    auto position = [this](int row) {
        const int n = GetAttachedCount();
        if (row < n)
            return GetAttachedIndex(std::max(row, 0));
        return n > 0 ? GetAttachedIndex(n - 1) + 1 : int(m_attached.size());
    };
    CCkPm blank;
    blank.KNO = m_subject.Code();
    blank.F = m_nSide;
    const int moved = std::abs(count);
    const int removeRow = count > 0 ? last + 1 : first + count;
    const int insertRow = count > 0 ? first : last + count + 1;
    // Stops when no row is left to overwrite, so a move past the last row makes the pane longer.
    for (int i = 0; i < moved && removeRow < GetAttachedCount() && removeRow >= 0; ++i)
        RemoveAttachedAt(position(removeRow));
    // Worked out after the removal, because the list positions have changed by then.
    const int at = position(insertRow);
    for (int i = 0; i < moved; ++i)
        InsertAttachedAt(at + i, blank);
}

// ---------------------------------------------------------------- the pane's cells

int CCkDoc::GetAttachedColumnCount() const
{
    int count = 0;
    while (GetAttachedColumnKind(count) >= 0)
        ++count;
    return count;
}

// Turns a visible column into its kind by counting the columns that are switched on; the array
// follows the order of the AC_ values. With the first project and the unit shown and no summary or
// quantity, columns 0, 1 and 2 are AC_FIRST, AC_UNIT and AC_AMOUNT, and 3 gives -1. The amount
// column is present in every layout.
int CCkDoc::GetAttachedColumnKind(int column) const
{
    const bool shown[] = {m_bShowSummary != 0, m_bFirstShown != 0, m_bSecondShown != 0, m_bUnitShown != 0,
                          m_bQuantityUsed != 0, m_bQuantityUsed != 0, true};
    if (column < 0)
        return -1;
    // `column` goes down only for a shown kind, since && skips the decrement for a hidden one.
    for (int kind = AC_SUMMARY; kind <= AC_AMOUNT; ++kind)
        if (shown[kind] && column-- == 0)
            return kind;
    return -1;
}

int CCkDoc::FindAttachedColumn(int kind) const
{
    for (int column = 0, k; (k = GetAttachedColumnKind(column)) >= 0; ++column)
        if (k == kind)
            return column;
    return -1;
}

// Type, width and decimals are filled in for a row that does not exist as well, so an empty row
// can still be edited by the column's rules; only its text stays empty.
void CCkDoc::GetAttachedCell(int row, int column, QString& text, QString& type, int& width, int& decimals) const
{
    text.clear();
    type = QStringLiteral("STRING");
    width = decimals = 0;
    const int kind = GetAttachedColumnKind(column);
    const int index = GetAttachedIndex(row);
    const bool exists = row >= 0 && index < m_attached.size();
    switch (kind) {
    case AC_SUMMARY:
        type = QStringLiteral("MDBSTRING");
        width = 40;
        if (exists)
            text = m_attached[index].Mry;
        break;
    case AC_FIRST:
    case AC_SECOND: {
        const int p = kind == AC_FIRST ? 0 : 1;
        const int category = StrToInt(FirstCategory(m_subject, p));
        type = QStringLiteral("STRING DIGIT");
        // A project code can be as long as its six level lengths together.
        for (int level = 0; level < 6; ++level)
            width += GetCkLevelLength(category, level);
        // Drops the category digit, which the operator does not see; SetAttachedCell puts it back
        // in front.
        if (exists)
            text = m_attached[index].KNOx[p].mid(1);
        break;
    }
    case AC_UNIT:
        type = QStringLiteral("STRING DIGIT");
        width = GetCkUnitCodeLength();
        if (exists)
            text = m_attached[index].DW;
        break;
    case AC_QUANTITY:
    case AC_PRICE:
    case AC_AMOUNT:
        type = QStringLiteral("NUMBER");
        width = 14;
        decimals = kind == AC_AMOUNT ? 2 : 4;
        // Numbers are shown from the texts kept beside the lines, so a cell reads as it was typed
        // and not as the value was converted.
        if (exists)
            text = (kind == AC_QUANTITY ? m_quantityTexts : kind == AC_PRICE ? m_priceTexts : m_amountTexts)[index];
        break;
    default: break;
    }
}

// Stores the cell in the line and, for numbers, in the text list beside it. The names and found
// flags are not refreshed here, though the sums depend on those flags.
void CCkDoc::SetAttachedCell(int row, int column, const QString& text)
{
    const int index = GetAttachedIndex(row);
    if (row < 0 || index >= m_attached.size())
        return;
    CCkPm& line = m_attached[index];
    switch (GetAttachedColumnKind(column)) {
    case AC_SUMMARY: line.Mry = text; break;
    // An emptied cell leaves the category digit alone in the code. This is why an unfilled project
    // is recognised after mid(1) and not by an empty KNOx.
    case AC_FIRST: line.KNOx[0] = FirstCategory(m_subject, 0) + text; break;
    case AC_SECOND: line.KNOx[1] = FirstCategory(m_subject, 1) + text; break;
    case AC_UNIT: line.DW = text; break;
    case AC_QUANTITY:
        m_quantityTexts[index] = text;
        line.NU = CellValue(text);
        break;
    // The price has no field in the line and lives as text; AppendAttachedLines works it out again
    // from amount and quantity.
    case AC_PRICE: m_priceTexts[index] = text; break;
    case AC_AMOUNT:
        m_amountTexts[index] = text;
        line.MY = CellValue(text);
        // An amount ties the line to the side the current voucher row has at this moment.
        line.F = m_nSide;
        break;
    default: break;
    }
}

// A line counts when each code that has a visible column was found. Hidden columns are not asked
// about, since saving clears or fills those codes itself.
bool CCkDoc::IsAttachedCounted(int index) const
{
    return index >= 0 && index < m_attached.size() && (!m_bFirstShown || m_firstFlags.at(index) == u'1')
           && (!m_bSecondShown || m_secondFlags.at(index) == u'1') && (!m_bUnitShown || m_unitFlags.at(index) == u'1');
}

// Takes the subject as an argument because SaveData asks about rows other than the current one. It
// relies on the stored found flags and does not query the database.
QStringList CCkDoc::AttachedCodeFaults(const CZwSubt& subject, int index) const
{
    QStringList faults;
    if (index < 0 || index >= m_attached.size())
        return faults;
    const CCkPm& line = m_attached[index];
    for (int p = 0; p < 2; ++p)
        if (!FirstCategory(subject, p).isEmpty())
            if (const QString fault = CodeFault(false, line.KNOx[p].mid(1), (p ? m_secondFlags : m_firstFlags).at(index) == u'1');
                !fault.isEmpty())
                faults << fault;
    if (!subject.Text(CZwSubt::DW).trimmed().isEmpty())
        if (const QString fault = CodeFault(true, line.DW, m_unitFlags.at(index) == u'1'); !fault.isEmpty())
            faults << fault;
    return faults;
}

// `end` is the row behind the last one summed, and both limits are cut to the rows present. Lines
// whose codes were not found are left out, so the sum can be smaller than the amounts visible in
// the pane.
double CCkDoc::SumAttached(int first, int end) const
{
    double sum = 0.0;
    const int count = GetAttachedCount();
    for (int row = std::max(first, 0); row < end && row < count; ++row) {
        const int i = GetAttachedIndex(row);
        if (IsAttachedCounted(i))
            sum += m_attached[i].MY;
    }
    return sum;
}

void CCkDoc::RemoveAttachedLinesOf(const QString& subject, int side)
{
    // Runs backwards because each removal moves the later lines up by one; going forwards would
    // skip a line after each hit.
    for (int i = int(m_attached.size()) - 1; i >= 0; --i)
        if (m_attached[i].KNO == subject && m_attached[i].F == side)
            RemoveAttachedAt(i);
}

void CCkDoc::AppendAttachedLines(const CCkPmArray& list)
{
    for (const CCkPm& line : list) {
        const int i = int(m_attached.size());
        // The line is inserted first, so that the names, flags and texts set below already have a
        // place at index i.
        InsertAttachedAt(i, line);
        QStringList* names[2] = {&m_firstNames, &m_secondNames};
        QString* flags[2] = {&m_firstFlags, &m_secondFlags};
        for (int p = 0; p < 2; ++p) {
            if (line.KNOx[p].isEmpty() || !m_pDatabase)
                continue;
            CCkKm project(line.KNOx[p]);
            // A result of 1 marks the code as usable, while any positive result supplies the name.
            // A project that is found but may not be used thus shows its name and still does not
            // count.
            const int found = project.Find(*m_pDatabase, 1);
            (*flags[p])[i] = found == 1 ? u'1' : u'0';
            (*names[p])[i] = found > 0 ? project.NA : QString();
        }
        if (!line.DW.isEmpty() && m_pDatabase) {
            CCkDw unit;
            const bool found = unit.Load(line.DW, *m_pDatabase);
            m_unitFlags[i] = found ? u'1' : u'0';
            m_unitNames[i] = found ? unit.NA : QString();
        }
        m_amountTexts[i] = VoucherCellNumber(line.MY, 2).trimmed();
        m_quantityTexts[i] = VoucherCellNumber(line.NU, 4).trimmed();
        // The price is the amount divided by the quantity: 100 for 4 gives 25. A quantity near
        // zero or a negative quotient, such as -100 for 4, leaves it at 0.
        double price = 0.0;
        if (std::fabs(line.NU) >= 0.00001 && line.MY / line.NU >= -0.00001)
            price = line.MY / line.NU;
        m_priceTexts[i] = VoucherCellNumber(price, 4).trimmed();
    }
}

// The sum works because the flags are 0 or 1. Both projects weigh 2, so one project alone gives 12
// whichever it is; with everything shown the number is 10 + 2 + 2 + 1 + 4 + 8 = 27.
int CCkDoc::GetLayoutNumber() const
{
    return 10 + 2 * m_bFirstShown + 2 * m_bSecondShown + m_bUnitShown + 4 * m_bShowSummary + 8 * m_bQuantityUsed;
}

QWidget* CCkDoc::FindPane(int kind) const
{
    // The voucher view is the one voucher-view class among the document's views; the pane is
    // the other.
    for (QWidget* view : GetViews()) {
        const bool voucherView = dynamic_cast<CVkzwpzView*>(view) != nullptr;
        if ((kind == PANE_VOUCHER && voucherView) || (kind == PANE_ATTACHED && !voucherView))
            return view;
    }
    return nullptr;
}

// ---------------------------------------------------------------- saving

int CCkDoc::FindGridLine(const QString& subject, int side) const
{
    // Returns the first row of the subject on that side, or -1. Side 0 means neither an amount nor
    // a quantity: a row with a quantity alone counts as debit, and other methods that work out a
    // row's side for this search have to do the same.
    for (int r = 0; r < m_rows.size(); ++r) {
        if (RowCell(r, VC_SUBJECT).trimmed() != subject)
            continue;
        int f = 0;
        if (std::fabs(CellValue(RowCell(r, VC_DEBIT))) > 0.001)
            f = 1;
        else if (std::fabs(CellValue(RowCell(r, VC_CREDIT))) > 0.001)
            f = -1;
        else if (std::fabs(RowQuantity(r)) > 1e-6)
            f = 1;
        if (f == side)
            return r;
    }
    return -1;
}

// Checks the attached lines of each split voucher line and replaces that line's amount in `lines`
// by their sum. Problems are collected over the whole voucher before false is returned, so the
// operator sees them together. The text is left in m_strAttachedRefusal because SaveData shows it
// after the transaction has ended.
bool CCkDoc::OnHeaderInserted(CZwCerDir header, CZwP0Array& lines, JetDb& db)
{
    m_strAttachedRefusal.clear();
    QStringList problems;
    CCkPmArray written;
    QStringList seen;
    m_savedSums.clear();
    for (CZwP0& line : lines) {
        CZwSubt subject(1);
        subject.Code() = line.KNO;
        // Lines of unknown or unsplit subjects pass through with their amount unchanged.
        if (line.KNO.isEmpty() || subject.Find(db, VK_FIND_SELF, false) < 1 || !IsSplitSubject(subject))
            continue;
        const QString side = line.F > 0 ? QStringLiteral("借方") : QStringLiteral("贷方");
        const QString key = line.KNO + u'/' + QString::number(line.F);
        if (seen.contains(key)) {
            // PM keeps no line number: a second line would take the first one's attached lines.
            problems << QStringLiteral("科目“%1”有两行%2分录，请合并为一行").arg(line.KNO, side);
            continue;
        }
        seen << key;
        const QString where = QStringLiteral("第%1行（%2）：").arg(FindGridLine(line.KNO, line.F) + 1).arg(line.KNO);

        // Index 0 and 1 are the two projects and 2 is the unit. The choice on offer is found once
        // per voucher line and then applied to each of its attached lines.
        Offer offer[3];
        QString onlyCode[3];
        QString category[2];
        for (int p = 0; p < 2; ++p) {
            category[p] = FirstCategory(subject, p);
            offer[p] = Offer::Unused;
            if (category[p].isEmpty())
                continue;
            CCkKm only;
            const int leaves = only.FindOnlyLeaf(StrToInt(category[p]), db);
            offer[p] = leaves == 0 ? Offer::None : leaves == 1 ? Offer::One : Offer::Several;
            // Of use when there is exactly one project; with several, the code typed is checked
            // instead.
            onlyCode[p] = only.KNO;
        }
        offer[2] = Offer::Unused;
        if (!subject.Text(CZwSubt::DW).trimmed().isEmpty()) {
            CCkDw only;
            const int units = only.LoadSingleUnit(db);
            offer[2] = units == 0 ? Offer::None : units == 1 ? Offer::One : Offer::Several;
            onlyCode[2] = only.KNO;
        }

        double sum = 0.0;
        int taken = 0;
        // Counted up before lines without an amount are skipped, so the number in a message
        // matches the row in the pane.
        int paneRow = -1;
        const qsizetype before = problems.size();
        for (const CCkPm& entry : m_attached) {
            if (entry.KNO != line.KNO || entry.F != line.F)
                continue;
            ++paneRow;
            // The changes are made to a copy; the table behind the pane keeps what was typed, even
            // if the save is refused.
            CCkPm kept = entry;
            kept.MY = FormatNumberFixed(entry.MY, 2);
            if (std::fabs(kept.MY) < 0.001)
                continue;
            QStringList faults;
            for (int p = 0; p < 3; ++p) {
                QString& code = p < 2 ? kept.KNOx[p] : kept.DW;
                switch (offer[p]) {
                // A code the subject has no use for is emptied and a single possible one is filled
                // in, whatever the line held. These are the cases in which SelectVoucherLine hides
                // the column.
                case Offer::Unused: code.clear(); break;
                case Offer::One: code = onlyCode[p]; break;
                case Offer::None:
                    faults << (p < 2 ? QStringLiteral("项目类别%1中没有项目").arg(category[p]) : QStringLiteral("还没有设置单位"));
                    break;
                case Offer::Several:
                    if (p < 2) {
                        CCkKm project(code);
                        // The code must carry the subject's present category digit, have something
                        // behind it and be found with result 1. The first test catches a project
                        // left over from another category.
                        const bool found = code.left(1) == category[p] && code.size() > 1 && project.Find(db, 1) == 1;
                        if (const QString fault = CodeFault(false, code.mid(1), found); !fault.isEmpty())
                            faults << fault;
                    } else {
                        CCkDw unit;
                        if (const QString fault = CodeFault(true, code, !code.isEmpty() && unit.Load(code, db));
                            !fault.isEmpty())
                            faults << fault;
                    }
                    break;
                }
            }
            if (!faults.isEmpty()) {
                problems << where + AttachedLineName(paneRow, entry.Mry.isEmpty() ? line.MRY : entry.Mry, kept.MY) + u'：'
                                + faults.join(u'，');
                // A faulty line joins neither the sum nor the list to write, but the loop goes on
                // to find further faults.
                continue;
            }
            // A line without a summary of its own is stored with the voucher line's.
            if (kept.Mry.isEmpty())
                kept.Mry = line.MRY;
            kept.T = header.T;
            kept.TT = header.TT;
            kept.Cer = header.CER;
            kept.LY = header.LY;
            kept.bz = header.bz;
            kept.Opno = header.OPP;
            kept.Mk = StrToInt(header.MK);
            written << kept;
            sum += kept.MY;
            ++taken;
        }
        sum = FormatNumberFixed(sum, 2);
        // The totals are judged only if no attached line was at fault, since a missing sum would
        // then merely repeat that fault. A line of 100 with nothing attached is refused, and so
        // are attached lines of 50 and -50, which add up to zero.
        if (problems.size() == before) {
            if (taken == 0 && std::fabs(line.MY) > 0.001)
                problems << where + QStringLiteral("金额%1没有可存的项目、单位附表行").arg(VoucherCellNumber(line.MY, 2));
            else if (taken > 0 && std::fabs(sum) <= 0.001)
                problems << where + QStringLiteral("项目、单位附表行的金额合计为零");
        }
        // The attached lines decide the amount: a voucher line of 120 with lines of 50 and 60 is
        // stored as 110, and SaveData later shows that in the grid.
        line.MY = sum;
        m_savedSums << line;
    }
    // Tested before InsertList, so with any problem no attached line is written at all.
    if (!problems.isEmpty()) {
        m_strAttachedRefusal = problems.join(u'\n');
        return false;
    }
    // Every line the check accepted is stored as the window shows it, a quantity without an
    // amount too: the split lines took their attached lines' sum above, nothing else changes.
    CCkPm::InsertList(0, written, db);
    return true;
}
