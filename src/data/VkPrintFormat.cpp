/*
 * Keeps a print format (page set, four fonts, field widths) in the tables VKPAGESET, VKFONT and
 * FIELDWIDTH under a flag and a field mode. The column lists from GetPageColumns and
 * GetFontColumns drive the CREATE, INSERT and SELECT statements alike, and values are matched to
 * them by position, so a change to a list must be followed in the load and insert methods. Load
 * falls back on the defaults when no page set is stored; Save replaces the rows of the key in one
 * transaction. The tables must be created before formats are saved.
 */
#include "data/VkPrintFormat.h"

#include "data/AppServices.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "data/VkFontHelper.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <QGuiApplication>
#include <QPalette>
#include <utility>

namespace {

COLORREF WindowTextColor()
{
    // The palette belongs to QGuiApplication; a program running with a plain QCoreApplication, or
    // with none, gets black.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ColorrefFromColor(QGuiApplication::palette().color(QPalette::WindowText));
    return RGB(0, 0, 0);
}

LOGFONT DefaultFont(std::int32_t height, const QString& face)
{
    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    font.lfHeight = height;
    // An empty face keeps the face of the program's default font.
    if (!face.isEmpty())
        font.lfFaceName = face;
    return font;
}

QStringList FontLongColumns()
{
    // The first 13 names are the numeric ones; the face name, the 14th, is read as text. Cutting
    // them from the shared list keeps their order equal to the indexes used in LoadFont.
    return CVkPrintFormat::GetFontColumns(false).split(u',').mid(0, 13);
}

} // namespace

CVkPrintFormat::CVkPrintFormat()
{
    SetDefaults();
}

// The 19 names without the key stand in the order of v[0] to v[18] in LoadPageSet and of the
// values array in InsertPageSet.
QString CVkPrintFormat::GetPageColumns(bool withKey)
{
    return QString(withKey ? QStringLiteral("nFlag,sFieldMode,") : QString())
        + QStringLiteral("AllPage,SelectPage,MaxPage,FromPage,ToPage,")
        + QStringLiteral("PageRow,PageWidth,PageLength,PageLeft,PageTop,")
        + QStringLiteral("PageRight,PageBottom,PageCopies,TopicColor,HeadColor,")
        + QStringLiteral("TextColor,TailColor,OutBox,FormLine");
}

// forReading is for SELECT only, where rtrim takes the trailing blanks off the CHAR(60) face name.
// INSERT and CREATE need the bare column name.
QString CVkPrintFormat::GetFontColumns(bool withKey, bool forReading)
{
    return QString(withKey ? QStringLiteral("nFlag,sFieldMode,nOrd,") : QString())
        + QStringLiteral("lfHeight,lfWidth,lfEscapement,lfOrientation,")
        + QStringLiteral("lfWeight,lfItalic,lfUnderline,lfStrikeOut,")
        + QStringLiteral("lfCharSet,lfOutPrecision,lfClipPrecision,")
        + QStringLiteral("lfQuality,lfPitchAndFamily,")
        + (forReading ? QStringLiteral("rtrim(lfFaceName)") : QStringLiteral("lfFaceName"));
}

// Returns 1 for equal and 0 for different, unlike strcmp. FieldMode does not take part, so formats
// loaded under different modes can be equal.
int CVkPrintFormat::Compare(const CVkPrintFormat& o) const
{
    const bool same = AllPage == o.AllPage && SelectPage == o.SelectPage && MaxPage == o.MaxPage
        && FromPage == o.FromPage && ToPage == o.ToPage && PageRow == o.PageRow && PageWidth == o.PageWidth
        && PageLength == o.PageLength && PageLeft == o.PageLeft && PageTop == o.PageTop
        && PageRight == o.PageRight && PageBottom == o.PageBottom && PageCopies == o.PageCopies
        && TopicColor == o.TopicColor && HeadColor == o.HeadColor && TextColor == o.TextColor
        && TailColor == o.TailColor && OutBox == o.OutBox && FormLine == o.FormLine && FieldWidths == o.FieldWidths
        && TopicFont == o.TopicFont && HeadFont == o.HeadFont && TextFont == o.TextFont && TailFont == o.TailFont;
    return same ? 1 : 0;
}

// Leaves FieldWidths alone: widths set earlier survive a reset to the defaults.
void CVkPrintFormat::SetDefaults()
{
    AllPage = 1;
    SelectPage = 0;
    MaxPage = 5;
    FromPage = 1;
    ToPage = 1;
    PageRow = 25;
    PageWidth = 2100;
    PageLength = 2970;
    PageLeft = 200;
    PageTop = 200;
    PageRight = 200;
    PageBottom = 200;
    PageCopies = 1;
    const COLORREF text = WindowTextColor();
    TopicColor = HeadColor = TextColor = TailColor = OutBox = FormLine = text;
    // A negative lfHeight gives the height of the characters, a positive one that of the whole
    // cell.
    TopicFont = DefaultFont(-29, QStringLiteral("黑体"));
    HeadFont = DefaultFont(-14, QStringLiteral("楷体_GB2312"));
    TextFont = DefaultFont(-14, QString());
    TailFont = DefaultFont(-14, QStringLiteral("楷体_GB2312"));
}

int CVkPrintFormat::SetFieldWidths(const QList<std::int32_t>& widths)
{
    // An empty list means no change, not an order to clear the widths.
    if (widths.isEmpty())
        return 0;
    FieldWidths = widths;
    return int(widths.size());
}

void CVkPrintFormat::ResetForView(int flag, const QString& fieldMode)
{
    // The defaults come first, so that whatever the application services leave unset still has a
    // value; without services they stand alone.
    SetDefaults();
    if (CVkAppServices* app = GetAppServices())
        app->GetDefaultPrintFormat(flag, fieldMode, *this);
}

// The number is the nOrd stored in VKFONT, so reordering the cases would hand saved fonts to the
// wrong part. Numbers other than 0 to 2 give the tail font.
LOGFONT& CVkPrintFormat::FontAt(int ord)
{
    switch (ord) {
    case 0: return TopicFont;
    case 1: return HeadFont;
    case 2: return TextFont;
    default: return TailFont;
    }
}

bool CVkPrintFormat::LoadPageSet(JetDb& db, int flag, const QString& fieldMode)
{
    const QStringList names = GetPageColumns(false).split(u',');
    VK_Dbset set(int(names.size()), 0, 0, db);
    set.m_longNames = names;
    set.Open(QStringLiteral("SELECT ") + GetPageColumns(false)
             + QStringLiteral(" FROM VKPAGESET WHERE nFlag=%1 And Trim(sFieldMode)=%2").arg(flag).arg(JetQuote(fieldMode)));
    // Leaves before any member is touched, so the caller can still choose the defaults.
    if (set.IsEOF())
        return false;
    const auto& v = set.m_longValues;
    AllPage = v[0];
    SelectPage = v[1];
    MaxPage = v[2];
    FromPage = v[3];
    ToPage = v[4];
    PageRow = v[5];
    PageWidth = v[6];
    PageLength = v[7];
    PageLeft = v[8];
    PageTop = v[9];
    PageRight = v[10];
    PageBottom = v[11];
    PageCopies = v[12];
    // Colours are stored in signed LONG columns and cast back here; InsertPageSet makes the
    // opposite cast.
    TopicColor = COLORREF(v[13]);
    HeadColor = COLORREF(v[14]);
    TextColor = COLORREF(v[15]);
    TailColor = COLORREF(v[16]);
    OutBox = COLORREF(v[17]);
    FormLine = COLORREF(v[18]);
    // With PageCopies 0 the page is turned: stored 2100 by 2970 becomes 2970 wide and 2100 long in
    // memory. InsertPageSet swaps back before writing, so a load and a save leave the row as it
    // was.
    if (PageCopies == 0)
        std::swap(PageWidth, PageLength);
    return true;
}

void CVkPrintFormat::InsertPageSet(JetDb& db, int flag, const QString& fieldMode)
{
    const bool swapped = PageCopies == 0;
    // Must follow the order of GetPageColumns; the key values go in front of them when the
    // statement is built.
    const std::int32_t values[] = {AllPage, SelectPage, MaxPage, FromPage, ToPage, PageRow,
                                   swapped ? PageLength : PageWidth, swapped ? PageWidth : PageLength,
                                   PageLeft, PageTop, PageRight, PageBottom, PageCopies,
                                   std::int32_t(TopicColor), std::int32_t(HeadColor), std::int32_t(TextColor),
                                   std::int32_t(TailColor), std::int32_t(OutBox), std::int32_t(FormLine)};
    QString sql = QStringLiteral("INSERT INTO VKPAGESET(") + GetPageColumns(true) + QStringLiteral(") VALUES(")
        + QString::number(flag) + u',' + JetQuote(fieldMode);
    for (std::int32_t value : values)
        sql += u',' + QString::number(value);
    sql += u')';
    db.Execute(sql, dbFailOnError);
}

bool CVkPrintFormat::LoadFont(JetDb& db, int flag, const QString& fieldMode, int ord, LOGFONT& font)
{
    VK_Dbset set(13, 0, 1, db);
    set.m_longNames = FontLongColumns();
    // Jet names a column without an alias by its place in the list: the rtrim expression is number
    // 13 counted from 0, hence Expr1013. A column added before it would change this name.
    set.m_textNames[0] = QStringLiteral("Expr1013");
    set.Open(QStringLiteral("SELECT ") + GetFontColumns(false, true)
             + QStringLiteral(" FROM VKFONT WHERE nFlag=%1 AND Trim(sFieldMode)=%2 AND nOrd=%3")
                   .arg(QString::number(flag), JetQuote(fieldMode), QString::number(ord)));
    // Without a row the font stays as the caller passed it.
    if (set.IsEOF())
        return false;
    const auto& v = set.m_longValues;
    font.lfHeight = v[0];
    font.lfWidth = v[1];
    font.lfEscapement = v[2];
    font.lfOrientation = v[3];
    font.lfWeight = v[4];
    font.lfItalic = std::uint8_t(v[5]);
    font.lfUnderline = std::uint8_t(v[6]);
    font.lfStrikeOut = std::uint8_t(v[7]);
    font.lfCharSet = std::uint8_t(v[8]);
    font.lfOutPrecision = std::uint8_t(v[9]);
    font.lfClipPrecision = std::uint8_t(v[10]);
    font.lfQuality = std::uint8_t(v[11]);
    font.lfPitchAndFamily = std::uint8_t(v[12]);
    font.lfFaceName = set.m_textValues[0];
    return true;
}

void CVkPrintFormat::InsertFont(JetDb& db, int flag, const QString& fieldMode, int ord, const LOGFONT& font)
{
    // A 64-bit type holds the signed sizes and the byte-sized members alike, so each is written as
    // a number: height -29 becomes "-29".
    const std::int64_t values[] = {font.lfHeight,        font.lfWidth,         font.lfEscapement,
                                   font.lfOrientation,   font.lfWeight,        font.lfItalic,
                                   font.lfUnderline,     font.lfStrikeOut,     font.lfCharSet,
                                   font.lfOutPrecision,  font.lfClipPrecision, font.lfQuality,
                                   font.lfPitchAndFamily};
    QString sql = QStringLiteral("INSERT INTO VKFONT(") + GetFontColumns(true) + QStringLiteral(") VALUES(")
        + QString::number(flag) + u',' + JetQuote(fieldMode) + u',' + QString::number(ord);
    for (std::int64_t value : values)
        sql += u',' + QString::number(value);
    sql += u',' + JetQuote(font.lfFaceName) + u')';
    db.Execute(sql, dbFailOnError);
}

void CVkPrintFormat::LoadFieldWidths(JetDb& db, int flag, const QString& fieldMode)
{
    FieldMode = fieldMode;
    // Cleared before the query, so a key without rows ends with no widths rather than those of an
    // earlier load.
    FieldWidths.clear();
    VK_Dbset set(1, 0, 0, db);
    set.m_longNames[0] = QStringLiteral("NWIDTH");
    // The place in the list stands for the field, so the order matters. Gaps in NFIELD close up:
    // rows 0 and 2 land at places 0 and 1.
    set.Open(QStringLiteral("SELECT NWIDTH FROM FIELDWIDTH WHERE NFLAG=%1 AND Trim(SFIELDMODE)=%2 ORDER BY NFIELD")
                 .arg(flag)
                 .arg(JetQuote(fieldMode)));
    for (; !set.IsEOF(); set.MoveNext())
        FieldWidths.append(set.m_longValues[0]);
}

void CVkPrintFormat::InsertFieldWidth(JetDb& db, int flag, const QString& fieldMode, int field, std::int32_t width)
{
    db.Execute(QStringLiteral("INSERT INTO FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH) VALUES(%1,%2,%3,%4)")
                   .arg(QString::number(flag), JetQuote(fieldMode), QString::number(field), QString::number(width)),
               dbFailOnError);
}

// Each part is looked up separately. A stored page set without a row for some font leaves that
// font as it was before the call, while the widths always come from FIELDWIDTH alone.
void CVkPrintFormat::Load(JetDb& db, int flag, const QString& fieldMode)
{
    if (!LoadPageSet(db, flag, fieldMode))
        ResetForView(flag, fieldMode);
    for (int ord = 0; ord < 4; ++ord)
        LoadFont(db, flag, fieldMode, ord, FontAt(ord));
    LoadFieldWidths(db, flag, fieldMode);
}

void CVkPrintFormat::Save(JetDb& db, int flag, const QString& fieldMode)
{
    // Delete and insert together: a refused row must not leave the key without its format.
    JetTransaction transaction(db);
    const QString key = QStringLiteral("nFlag=%1 AND SFIELDMODE = %2").arg(flag).arg(JetQuote(fieldMode));
    db.Execute(QStringLiteral("DELETE FROM VKPAGESET WHERE ") + key, dbFailOnError);
    db.Execute(QStringLiteral("DELETE FROM VKFONT WHERE ") + key, dbFailOnError);
    db.Execute(QStringLiteral("DELETE FROM FIELDWIDTH WHERE ") + key, dbFailOnError);
    InsertPageSet(db, flag, fieldMode);
    for (int ord = 0; ord < 4; ++ord)
        InsertFont(db, flag, fieldMode, ord, FontAt(ord));
    // Fields are numbered from 0 by their place in the list, which LoadFieldWidths relies on when
    // it sorts.
    for (int i = 0; i < FieldWidths.size(); ++i)
        InsertFieldWidth(db, flag, fieldMode, i, FieldWidths[i]);
    // Comes last, after every delete and insert has succeeded.
    transaction.commit();
}

namespace {

// Each comma becomes " LONG,", so every column but the last gets a type, and the field mode is
// then changed to text: "nFlag,sFieldMode,nOrd" gives "nFlag LONG,sFieldMode CHAR(20),nOrd". The
// caller must add the type of the last column.
QString CreateColumns(const QString& listWithKey)
{
    return ReplaceAll(ReplaceAll(listWithKey, QStringLiteral(","), QStringLiteral(" LONG,")),
                      QStringLiteral("sFieldMode LONG"), QStringLiteral("sFieldMode CHAR(20)"));
}

} // namespace

void CreateFontTable(JetDb& db)
{
    // The face name is last in the list and takes the CHAR(60) added here.
    db.Execute(QStringLiteral("CREATE TABLE VKFONT(") + CreateColumns(CVkPrintFormat::GetFontColumns(true))
                   + QStringLiteral(" CHAR(60))"),
               dbFailOnError);
}

void CreatePageSetTables(JetDb& db)
{
    // The last column, FormLine, is a number like its neighbours, so LONG completes the list.
    db.Execute(QStringLiteral("CREATE TABLE VKPAGESET(") + CreateColumns(CVkPrintFormat::GetPageColumns(true))
                   + QStringLiteral(" LONG)"),
               dbFailOnError);
    db.Execute(QStringLiteral("CREATE TABLE FIELDWIDTH(NFLAG LONG,SFIELDMODE CHAR(20),NFIELD LONG,NWIDTH LONG)"),
               dbFailOnError);
}

// Needs all three tables. Each flag is saved in its own transaction, so a failure leaves the flags
// before it stored, and a format already kept under mode "0" is replaced.
void CreateDefaultPrintFormats(JetDb& db, const QList<int>& flags)
{
    for (int flag : flags) {
        // A fresh format per flag, so no flag inherits the widths another flag's module set.
        CVkPrintFormat format;
        format.ResetForView(flag, QStringLiteral("0"));
        format.Save(db, flag, QStringLiteral("0"));
    }
}
