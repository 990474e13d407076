/*
 * Moves a subject's detail between sub-subject rows in Subt, ledger lines in P0 and split lines in
 * PM that carry project or unit codes. The two forward conversions and the way back have the same
 * shape: a check lambda forms the new codes into a list of items and refuses on a conflict, then a
 * write lambda turns that list into statements. Run calls the two in this order and opens the
 * transaction only for the second. The ledger lines of a split subject are rebuilt by summing PM,
 * so the detail has to be in PM before the P0 lines are deleted.
 */
#include "split/CkConvert.h"

#include "data/VkDbset.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "split/CkDw.h"
#include "split/CkKm.h"
#include "split/CkType.h"
#include "ui/VkWaitBox.h"

#include <QList>
#include <optional>

namespace {

// Longest subject code in characters, parent and hyphens included. Both mappings back to subject
// codes compare their result with it before they replace the caller's code.
constexpr int kSubjectCodeLimit = 25;

// The number a code field stands for, written without leading zeros.
QString FieldNumber(const QString& field)
{
    // A field such as "007" becomes "7". toLongLong gives 0 for text that is empty or not a
    // number, so such a field becomes "0" and raises no error here.
    return QString::number(field.toLongLong());
}

bool IsSplitOp(const QString& op)
{
    // Case is ignored because the value is compared here in C++, where "A" and "a" would otherwise
    // differ, while Jet's own text comparison in the queries treats them as equal.
    return op.compare(u"a", Qt::CaseInsensitive) == 0;
}

// The sub-subject tree of S in code order, S itself left out.
QList<CZwSubt> LoadDescendants(const QString& code, JetDb& db)
{
    // The subtree search returns S too, and sorting by KNO puts S first because its code is a
    // prefix of the others. The order also puts a parent before its children, which the inserts
    // into PRG later follow.
    CZwSubt reader(1);
    reader.Code() = code;
    CVkDataArray rows;
    reader.LoadList(db, rows, VK_FIND_SUBTREE, QString(), QStringLiteral("Order By KNO"));
    QList<CZwSubt> out;
    for (int i = 0; i < rows.GetSize(); ++i) {
        CZwSubt row(1);
        row.Copy(rows[i]);
        out << row;
    }
    // The first row must be S itself. If it is not, the result is emptied, so a subject that was
    // not found looks to the callers like one without sub-subjects and they refuse it.
    if (!out.isEmpty() && out.first().Code() == code)
        out.removeFirst();
    else
        out.clear();
    return out;
}

// The first lowest-level sub-subject fixes whether the leaves are plain or split, and
// how; every later one must agree.
struct LeafPattern {
    // False until the first leaf has been seen. Both conversions refuse a subject without
    // sub-subjects, so the pattern is filled by the time their write step reads it.
    bool known = false;
    bool split = false;
    // Project categories and unit flag of the first leaf. The write step copies them to the parent
    // subject, which is why a later split leaf with other values has to be refused.
    QString k0, k1, dw;

    // Empty when the leaf agrees, else the refusal.
    QString Check(const CZwSubt& leaf, const QString& subject)
    {
        // An empty result means agreement here, while in a Refusal an empty string stops the run.
        // Callers must therefore test isEmpty() and not simply return the answer.
        const bool leafSplit = IsSplitOp(leaf.Text(CZwSubt::OP));
        if (!known) {
            known = true;
            split = leafSplit;
            k0 = leaf.Text(CZwSubt::K0);
            k1 = leaf.Text(CZwSubt::K1);
            dw = leaf.Text(CZwSubt::DW);
            return QString();
        }
        if (leafSplit != split)
            return QStringLiteral("会计科目%1的最低级子目不全是普通科目、或不全是分项目单位核算的科目！").arg(subject);
        if (split && (leaf.Text(CZwSubt::K0) != k0 || leaf.Text(CZwSubt::K1) != k1 || leaf.Text(CZwSubt::DW) != dw))
            return QStringLiteral("会计科目%1的项目类型、或核算模式与其它不一致！").arg(leaf.Code());
        return QString();
    }
};

QString CheckLeafUse(const CZwSubt& leaf)
{
    const QString op = leaf.Text(CZwSubt::OP);
    if (op != u"0" && !IsSplitOp(op))
        return QStringLiteral("会计科目%1已被作它用！").arg(leaf.Code());
    return QString();
}

// Runs one conversion: the checks and the forming of codes first (an answer is the
// refusal, empty when its message has been shown), then every write in one transaction. Success ends with the closing
// message; an engine error undoes the run and is shown.
template <typename Check, typename Write> bool Run(JetDb& db, Check check, Write write)
{
    CVkWaitBox wait;
    try {
        // Only nullopt lets the run go on. A Refusal that holds an empty string still ends it,
        // without a second message, so a check that passes must return std::nullopt and not
        // QString().
        if (const std::optional<QString> refusal = check()) {
            wait.Hide();
            if (!refusal->isEmpty())
                VkMessageBox(*refusal, MB_ICONERROR);
            return false;
        }
        // The transaction opens after the checks, so a refusal has nothing to undo. An exception
        // from write() leaves this block before commit(), and the writes made so far are dropped.
        JetTransaction transaction(db);
        write();
        transaction.commit();
    } catch (const JetError& error) {
        wait.Hide();
        // Nothing was written: a file another operator holds goes on to the dialog's button,
        // whose 重试 runs the conversion again.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    wait.Hide();
    VkMessageBox(QStringLiteral("数据转换完毕！"), MB_ICONINFORMATION);
    return true;
}

using Refusal = std::optional<QString>;

Refusal PreCheck(const QString& subject, JetDb& db)
{
    // The hyphen before the wildcard keeps the match inside the subject: for 1001 it finds 1001-2
    // but not 10012. Sub-subjects at every depth are looked at, not only the leaves.
    if (CountOf(db, QStringLiteral("Select Count(*) from Subt where KNO Like ? And OP<>'0' And OP<>'a'"),
              {subject + QStringLiteral("-*")}) > 0)
        return QStringLiteral("该会计科目有的子目已作它用！");
    return std::nullopt;
}

// The plain leaves' lines become split lines of their own codes, quantities included.
void CopyLinesToSplit(const QString& subject, JetDb& db)
{
    // The lines keep their sub-subject code in KNO, and the project and unit fields start empty.
    // The caller then replaces KNO and fills in the project or unit code, finding the lines by
    // that old code. This must run before RegroupLedgerLines, which deletes the P0 lines read
    // here.
    db.Execute(QStringLiteral("Insert Into PM(JC,RN,F,MY,NU,T,TT,Cer,Mry,KNO,KNO0,KNO1,DW,Mk,Opno,LY,bz) "
                              "Select '0',RN,F,MY,NU,T,TT,Cer,Mry,KNO,'','','',Mk,Opno,LY,bz From P0 Where KNO Like ?"),
               {subject + QStringLiteral("-*")}, dbFailOnError);
}

// The sub-subjects' ledger lines go; the subject gets one line per voucher and side,
// summed from its own split lines.
void RegroupLedgerLines(const QString& subject, JetDb& db)
{
    // Must come last in a conversion: the sum below reads PM lines that already carry the
    // subject's own code, and the detail in P0 is gone after this delete. Two lines of 100 and 50
    // on the same TT, Cer and F become one line of 150, and MY and NU are both summed.
    db.Execute(QStringLiteral("Delete From P0 Where KNO Like ?"), {subject + QStringLiteral("-*")}, dbFailOnError);
    db.Execute(QStringLiteral("Insert Into P0(RN,F,MY,NU,T,TT,Cer,Mry,KNO,Mk,Opno,LY,bz) "
                              "Select 0,F,sum(MY),sum(NU),Max(T),TT,Cer,Max(Mry),%1,Max(Mk),Max(Opno),Max(LY),Max(bz) "
                              "From PM Where KNO=? And JC='0' Group By TT,Cer,F")
                   .arg(JetQuote(subject)),
               {subject}, dbFailOnError);
}

} // namespace

// Cuts off the parent and its hyphen, then pads each remaining field to the width of its level.
// With parent 1001, category 3 and level widths 2 and 3, "1001-2-15" gives the fields 2 and 15 and
// so "302015". The code is replaced only on success, so a refusal leaves it unchanged.
bool SubjectCodeToProjectCode(QString& code, const QString& parent, int category)
{
    const QStringList fields = code.mid(parent.size() + 1).split(u'-');
    QString result = QString::number(category);
    for (int i = 0; i < fields.size(); ++i) {
        // Levels past the sixth get length 0. A number has at least one digit, so such a deep
        // sub-subject always ends in the refusal below.
        const int length = i < 6 ? GetCkLevelLength(category, i) : 0;
        const QString number = FieldNumber(fields[i]);
        if (number.size() > length) {
            VkMessageBox(QStringLiteral("根据会计科目%1的要求，第%2项目的第%3级的级长过小，请增加级长后再转换！")
                             .arg(code, QString::number(category), QString::number(i + 1)),
                         MB_ICONERROR);
            return false;
        }
        result += number.rightJustified(length, u'0');
    }
    code = result;
    return true;
}

// Reads the fixed-width levels one after the other and joins them with hyphens. With widths 2 and
// 3, "302015" under parent 1001 gives "1001-2-15". Leading zeros are dropped, so a sub-subject
// once written "1001-02" comes back as "1001-2".
bool ProjectCodeToSubjectCode(QString& code, const QString& parent, int category)
{
    const int level = GetCkCodeLevel(code);
    if (level < 0) {
        VkMessageBox(QStringLiteral("项目科目%1的代码与代码结构不符！").arg(code), MB_ICONERROR);
        return false;
    }
    QString result = parent;
    // Position 0 holds the category digit, which has no place in a subject code.
    int position = 1;
    for (int i = 0; i <= level; ++i) {
        const int length = GetCkLevelLength(category, i);
        result += u'-' + FieldNumber(code.mid(position, length));
        position += length;
    }
    if (result.size() > kSubjectCodeLimit) {
        VkMessageBox(QStringLiteral("取消按项目核算后产生的会计科目%1代码过长！").arg(result), MB_ICONERROR);
        return false;
    }
    code = result;
    return true;
}

// Uses only the last field, so "1001-7" becomes "0007" with a unit code length of 4. Two parents
// with the same last field would give the same unit, which is why the unit conversion accepts only
// one level of sub-subjects.
bool SubjectCodeToUnitCode(QString& code)
{
    const QString number = FieldNumber(code.section(u'-', -1));
    const int length = GetCkUnitCodeLength();
    if (number.size() > length)
        return false;
    code = number.rightJustified(length, u'0');
    return true;
}

bool UnitCodeToSubjectCode(QString& code, const QString& parent)
{
    const QString result = parent + u'-' + FieldNumber(code);
    if (result.size() > kSubjectCodeLimit)
        return false;
    code = result;
    return true;
}

// ---------------------------------------------------------------- into projects

bool ConvertSubSubjectsToProjects(const QString& code, int category, JetDb& db)
{
    // One sub-subject with the project code it will become. The check fills the items and the
    // write step works from them alone, since by then the Subt rows are deleted.
    struct Item {
        CZwSubt subject{1};
        QString project;
        bool leaf = false;
        bool inUse = false;
        bool exists = false;
    };
    QList<Item> items;
    LeafPattern pattern;

    const auto check = [&]() -> Refusal {
        if (Refusal refusal = PreCheck(code, db))
            return refusal;
        const QList<CZwSubt> descendants = LoadDescendants(code, db);
        if (descendants.isEmpty())
            return QStringLiteral("该会计科目无子目！");
        for (const CZwSubt& d : descendants) {
            Item item;
            item.subject.Copy(d);
            item.project = d.Code();
            if (!SubjectCodeToProjectCode(item.project, code, category))
                return QString();  // the mapping has shown its message
            const QString below = d.Code() + QStringLiteral("-*");
            // In use means that it has a special OP, or that P0 has lines on it or below it.
            item.inUse = d.Text(CZwSubt::OP) != u"0" ||
                         CountOf(db, QStringLiteral("Select Count(*) from P0 where KNO=? Or KNO Like ?"), {d.Code(), below}) > 0;
            // The count includes the sub-subject itself, so exactly 1 means that nothing lies
            // below it.
            item.leaf = CountOf(db, QStringLiteral("Select Count(*) from Subt where KNO=? Or KNO Like ?"), {d.Code(), below}) == 1;
            if (item.leaf) {
                if (QString refusal = CheckLeafUse(d); !refusal.isEmpty())
                    return refusal;
                // A split subject has room for two project categories, K0 and K1. A leaf that
                // fills both cannot take a third.
                if (!d.Text(CZwSubt::K0).isEmpty() && !d.Text(CZwSubt::K1).isEmpty())
                    return QStringLiteral("会计科目%1不能再按项目核算！").arg(d.Code());
                if (!d.Text(CZwSubt::K0).isEmpty() && d.Text(CZwSubt::K0).toInt() == category)
                    return QStringLiteral("所选项目类别号不能与当前科目已有的项目类别号重复！");
                if (QString refusal = pattern.Check(d, code); !refusal.isEmpty())
                    return refusal;
            }
            items << item;
        }
        for (Item& item : items) {
            // Project codes have no separator, so the bare prefix finds the project and everything
            // under it: "302" matches 302 and 302015. A count of 1 is taken as a lowest-level
            // project.
            const QString like = item.project + u'*';
            const long found = CountOf(db, QStringLiteral("Select Count(*) From PRG Where KNO Like ?"), {like});
            item.exists = found > 0;
            const bool projectLeaf = found == 1;
            const bool projectInUse =
                item.exists &&
                CountOf(db, QStringLiteral("Select Count(*) from PM where KNO0 Like ? Or KNO1 Like ?"), {like, like}) > 0;
            // These two tests keep lines on lowest-level projects. A leaf in use must not land on
            // a project that has sub-projects, and a sub-subject with children must not land on a
            // leaf project with lines, because its children would be added below those lines.
            if (item.leaf && item.inUse && item.exists && !projectLeaf)
                return QStringLiteral("会计科目%1已按项目核算或是在使用最低级明细科目，\n但转换后的项目科目%2非最低级明细科目！")
                    .arg(item.subject.Code(), item.project.mid(1));
            if (!item.leaf && projectLeaf && projectInUse)
                return QStringLiteral("会计科目%1不是最低级明细科目，\n但转换后的项目科目%2是在使用的最低级明细科目！")
                    .arg(item.subject.Code(), item.project.mid(1));
        }
        return std::nullopt;
    };

    const auto write = [&] {
        // Projects that already exist keep their names and simply receive the lines. The items are
        // in code order, so a parent project is inserted before its children.
        for (const Item& item : std::as_const(items))
            if (!item.exists)
                CCkKm(item.project, item.subject.Name()).InsertRow(dbFailOnError, db);
        db.Execute(QStringLiteral("Delete From Subt Where KNO Like ?"), {code + QStringLiteral("-*")}, dbFailOnError);
        const QString p = QString::number(category);
        // Number of the PM project field that receives the new code: 0 for KNO0, 1 for KNO1. The
        // branches below keep the smaller category in K0. With an existing category 2 and a new
        // category 5, K0 stays 2, K1 becomes 5 and this becomes 1; the other way round the new one
        // takes K0. Equal categories were refused in the check.
        int column = 0;
        if (!pattern.split) {
            CopyLinesToSplit(code, db);
            db.Execute(QStringLiteral("Update Subt Set OP='a',K0=? Where KNO=?"), {p, code}, dbFailOnError);
        } else if (pattern.k0.isEmpty()) {
            db.Execute(QStringLiteral("Update Subt Set OP='a',K0=?,DW=? Where KNO=?"), {p, pattern.dw, code},
                       dbFailOnError);
        } else if (pattern.k0.toInt() > category) {
            // The leaves' project becomes the second one.
            db.Execute(QStringLiteral("Update PM Set KNO0='',KNO1=KNO0 Where KNO Like ?"), {code + QStringLiteral("-*")},
                       dbFailOnError);
            db.Execute(QStringLiteral("Update Subt Set OP='a',K0=?,K1=?,DW=? Where KNO=?"), {p, pattern.k0, pattern.dw, code},
                       dbFailOnError);
        } else {
            db.Execute(QStringLiteral("Update Subt Set OP='a',K0=?,K1=?,DW=? Where KNO=?"), {pattern.k0, p, pattern.dw, code},
                       dbFailOnError);
            column = 1;
        }
        // Only leaves are recoded. Both fields change in one statement because the old sub-subject
        // code in KNO is the only key that finds the lines.
        for (const Item& item : std::as_const(items))
            if (item.leaf)
                db.Execute(QStringLiteral("Update PM Set KNO=?,KNO%1=? Where KNO=?").arg(column),
                           {code, item.project, item.subject.Code()}, dbFailOnError);
        RegroupLedgerLines(code, db);
    };
    return Run(db, check, write);
}

// ---------------------------------------------------------------- into units

bool ConvertSubSubjectsToUnits(const QString& code, JetDb& db)
{
    struct Item {
        CZwSubt subject{1};
        QString unit;
        bool exists = false;
    };
    QList<Item> items;
    LeafPattern pattern;

    const auto check = [&]() -> Refusal {
        if (Refusal refusal = PreCheck(code, db))
            return refusal;
        // Two hyphens after the subject mean a second level. Units form a flat list and cannot
        // show such a level.
        if (CountOf(db, QStringLiteral("Select Count(*) from Subt where KNO Like ?"), {code + QStringLiteral("-*-*")}) > 0)
            return QStringLiteral("能单位化核算的会计科目应只有一级子目！");
        const QList<CZwSubt> children = LoadDescendants(code, db);
        if (children.isEmpty())
            return QStringLiteral("该会计科目无子目！");
        for (const CZwSubt& child : children) {
            Item item;
            item.subject.Copy(child);
            item.unit = child.Code();
            if (!SubjectCodeToUnitCode(item.unit))
                return QStringLiteral("由于单位码长太小，会计科目%1无法单位化！").arg(child.Code());
            if (QString refusal = CheckLeafUse(child); !refusal.isEmpty())
                return refusal;
            if (!child.Text(CZwSubt::DW).isEmpty())
                return QStringLiteral("会计科目%1已经按单位核算！").arg(child.Code());
            if (QString refusal = pattern.Check(child, code); !refusal.isEmpty())
                return refusal;
            item.exists = CCkDw().Load(item.unit, db);
            items << item;
        }
        return std::nullopt;
    };

    const auto write = [&] {
        // A unit that exists keeps its name and receives the lines.
        for (const Item& item : std::as_const(items))
            if (!item.exists && CCkDw(item.unit, item.subject.Name()).Insert(db) != 1)
                throw JetError(JetErrorClass::Constraint, item.unit);
        db.Execute(QStringLiteral("Delete From Subt Where KNO Like ?"), {code + QStringLiteral("-*")}, dbFailOnError);
        // Plain children have their lines in P0 and need the copy. Split children already have
        // theirs in PM, so only the parent's settings change, and K0 and K1 are carried over from
        // the common pattern.
        if (!pattern.split) {
            CopyLinesToSplit(code, db);
            db.Execute(QStringLiteral("Update Subt Set OP='a',DW='1' Where KNO=?"), {code}, dbFailOnError);
        } else {
            db.Execute(QStringLiteral("Update Subt Set OP='a',K0=?,K1=?,DW='1' Where KNO=?"), {pattern.k0, pattern.k1, code},
                       dbFailOnError);
        }
        // Each line moves to the parent and gets the unit made from its old code, for example
        // 1001-7 to KNO 1001 and DW 0007. The regrouping below then finds it under the parent.
        for (const Item& item : std::as_const(items))
            db.Execute(QStringLiteral("Update PM Set KNO=?,DW=? Where KNO=?"), {code, item.unit, item.subject.Code()},
                       dbFailOnError);
        RegroupLedgerLines(code, db);
    };
    return Run(db, check, write);
}

// ---------------------------------------------------------------- back into sub-subjects

bool RevertSplitToSubSubjects(const QString& code, int kind, JetDb& db)
{
    struct Item {
        QString key;  // the unit or project code
        CZwSubt subject{1};
    };
    QList<Item> items;
    CZwSubt split(1);
    bool dimensionLeft = false;
    bool hadSecond = false;

    const auto check = [&]() -> Refusal {
        if (split.LoadSplitSubject(code, db) != 1)
            return QStringLiteral("该科目并没有按项目、单位核算！");
        // The subject field that holds the dimension to be removed. Its value is also the project
        // category whose codes become sub-subjects; units have no category.
        const CZwSubt::TextField field = kind == 2 ? CZwSubt::DW : kind == 1 ? CZwSubt::K1 : CZwSubt::K0;
        if (kind == 2 && split.Text(CZwSubt::DW).isEmpty())
            return QStringLiteral("该科目并没有按单位核算！");
        if (kind != 2 && split.Text(field).isEmpty())
            return QStringLiteral("该科目并没有按第%1项目核算！").arg(kind + 1);
        // Taken before the field is cleared further down, because removing the first project later
        // requires moving the second one into its place.
        hadSecond = !split.Text(CZwSubt::K1).isEmpty();

        QList<std::pair<QString, QString>> keys;  // code, name
        const int category = kind == 2 ? -1 : split.Text(field).toInt();
        if (kind == 2) {
            CCkDwArray units;
            CCkDw().LoadList(units, db);
            for (const CCkDw& unit : units)
                keys.append({unit.KNO, unit.NA});
        } else {
            CCkKmArray projects;
            CCkKm(QString::number(category)).LoadList(db, projects, 1);
            for (const CCkKm& project : projects)
                keys.append({project.KNO, project.NA});
        }
        // Every split line must find its sub-subject, or its amount would leave the ledger.
        const QString column = kind == 2 ? QStringLiteral("DW") : QStringLiteral("KNO%1").arg(kind);
        const QString table = kind == 2 ? QStringLiteral("CkDw") : QStringLiteral("PRG");
        if (CountOf(db, QStringLiteral("Select Count(*) From PM Where KNO=? And JC='0' And %1 Not In (Select KNO From %2)")
                          .arg(column, table),
                  {code}) > 0)
            return QStringLiteral("该科目有的分项目、单位核算数据的代码已不存在，不能撤销！");

        for (const auto& [key, name] : keys) {
            Item item;
            item.key = key;
            CZwSubt& n = item.subject;
            // Every new sub-subject starts with the settings of the split subject and then loses
            // the dimension being removed. Whatever remains, such as a unit, stays in force on it.
            n.Copy(split);
            n.Name() = name;
            QString newCode = key;
            if (kind == 2) {
                if (!UnitCodeToSubjectCode(newCode, code))
                    return QStringLiteral("取消按单位核算后产生的会计科目%1代码过长！").arg(code + u'-' + FieldNumber(key));
                n.Text(CZwSubt::DW).clear();
            } else {
                if (!ProjectCodeToSubjectCode(newCode, code, category))
                    return QString();  // the mapping has shown its message
                n.Text(field).clear();
                // A project with sub-projects becomes a mere heading, so it loses the other
                // dimensions as well and ends with OP '0'. Only the lowest level goes on being
                // split.
                if (CountOf(db, QStringLiteral("Select Count(*) from PRG where KNO Like ?"), {key + u'*'}) > 1) {
                    n.Text(kind == 0 ? CZwSubt::K1 : CZwSubt::K0).clear();
                    n.Text(CZwSubt::DW).clear();
                }
            }
            n.Code() = newCode;
            if (n.Text(CZwSubt::K0).isEmpty() && n.Text(CZwSubt::K1).isEmpty() && n.Text(CZwSubt::DW).isEmpty())
                n.Text(CZwSubt::OP) = QStringLiteral("0");
            items << item;
        }
        split.Text(field).clear();
        // With K0 and K1 both set, removing K0 leaves K1, so the lines must live on in PM under
        // the new codes. With K0 alone nothing is left, and plain ledger lines replace the split
        // lines.
        dimensionLeft = !split.Text(CZwSubt::K0).isEmpty() || !split.Text(CZwSubt::K1).isEmpty() ||
                        !split.Text(CZwSubt::DW).isEmpty();
        return std::nullopt;
    };

    const auto write = [&] {
        // Every project or unit in the list gets a sub-subject, also one without lines. A result
        // other than 1 stops the run, so that lines are not added to a sub-subject that was there
        // before.
        for (Item& item : items)
            if (item.subject.InsertRow(dbFailOnError, db) != 1)
                throw JetError::Refusal(JetErrorClass::Constraint, QStringLiteral("产生重码，不能插入！") + item.subject.Code());
        db.Execute(QStringLiteral("Update Subt Set OP='0',K0='',K1='',DW='' Where KNO=?"), {code}, dbFailOnError);
        db.Execute(QStringLiteral("Delete From P0 Where KNO=?"), {code}, dbFailOnError);
        const QString condition = kind == 2 ? QStringLiteral("KNO=? And DW=?") : QStringLiteral("KNO=? And KNO%1=?").arg(kind);
        for (const Item& item : std::as_const(items)) {
            const QString n = item.subject.Code();
            // Plain sub-subjects take the split lines one by one into P0. Those still split get
            // one summed line per TT, Cer and F, as RegroupLedgerLines does, while their detail
            // stays in PM.
            if (item.subject.Text(CZwSubt::OP) == u"0") {
                db.Execute(QStringLiteral("Insert Into P0(RN,F,MY,NU,T,TT,Cer,Mry,KNO,Mk,Opno,LY,bz) "
                                          "Select RN,F,MY,NU,T,TT,Cer,Mry,%1,Mk,Opno,LY,bz From PM Where JC='0' And %2")
                               .arg(JetQuote(n), condition),
                           {code, item.key}, dbFailOnError);
                continue;
            }
            db.Execute(QStringLiteral("Insert Into P0(RN,F,MY,NU,T,TT,Cer,Mry,KNO,Mk,Opno,LY,bz) "
                                      "Select 0,F,sum(MY),sum(NU),max(T),TT,Cer,max(Mry),%1,max(Mk),max(Opno),max(LY),max(bz) "
                                      "From PM Where JC='0' And %2 Group By TT,Cer,F")
                           .arg(JetQuote(n), condition),
                       {code, item.key}, dbFailOnError);
            const QString cleared = kind == 2 ? QStringLiteral("DW") : QStringLiteral("KNO%1").arg(kind);
            // Must follow the insert above, which finds the lines by the old code and key that
            // this statement replaces. It has no test on JC, so lines with other JC values move
            // along too.
            db.Execute(QStringLiteral("Update PM Set KNO=?,%1='' Where %2").arg(cleared, condition), {n, code, item.key},
                       dbFailOnError);
        }
        if (!dimensionLeft)
            db.Execute(QStringLiteral("Delete From PM Where KNO=?"), {code}, dbFailOnError);
        // Once the first project is gone, the second moves from KNO1 to KNO0 and from K1 to K0, in
        // the lines and in the new subjects alike, so that both name the same field. It runs after
        // the loop, when the lines already carry the new codes.
        if (kind == 0 && hadSecond) {
            db.Execute(QStringLiteral("Update PM Set KNO0=KNO1,KNO1='' Where KNO Like ?"), {code + QStringLiteral("-*")},
                       dbFailOnError);
            for (const Item& item : std::as_const(items))
                db.Execute(QStringLiteral("Update Subt Set K0=K1,K1='' Where KNO=?"), {item.subject.Code()}, dbFailOnError);
        }
    };
    return Run(db, check, write);
}
