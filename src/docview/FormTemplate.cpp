/*
 * Holds the layout of a printed or displayed form in memory and moves it to and from four tables:
 * head, columns, header blocks, and head and tail fields, all keyed by nFlag and nForm. The object
 * has to be bound to a database before a load or save; each load replaces its part of the object,
 * and each save of a list replaces the stored rows of that key. LoadOpenTemplate first makes sure
 * that the flag has an open form and then reads its head. Layouts that are not stored are kept in
 * a map for the life of the program, in the shape a save and a load would give them.
 */
#include "docview/FormTemplate.h"

#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"

#include <QHash>
#include <algorithm>
#include <tuple>

namespace {

// Integer parameters are passed to the database as 64-bit values.
JetValue Long(std::int32_t v) { return std::int64_t(v); }

}  // namespace

// ---------------------------------------------------------------- records

void CFormFormula::Set(std::int32_t type, std::int32_t fact, std::int32_t less, std::int32_t more,
                       const QString& formula)
{
    nType = type;
    nFact = fact;
    nLess = less;
    nMore = more;
    sFormula = formula;
}

// Splits the packed text name/type/align/digits/scale/formula. "A/NUMBER/RIGHT/21/-2/B/C" gives
// total 2, kind 1, scale -2 and the formula "B/C". SetFormat writes the same layout, so the two
// must change together.
void CFormFormula::ParseFormat(QString& name, QString& type, QString& align, int& kind, QString& formula,
                               int& scale, int& total) const
{
    name.clear();
    type = QStringLiteral("MDBSTRING");
    align = QStringLiteral("LEFT");
    kind = 0;
    formula.clear();
    scale = 0;
    // A number column without a total digit gets the vertical sum; for other types the end of the
    // method sets it to 0.
    total = 1;

    QString rest = sFormula;
    for (int i = 0; i <= 5; ++i) {
        if (rest.isEmpty())
            break;
        QString field;
        const qsizetype slash = rest.indexOf(u'/');
        // The sixth field takes all that is left, so a formula may contain the division sign; the
        // five fields before it end at the next slash.
        if (slash >= 0 && i < 5) {
            field = rest.left(slash);
            rest = rest.mid(slash + 1);
        } else {
            field = rest;
            rest.clear();
        }
        // An empty field leaves the default set above: "A//RIGHT" is still of type MDBSTRING.
        if (field.isEmpty())
            continue;
        switch (i) {
        case 0: name = field; break;
        case 1: type = field; break;
        case 2: align = field; break;
        case 3:
            // Two digits are total and kind. Any other length gives only the kind, from its last
            // character, and the total keeps its default.
            if (field.size() == 2) {
                total = StrToInt(field.left(1));
                kind = StrToInt(field.right(1));
            } else {
                kind = StrToInt(field.right(1));
            }
            break;
        case 4: scale = StrToInt(field); break;
        case 5: formula = field; break;
        }
    }
    if (!IsNumberType(type))
        total = 0;
}

// Packs the values in the order ParseFormat reads them: "A", NUMBER, RIGHT, kind 1, "B+C", scale 0
// and total 1 become "A/NUMBER/RIGHT/11/0/B+C".
void CFormFormula::SetFormat(const QString& name, QString type, QString align, int kind, const QString& formula,
                             int scale, int total)
{
    if (type.isEmpty())
        type = QStringLiteral("STRING");
    if (align.isEmpty())
        align = QStringLiteral("LEFT");
    if (kind < 0 || kind > 2)
        kind = 0;
    if (!IsNumberType(type))
        total = 0;
    // Total and kind are written side by side without a separator, so the total has to be a single
    // digit for ParseFormat to tell them apart.
    sFormula = name + u'/' + type + u'/' + align + u'/' + QString::number(total) + QString::number(kind) + u'/'
               + QString::number(scale) + u'/' + formula;
    // A column with a formula kind has no fixed type, so the low two digits are cleared while the
    // hundreds, which mark it as shown, remain: 103 becomes 100 and 3 becomes 0.
    if (kind != 0)
        nType = nType / 100 * 100;
}

void CFormTopWord::Set(std::int32_t col1, std::int32_t row1, std::int32_t col2, std::int32_t row2,
                       const QString& words)
{
    nCol1 = col1;
    nRow1 = row1;
    nCol2 = col2;
    nRow2 = row2;
    sWords = words;
}

void CFormHeadNote::Set(std::int32_t isTail, std::int32_t row, std::int32_t colPecent, std::int32_t isUse,
                        std::int32_t isSystem, const QString& note, const QString& words)
{
    bIsTail = isTail;
    nRow = row;
    nColPecent = colPecent;
    bIsUse = isUse;
    bIsSystem = isSystem;
    sNote = note;
    sWords = words;
}

// ---------------------------------------------------------------- template

CFormTemplate::CFormTemplate(JetDb* database, std::int32_t flag, std::int32_t form)
    : m_pDatabase(database), nFlag(flag), nForm(form)
{
}

// The database is left out on purpose of the comparison: equal layouts bound to different
// databases are equal.
bool CFormTemplate::operator==(const CFormTemplate& o) const
{
    return nFlag == o.nFlag && nForm == o.nForm && sFna == o.sFna && nOpen == o.nOpen && nTopNum == o.nTopNum
           && bPageSum == o.bPageSum && m_formulas == o.m_formulas && m_topWords == o.m_topWords
           && m_headNotes == o.m_headNotes;
}

void CFormTemplate::Bind(JetDb* database, std::int32_t flag, std::int32_t form)
{
    m_pDatabase = database;
    nFlag = flag;
    nForm = form;
}

// The page-sum mark has no column of its own; it is stored as a tab in front of the title.
// SetStoredTitle takes it off again.
QString CFormTemplate::GetStoredTitle() const
{
    return bPageSum ? u'\t' + sFna : sFna;
}

void CFormTemplate::SetStoredTitle(const QString& stored)
{
    if (stored.startsWith(u'\t')) {
        bPageSum = 1;
        sFna = stored.mid(1);
    } else {
        bPageSum = 0;
        sFna = stored;
    }
}

// Clears the head first, so a missing row leaves an empty head and returns 0. The three lists are
// not touched.
int CFormTemplate::LoadHead()
{
    sFna.clear();
    nOpen = 0;
    nTopNum = 0;
    bPageSum = 0;
    // The first and last counts have to agree with the number of names in m_longNames and
    // m_textNames, here and in the other loads.
    VK_Dbset set(2, 0, 1, *m_pDatabase);
    set.m_longNames = {QStringLiteral("nOpen"), QStringLiteral("nTopNum")};
    // Jet names an unnamed expression Expr1000 plus its place in the select list, from 0. Moving
    // Trim(...) to another place changes the name to ask for, as with Expr1004 in the next loads.
    set.m_textNames = {QStringLiteral("Expr1000")};
    set.Open(QStringLiteral("SELECT Trim(sFna),nOpen,nTopNum FROM VkFormList \t\tWHERE nFlag=? AND nForm=?"),
             {Long(nFlag), Long(nForm)});
    if (set.IsEOF())
        return 0;
    nOpen = set.m_longValues[0];
    nTopNum = set.m_longValues[1];
    SetStoredTitle(set.m_textValues[0]);
    return 1;
}

// Rows come in nCol order, so the index in the list is the column number that SaveFormulas writes.
int CFormTemplate::LoadFormulas()
{
    m_formulas.clear();
    VK_Dbset set(4, 0, 1, *m_pDatabase);
    set.m_longNames = {QStringLiteral("nType"), QStringLiteral("nFact"), QStringLiteral("nLess"),
                       QStringLiteral("nMore")};
    set.m_textNames = {QStringLiteral("Expr1004")};
    set.Open(QStringLiteral("Select nType,nFact,nLess,nMore,Trim(sFormula) From VkFormFormula \t\tWhere nFlag=? "
                            "And nForm=? Order By nCol"),
             {Long(nFlag), Long(nForm)});
    for (; !set.IsEOF(); set.MoveNext()) {
        CFormFormula f;
        f.Set(set.m_longValues[0], set.m_longValues[1], set.m_longValues[2], set.m_longValues[3],
              set.m_textValues[0]);
        m_formulas.append(f);
    }
    return int(m_formulas.size());
}

int CFormTemplate::LoadTopWords()
{
    m_topWords.clear();
    VK_Dbset set(4, 0, 1, *m_pDatabase);
    set.m_longNames = {QStringLiteral("nCol1"), QStringLiteral("nRow1"), QStringLiteral("nCol2"),
                       QStringLiteral("nRow2")};
    set.m_textNames = {QStringLiteral("Expr1004")};
    set.Open(QStringLiteral("Select nCol1,nRow1,nCol2,nRow2,Trim(sWords) From VkFormTopWord \t\tWhere nFlag=? "
                            "And nForm=? Order By nCol1,nRow1"),
             {Long(nFlag), Long(nForm)});
    for (; !set.IsEOF(); set.MoveNext()) {
        CFormTopWord w;
        w.Set(set.m_longValues[0], set.m_longValues[1], set.m_longValues[2], set.m_longValues[3],
              set.m_textValues[0]);
        m_topWords.append(w);
    }
    return int(m_topWords.size());
}

int CFormTemplate::LoadHeadNotes()
{
    m_headNotes.clear();
    VK_Dbset set(5, 0, 2, *m_pDatabase);
    set.m_longNames = {QStringLiteral("bIsTail"), QStringLiteral("nRow"), QStringLiteral("nColPecent"),
                       QStringLiteral("bIsUse"), QStringLiteral("bIsSystem")};
    set.m_textNames = {QStringLiteral("Expr1005"), QStringLiteral("Expr1006")};
    // Right(100+nColPecent,2) sorts by the percentage without the length: 1205 gives 1305 and
    // "05", and a plain 5 gives 105 and "05" too. The 100 supplies the leading zero.
    // NormaliseAsStored sorts by the same key.
    set.Open(QStringLiteral("Select bIsTail,nRow,nColPecent,bIsUse,bIsSystem,Trim(sNote),\t\tTrim(sWords) From "
                            "VkFormHeadNote Where nFlag=? And nForm=? Order By \t\tbIsTail,nRow,"
                            "Right(100+nColPecent,2)"),
             {Long(nFlag), Long(nForm)});
    for (; !set.IsEOF(); set.MoveNext()) {
        CFormHeadNote n;
        n.Set(set.m_longValues[0], set.m_longValues[1], set.m_longValues[2], set.m_longValues[3],
              set.m_longValues[4], set.m_textValues[0], set.m_textValues[1]);
        m_headNotes.append(n);
    }
    return int(m_headNotes.size());
}

// Only adds the row and removes no earlier one, unlike the saves of the lists; callers use it for
// a key that is not yet in VkFormList.
void CFormTemplate::InsertListRow()
{
    JetTransaction trans(*m_pDatabase);
    m_pDatabase->Execute(QStringLiteral("Insert into VkFormList(nFlag,nForm,sFna,nOpen,nTopNum) \t\tValues(?,?,?,?,?)"),
                         {Long(nFlag), Long(nForm), GetStoredTitle(), Long(nOpen), Long(nTopNum)}, dbFailOnError);
    trans.commit();
}

// Old rows are deleted and the list written anew in one transaction, so removed columns leave no
// rows behind. The two saves below work the same way.
void CFormTemplate::SaveFormulas()
{
    JetTransaction trans(*m_pDatabase);
    m_pDatabase->Execute(QStringLiteral("Delete From VkFormFormula WHERE nFlag=? AND nForm=?"),
                         {Long(nFlag), Long(nForm)}, dbFailOnError);
    // nCol is the place in the list, so the numbers run from 0 without gaps after columns were
    // inserted, moved or removed.
    for (int i = 0; i < m_formulas.size(); ++i) {
        const CFormFormula& f = m_formulas[i];
        m_pDatabase->Execute(QStringLiteral("Insert into VkFormFormula(\t\t\tnFlag,nForm,nCol,nType,nFact,nLess,nMore,"
                                            "sFormula) \t\t\tValues(?,?,?,?,?,?,?,?)"),
                             {Long(nFlag), Long(nForm), Long(i), Long(f.nType), Long(f.nFact), Long(f.nLess),
                              Long(f.nMore), f.sFormula},
                             dbFailOnError);
    }
    trans.commit();
}

void CFormTemplate::SaveTopWords()
{
    JetTransaction trans(*m_pDatabase);
    m_pDatabase->Execute(QStringLiteral("Delete From VkFormTopWord WHERE nFlag=? AND nForm=?"),
                         {Long(nFlag), Long(nForm)}, dbFailOnError);
    for (const CFormTopWord& w : m_topWords)
        m_pDatabase->Execute(QStringLiteral("Insert into VkFormTopWord(\t\t\tnFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords) "
                                            "\t\t\tValues(?,?,?,?,?,?,?)"),
                             {Long(nFlag), Long(nForm), Long(w.nCol1), Long(w.nRow1), Long(w.nCol2), Long(w.nRow2),
                              w.sWords},
                             dbFailOnError);
    trans.commit();
}

void CFormTemplate::SaveHeadNotes()
{
    JetTransaction trans(*m_pDatabase);
    m_pDatabase->Execute(QStringLiteral("Delete From VkFormHeadNote WHERE nFlag=? AND nForm=?"),
                         {Long(nFlag), Long(nForm)}, dbFailOnError);
    for (const CFormHeadNote& n : m_headNotes)
        m_pDatabase->Execute(QStringLiteral("Insert into VkFormHeadNote(\t\t\tnFlag,nForm,bIsTail,nRow,nColPecent,"
                                            "bIsUse,bIsSystem,sNote,sWords) \t\t\tValues(?,?,?,?,?,?,?,?,?)"),
                             {Long(nFlag), Long(nForm), Long(n.bIsTail), Long(n.nRow), Long(n.nColPecent),
                              Long(n.bIsUse), Long(n.bIsSystem), n.sNote, n.sWords},
                             dbFailOnError);
    trans.commit();
}

// Leaves the flag with an open form and its number in nForm. With no form stored yet, this
// object's own layout becomes form 0, so title and lists must be filled with the defaults before
// the call.
void CFormTemplate::EnsureOpenTemplate()
{
    JetDb& db = *m_pDatabase;
    VK_Dbset count(1, 0, 0, db);
    count.m_longNames = {QStringLiteral("Expr1000")};
    count.Open(QStringLiteral("SELECT Count(*) FROM VkFormList\tWHERE nFlag=?"), {Long(nFlag)});
    if (count.IsEOF() || count.m_longValues[0] == 0) {
        nOpen = 1;
        nForm = 0;
        bPageSum = 0;
        // Head and lists belong together: the outer transaction spans the four calls, each of
        // which opens its own inside it.
        JetTransaction trans(db);
        InsertListRow();
        SaveFormulas();
        SaveTopWords();
        SaveHeadNotes();
        trans.commit();
        return;
    }
    VK_Dbset open(1, 0, 0, db);
    open.m_longNames = {QStringLiteral("nForm")};
    open.Open(QStringLiteral("SELECT nForm FROM VkFormList WHERE nFlag=? AND nOpen = 1"), {Long(nFlag)});
    // Forms exist but none is open, so form 0 is marked as the open one.
    if (open.IsEOF()) {
        nForm = 0;
        db.Execute(QStringLiteral("Update VkFormList Set nOpen = 1 WHERE nFlag=? AND nForm=0"), {Long(nFlag)},
                   dbFailOnError);
        return;
    }
    // The first open form returned is kept; if there are more, the mark is taken from every other
    // form of the flag.
    nForm = open.m_longValues[0];
    if (open.GetRecordCount() > 1)
        db.Execute(QStringLiteral("Update VkFormList Set nOpen = 0 WHERE nFlag=? AND nForm<>?"),
                   {Long(nFlag), Long(nForm)}, dbFailOnError);
}

// Reads the head only. nForm may have changed on the way, so the lists have to be loaded after
// this call to belong to the open form.
int CFormTemplate::LoadOpenTemplate()
{
    EnsureOpenTemplate();
    return LoadHead();
}

// The number of rows up to the lowest used one, not the number of fields: fields in rows 0 and 3
// need 4 rows, and no fields need 0. With bAll 0 only fields with bIsUse set count.
int CFormTemplate::GetNoteRowCount(int bTail, int bAll) const
{
    int rows = 0;
    for (const CFormHeadNote& n : m_headNotes)
        if (n.bIsTail == bTail && (bAll || n.bIsUse))
            rows = std::max(rows, n.nRow + 1);
    return rows;
}

namespace {

// Built on the name of the database and not on its pointer, so a layout is found again through
// another JetDb object of the same name.
QString UnstoredKey(const JetDb* database, std::int32_t flag, std::int32_t form)
{
    return QStringLiteral("%1|%2|%3").arg(database ? database->GetName() : QString()).arg(flag).arg(form);
}

// Created at the first use and kept in memory until the program ends; the callers get the one
// shared map by reference.
QHash<QString, CFormTemplate>& UnstoredLayouts()
{
    static QHash<QString, CFormTemplate> layouts;
    return layouts;
}

// Cuts only the blank character, as Trim in the load queries does. QString::trimmed would also
// take the tab that marks the page sum in a stored title.
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace

// A later call for the same database, flag and form replaces the earlier layout.
void CFormTemplate::RememberUnstored(const CFormTemplate& form)
{
    CFormTemplate kept = form;
    kept.NormaliseAsStored();
    // The kept copy can outlive the database object, so it holds no pointer to it; FindUnstored
    // binds the copy it hands out.
    kept.m_pDatabase = nullptr;
    UnstoredLayouts().insert(UnstoredKey(form.m_pDatabase, form.nFlag, form.nForm), kept);
}

// Leaves out untouched when nothing is kept under the key.
bool CFormTemplate::FindUnstored(JetDb* database, std::int32_t flag, std::int32_t form, CFormTemplate& out)
{
    const auto found = UnstoredLayouts().constFind(UnstoredKey(database, flag, form));
    if (found == UnstoredLayouts().constEnd())
        return false;
    out = *found;
    out.Bind(database, flag, form);
    return true;
}

// Gives the layout the form it would have after a save and a load, so that a kept layout and a
// loaded one compare equal. Columns need no sorting, as their order is stored in nCol.
void CFormTemplate::NormaliseAsStored()
{
    // The title is trimmed with its tab in place, as the query sees it: with the page sum set " A
    // " becomes " A", since the tab shields the leading blank; without it the result is "A".
    SetStoredTitle(TrimBlanks(GetStoredTitle()));
    for (CFormFormula& f : m_formulas)
        f.sFormula = TrimBlanks(f.sFormula);
    for (CFormTopWord& w : m_topWords)
        w.sWords = TrimBlanks(w.sWords);
    for (CFormHeadNote& n : m_headNotes) {
        n.sNote = TrimBlanks(n.sNote);
        n.sWords = TrimBlanks(n.sWords);
    }
    // The loads' "Order By nCol1,nRow1" and "Order By bIsTail,nRow,Right(100+nColPecent,2)",
    // rows of equal keys in the order they were written.
    std::stable_sort(m_topWords.begin(), m_topWords.end(), [](const CFormTopWord& a, const CFormTopWord& b) {
        return std::tie(a.nCol1, a.nRow1) < std::tie(b.nCol1, b.nRow1);
    });
    // The sum is formed in 64 bits so that a large nColPecent can't overflow, and the last two
    // digits are compared as text like the query's.
    const auto place = [](const CFormHeadNote& n) { return QString::number(100 + qint64(n.nColPecent)).right(2); };
    std::stable_sort(m_headNotes.begin(), m_headNotes.end(), [&](const CFormHeadNote& a, const CFormHeadNote& b) {
        if (a.bIsTail != b.bIsTail)
            return a.bIsTail < b.bIsTail;
        if (a.nRow != b.nRow)
            return a.nRow < b.nRow;
        return place(a) < place(b);
    });
}

// Removes the form together with the settings other tables keep for it: field widths, page setup
// and fonts. One transaction covers all seven tables.
void CFormTemplate::DeleteTemplate(std::int32_t flag, std::int32_t form, JetDb& database)
{
    // The kept layout has to go as well, or FindUnstored would still return it for the deleted
    // form.
    UnstoredLayouts().remove(UnstoredKey(&database, flag, form));
    const JetValues key = {Long(flag), Long(form)};
    // The settings tables hold the form number as text in SFIELDMODE, so they need a key of their
    // own; form 3 is looked up as "3".
    const JetValues mode = {Long(flag), QString::number(form)};
    JetTransaction trans(database);
    database.Execute(QStringLiteral("Delete From VkFormList WHERE nFlag=? And nForm=?"), key, dbFailOnError);
    database.Execute(QStringLiteral("Delete From VkFormFormula WHERE nFlag=? And nForm=?"), key, dbFailOnError);
    database.Execute(QStringLiteral("Delete From VkFormTopWord WHERE nFlag=? And nForm=?"), key, dbFailOnError);
    database.Execute(QStringLiteral("Delete From VkFormHeadNote WHERE nFlag=? And nForm=?"), key, dbFailOnError);
    database.Execute(QStringLiteral("DELETE FROM FIELDWIDTH WHERE nFlag=? AND RTrim(SFIELDMODE) = ?"), mode,
                     dbFailOnError);
    database.Execute(QStringLiteral("DELETE FROM VKPAGESET WHERE nFlag=? AND SFIELDMODE=?"), mode, dbFailOnError);
    database.Execute(QStringLiteral("DELETE FROM VKFONT WHERE nFlag=? AND SFIELDMODE=?"), mode, dbFailOnError);
    trans.commit();
}

// Replaces the columns of the form with the defaults that are present. Absent ones leave no gap:
// if the second of three is absent, the third gets index 1.
void SetDefaultFormulas(CFormTemplate& form, std::span<const CFormColumnDefault> columns,
                        const std::function<int(int type)>& typeOf)
{
    form.m_formulas.clear();
    for (const CFormColumnDefault& c : columns) {
        if (!c.present)
            continue;
        CFormFormula f;
        // typeOf lets the caller change the type of each column; an empty function keeps the type
        // from the table.
        f.Set(typeOf ? typeOf(c.type) : c.type, c.fact, c.less, c.more, c.format.toString());
        form.m_formulas.append(f);
    }
}
