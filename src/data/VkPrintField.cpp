/*
 * Turns print fields into SysCsTab rows and back, and cuts a field's text into printable lines. A
 * stored value is six numbers and a face name parted by blanks: FromRow peels the numbers off the
 * front with TakeNumber, and ToRow writes them in the same order, so the two must change together.
 * Row 0 of a layout holds the paper size instead and has its own load and save functions. The
 * functions at the end answer questions about a layout's row numbers.
 */
#include "data/VkPrintField.h"

#include "data/SysCsTab.h"
#include "data/VkDbset.h"
#include "data/VkFontHelper.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"

#include <algorithm>
#include <climits>

bool ScanLeadingInt(QStringView text, std::int32_t* value, qsizetype* consumed)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype firstDigit = i;
    qint64 number = 0;
    // Stopping at INT_MAX + 1 on each step keeps long digit runs from overflowing, yet leaves room
    // for INT_MIN: "99999999999" ends as 2147483647, and with a minus sign as -2147483648.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        number = std::min<qint64>(number * 10 + (text[i].unicode() - u'0'), qint64(INT_MAX) + 1);
    if (i == firstDigit)
        return false;
    if (negative)
        number = -number;
    if (value)
        *value = std::int32_t(std::clamp<qint64>(number, INT_MIN, INT_MAX));
    if (consumed)
        *consumed = i;
    return true;
}

CVkPrintField::CVkPrintField()
{
    SetDefaults();
}

void CVkPrintField::SetDefaults()
{
    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    m_strName.clear();
    m_strText.clear();
    m_nNumber = 0;
    m_nX = 0;
    m_nY = 0;
    m_nHeight = font.lfHeight;
    m_nWeight = font.lfWeight;
    m_nItalic = font.lfItalic;
    m_nUnderline = font.lfUnderline;
    m_nPrintWidth = 0;
    m_strFaceName = font.lfFaceName;
}

bool CVkPrintField::TakeNumber(QString& text, std::int32_t* value)
{
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return false;
    // The result is not checked: a word that is no number is still removed, and its target keeps
    // the value it had.
    ScanLeadingInt(QStringView(text).left(blank), value);
    qsizetype rest = blank + 1;
    while (rest < text.size() && text[rest].isSpace())
        ++rest;
    text = text.mid(rest);
    return true;
}

void CVkPrintField::FromRow(const CSysCsTab& row)
{
    SetDefaults();
    m_nNumber = row.CsN;
    m_strName = row.CsNa;
    QString rest = row.CsVal;
    // Starts from the default underline, so a value that breaks off early still splits into
    // sensible parts below.
    std::int32_t combined = m_nUnderline;
    std::int32_t* targets[] = {&m_nX, &m_nY, &m_nHeight, &m_nWeight, &m_nItalic, &combined};
    bool all = true;
    for (std::int32_t* target : targets) {
        if (!TakeNumber(rest, target)) {
            all = false;
            break;
        }
    }
    // The rest is taken whole, so a face name may contain blanks. After an early stop the rest is
    // no face name, and the default face stays.
    if (all && !rest.isEmpty())
        m_strFaceName = rest;
    // The last digit is the underline, the digits before it the print width: 351 means underline 1
    // and width 35. ToRow joins them again, which needs an underline from 0 to 9.
    m_nUnderline = combined % 10;
    m_nPrintWidth = combined / 10;
}

void CVkPrintField::ToRow(CSysCsTab* row) const
{
    row->CsN = m_nNumber;
    row->CsNa = m_strName;
    row->CsVal = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(m_nX)
                     .arg(m_nY)
                     .arg(m_nHeight)
                     .arg(m_nWeight)
                     .arg(m_nItalic)
                     .arg(m_nUnderline + 10 * m_nPrintWidth)
                     .arg(m_strFaceName);
}

int CVkPrintField::Read(std::int32_t cs, std::int32_t csn, JetDb* db)
{
    CSysCsTab row;
    const int found = CSysCsTab().Read(cs, csn, row, db);
    // Without a row the field is not reset; it keeps what it held before the call.
    if (found == 1)
        FromRow(row);
    return found;
}

int CVkPrintField::ReadAll(std::int32_t cs, QList<CVkPrintField>& fields, JetDb* db)
{
    CSysCsTabArray rows;
    CSysCsTab().ReadAll(cs, rows, db);
    for (const CSysCsTab& row : rows) {
        // Row 0 is the paper size, not a field.
        if (row.CsN < 1)
            continue;
        CVkPrintField field;
        field.FromRow(row);
        fields.append(field);
    }
    return int(fields.size());
}

void CVkPrintField::Save(std::int32_t cs, JetDb* db) const
{
    CSysCsTab row;
    ToRow(&row);
    row.Cs = cs;
    CSysCsTab().Insert(row, db, 0);
}

int CVkPrintField::SplitLines(QStringList& lines) const
{
    lines.clear();
    QString rest = GetSource();
    int width = m_nPrintWidth;
    // No print width means no cutting: the line becomes as wide as the whole text.
    if (width <= 0)
        width = Gb18030Width(rest);
    // Two bytes is the least that holds a common Chinese character.
    if (width <= 1)
        width = 2;
    while (Gb18030Width(rest) > width) {
        qsizetype cut = Gb18030CutIndex(rest, width);
        // A character wider than the line (four bytes at a width of 2 or 3) goes alone on
        // its line, so the loop always moves on.
        if (cut == 0)
            cut = rest.size() > 1 && rest[0].isHighSurrogate() && rest[1].isLowSurrogate() ? 2 : 1;
        lines << rest.left(cut);
        rest = rest.mid(cut);
    }
    // The remainder always makes a line, so an empty text gives one empty line. At width 3, "中文ab"
    // becomes "中", "文a" and "b".
    lines << rest;
    return int(lines.size());
}

bool LoadLayoutPaperSize(std::int32_t cs, JetDb* db, std::int32_t& width, std::int32_t& length)
{
    CSysCsTab row;
    if (CSysCsTab().Read(cs, 0, row, db) != 1)
        return false;
    // For "2100 2970" the first scan uses 4 characters, and the second starts at the blank, which
    // it skips. The answer is true even when the value holds no number, so callers should preset
    // both sizes.
    qsizetype used = 0;
    if (ScanLeadingInt(row.CsVal, &width, &used))
        ScanLeadingInt(QStringView(row.CsVal).mid(used), &length);
    return true;
}

void SaveLayoutPaperSize(std::int32_t cs, JetDb* db, std::int32_t width, std::int32_t length)
{
    if (!db)
        return;
    CSysCsTab row;
    row.Set(cs, 0, QStringLiteral("纸张尺寸"), QStringLiteral("%1 %2").arg(width).arg(length));
    JetTransaction transaction(*db);
    CSysCsTab().Delete(cs, 0, db);
    CSysCsTab().Insert(row, db, dbFailOnError);
    transaction.commit();
}

std::int32_t ProposeUserFieldNumber(std::int32_t cs, JetDb& db)
{
    // Max over no rows is Null, so an empty layout is turned into 0 by the iif.
    const std::int32_t highest = ExecScalarLong(
        db, QStringLiteral("Select iif(Count(*)>0,Max(CsN),0) From SysCsTab Where Cs=%1").arg(cs));
    // Highest 12 gives 1000, highest 1003 gives 1004. Nothing is reserved: a second call before
    // the insert proposes the same number.
    return std::max(highest + 1, 1000);
}

bool LayoutFieldExists(std::int32_t cs, std::int32_t csn, JetDb& db)
{
    return ExecScalarLong(db, QStringLiteral("Select Count(*) From SysCsTab Where Cs=%1 And CsN=%2").arg(cs).arg(csn))
           > 0;
}
