/*
 * Validates a record and inserts, modifies, deletes, pastes and batch-edits it in a Jet database.
 * The values sit in a long, a double and a text array, and Decode supplies the table, field names,
 * key flags and field positions from which the SQL is built. Codes form a tree with levels parted
 * by a dash, so changing one row may also mean recoding its descendants and the references to it.
 * Insert, Delete and Modify group these steps in a JetTransaction that must reach commit to keep
 * them. Paste stores its rows through Insert, and ModifySelection stores its records through
 * Modify.
 */
#include "data/VkData.h"

#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/TypedText.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <cmath>
#include <utility>

namespace {

const char16_t kCopyPrefix[] = u"复件：";

QString Quoted(const QString& code)
{
    return QStringLiteral("“") + code + QStringLiteral("”");
}

void Show(bool showMessages, const QString& text)
{
    if (showMessages && !text.isEmpty())
        VkMessageBox(text, MB_OK);
}

} // namespace

CVkFieldDescArray CVkData::EditFields(const Decoded& d)
{
    CVkFieldDescArray fields(d.names.size());
    // The names go in before GetEditFields runs, so it receives one descriptor per field, already
    // named and in the order of d.names.
    for (int i = 0; i < d.names.size(); ++i)
        fields[i].m_strField = d.names[i];
    GetEditFields(fields);
    return fields;
}

bool CVkData::Validate(bool showMessages)
{
    Decoded d = Decode();
    CVkFieldDescArray fields = EditFields(d);
    const int nL = d.schema.nLongs;
    const int nD = d.schema.nDoubles;
    // Fields are numbered longs first, then doubles, then texts. With 2 longs and 1 double, field
    // 2 reads m_doubleValues[0] and field 3 reads m_textValues[0]. The first field that fails ends
    // the check.
    for (int i = 0; i < fields.size(); ++i) {
        CVkFieldDesc& f = fields[i];
        if (i < nL) {
            f.m_strValue = ReplaceAll(FormatNumber(m_longValues[i], 0, 2, 2), QStringLiteral(","), QString());
        } else if (i < nL + nD) {
            f.m_strValue = ReplaceAll(FormatNumber(m_doubleValues[i - nL], 0, f.m_nParam1, f.m_nParam2),
                                      QStringLiteral(","), QString());
        } else {
            f.m_strValue = m_textValues[i - nL - nD];
            // Trims the descriptor's copy; the text in m_textValues stays as entered. The
            // emptiness test below therefore sees the trimmed text.
            TrimText(f.m_strValue, 2);
            if (f.m_strValue.isEmpty() && f.m_bAllowEmpty == 0) {
                Show(showMessages, Quoted(f.m_strTitle) + QStringLiteral("不能为空！"));
                return false;
            }
        }
        // The general check by type and the record's own ValidateField both have to accept the
        // value, which numbers reach without commas.
        if (!ValidateTypedText(f.m_strValue, QString(), 0, f.m_strType, f.m_nParam1, f.m_nParam2) ||
            !ValidateField(f)) {
            Show(showMessages, f.m_strTitle + QStringLiteral(" ：") + Quoted(f.m_strValue) + QStringLiteral("不合适！"));
            return false;
        }
    }
    return true;
}

int CVkData::InsertRow(int option, JetDb& db)
{
    // Stores the row and returns how many rows now match this record: 1 is success, 0 means
    // nothing was stored, more means a duplicate. Callers judge the insert by this count and must
    // run it inside a transaction to be able to take a duplicate back.
    Decoded d = Decode();
    // The level is derived from the code at every write, so a value set by the caller in that
    // field is overwritten.
    if (d.schema.nLevelField >= 0)
        m_longValues[d.schema.nLevelField] = CountFields(CodeValue(d), u'-', QChar());
    db.Execute(QStringLiteral("Insert Into ") + d.table + u'(' + BuildSelectList(d.names) +
                   QStringLiteral(") Values (") + BuildValueList() + u')',
               option);
    return Find(db, VK_FIND_SELF, true);
}

bool CVkData::Insert(JetDb& db, bool showMessages)
{
    if (!Validate(showMessages))
        return false;
    Decoded d = Decode();
    // The refusal is kept in a variable and shown after the inner block, so the message box does
    // not wait for the operator while the transaction is open.
    QString refusal;
    {
        JetTransaction transaction(db);
        const int stored = InsertRow(dbDenyWrite, db);
        if (stored != 1) {
            refusal = stored > 1 ? QStringLiteral("产生重码，不能插入！")
                                 : QStringLiteral("插入失败，可能是某些字段不合要求！");
        } else {
            const QString parentCode = TextBeforeLastChar(CodeValue(d), u'-');
            if (d.schema.nCodeField >= 0 && !parentCode.isEmpty()) {
                // The first child of a leaf takes over what referred to the leaf.
                std::unique_ptr<CVkData> parent = Duplicate();
                // The new row is already stored, so a count of exactly 1 child means it is the
                // parent's first. Inserting 01-02 below 01 moves the references of 01 to 01-02; a
                // later 01-03 finds 2 children and moves nothing.
                parent->SetCodeValue(d, parentCode);
                if (parent->Find(db, VK_FIND_CHILDREN, true) == 1) {
                    // Starts again from this record and the parent's code, so the lookup of the
                    // parent row does not depend on what the search for children left in the
                    // object.
                    parent->Copy(*this);
                    parent->SetCodeValue(d, parentCode);
                    parent->Find(db, VK_FIND_SELF, true);
                    RecodeReferences(db, *parent);
                }
            }
            transaction.commit();
        }
    }
    if (!refusal.isEmpty()) {
        Show(showMessages, refusal);
        return false;
    }
    return true;
}

void CVkData::UpdateRows(JetDb& db, const CVkData& old, int mode)
{
    // Writes this record's values over the rows selected by old; mode says whether that is the old
    // row or its subtree. The condition is built from old because the rows still carry the old
    // code at this point.
    Decoded d = Decode();
    std::unique_ptr<CVkData> oldCopy = old.Duplicate();
    if (d.schema.nLevelField >= 0)
        m_longValues[d.schema.nLevelField] = CountFields(CodeValue(d), u'-', QChar());
    // An engine error is thrown here, which leaves the caller's transaction uncommitted. Insert
    // and delete pass other options, and InsertRow relies on counting rows instead.
    db.Execute(QStringLiteral("Update ") + d.table + u' ' +
                   BuildSetList(*oldCopy, d.schema, d.separator, d.names, d.keyFlags) + u' ' +
                   oldCopy->BuildWhere(d.schema, d.separator, d.names, d.keyFlags, mode),
               dbFailOnError);
}

void CVkData::DeleteRows(int option, int mode, JetDb& db)
{
    Decoded d = Decode();
    db.Execute(QStringLiteral("Delete From ") + d.table + u' ' +
                   BuildWhere(d.schema, d.separator, d.names, d.keyFlags, mode),
               option);
}

int CVkData::IsReferenced(JetDb& db)
{
    // Each query text is what follows From, that is a table with its condition. The first one with
    // a match settles the answer, and a record type that supplies no queries counts as
    // unreferenced.
    QStringList queries;
    GetReferenceQueries(queries);
    for (const QString& query : std::as_const(queries))
        if (ExecScalarLong(db, QStringLiteral("Select Count(*) From ") + query) > 0)
            return 1;
    return 0;
}

int CVkData::CheckDelete(JetDb& db, QString& message)
{
    // Returns 1 when nothing refers to the record and it can be deleted with its subtree, 2 when
    // it is referenced but its parent can take the references over, and 0 when the deletion is
    // refused, with the reason in message.
    if (!IsReferenced(db))
        return 1;
    Decoded d = Decode();
    const QString code = CodeValue(d);
    message = Quoted(code) + QStringLiteral("已被引用，不能删除！");
    if (d.schema.nCodeField < 0)
        return 0;
    const QString parentCode = TextBeforeLastChar(code, u'-');
    std::unique_ptr<CVkData> parent = Duplicate();
    parent->SetCodeValue(d, parentCode);
    // Counts the children of the parent, this record included. If 01-02 is the sole child of 01
    // the count is 1 and the result 2; with 01-03 beside it the count is 2 and the deletion is
    // refused. A count of 0 means the record itself has gone.
    const int siblings = parent->Find(db, VK_FIND_CHILDREN, true);
    if (siblings <= 0) {
        message = Quoted(code) + QStringLiteral("已不存在！");
        return 0;
    }
    if (siblings > 1)
        return 0;
    if (!parentCode.isEmpty())
        return 2;
    // The only top-level record has no parent to take its references; deleting it alone
    // would leave its descendants without a parent, so it is refused like any other.
    return 0;
}

bool CVkData::Delete(JetDb& db, bool showMessages)
{
    QString message;
    const int kind = CheckDelete(db, message);
    if (kind == 0) {
        Show(showMessages, message);
        return false;
    }
    Decoded d = Decode();
    if (kind == 1) {
        JetTransaction transaction(db);
        // An empty code has no subtree: selecting "it and everything below it" would be the
        // whole table.
        DeleteRows(dbDenyWrite, CodeValue(d).isEmpty() ? VK_FIND_SELF : VK_FIND_SUBTREE, db);
        transaction.commit();
        return true;
    }
    if (d.schema.nCodeField < 0)
        return false;
    // The record's own code is about to change to the parent's, so the old values are kept for
    // selecting the rows and for restoring the record after an error.
    std::unique_ptr<CVkData> old = Duplicate();
    const QString code = CodeValue(d);
    try {
        JetTransaction transaction(db);
        // The row has to go before the recode. Left in place, it would be given the parent's code
        // along with its subtree and duplicate the parent.
        old->DeleteRows(dbDenyWrite, VK_FIND_SELF, db);
        // The descendants move up one level: deleting 01-02 turns 01-02-05 into 01-05. No sibling
        // can be in the way, since CheckDelete gives 2 for a sole child.
        SetCodeValue(d, TextBeforeLastChar(code, u'-'));
        UpdateRows(db, *old, VK_FIND_SUBTREE);
        RecodeReferences(db, *old);
        transaction.commit();
    } catch (...) {
        // The database changes are dropped with the transaction, but the code set above is in
        // memory and has to be put back by hand before the error goes on.
        Copy(*old);
        throw;
    }
    return true;
}

bool CVkData::Modify(JetDb& db, const CVkData& old, bool showMessages)
{
    if (!Validate(showMessages))
        return false;
    Decoded d = Decode();
    const CVkFieldDescArray fields = EditFields(d);
    std::unique_ptr<CVkData> oldCopy = old.Duplicate();
    const QString oldCode = oldCopy->CodeValue(d);
    const QString newCode = CodeValue(d);

    // The source row may have been deleted since old was read, so it is looked up again before
    // anything is changed.
    if (oldCopy->Find(db, VK_FIND_SELF, true) == 0) {
        Show(showMessages, QStringLiteral("源对象") + Quoted(oldCode) + QStringLiteral("已不存在，不能修改！"));
        return false;
    }
    if (d.schema.nCodeField >= 0) {
        const int limit = fields[d.CodeIndex()].m_nParam2;
        // The longest code in the subtree must still fit after the prefix changes. With a limit of
        // 20, a longest code of 14 and a change from 5 to 12 characters, 14 + 12 - 5 = 21 is
        // refused. Without an old code the new code's length alone counts, and a limit of 0
        // switches the test off.
        const int longest = oldCode.isEmpty() ? int(oldCode.size()) : oldCopy->GetMaxCodeLength(db);
        if (limit > 0 && longest + newCode.size() - oldCode.size() > limit) {
            Show(showMessages, QStringLiteral("源对象") + Quoted(oldCode) + QStringLiteral("修改成") + Quoted(newCode) +
                                   QStringLiteral("后代码超长，不能修改！"));
            return false;
        }
        // A code cannot move below itself: the recode of the subtree would take the new row
        // along with it.
        if (!oldCode.isEmpty() && newCode.startsWith(oldCode + d.separator, Qt::CaseInsensitive) &&
            OtherKeysEqual(d, *oldCopy)) {
            // With a dash as separator, changing 01 to 01-05 ends here, while 01 to 011 passes
            // because the separator is part of the comparison.
            Show(showMessages, QStringLiteral("目标代码") + Quoted(newCode) + QStringLiteral("在源对象") + Quoted(oldCode) +
                                   QStringLiteral("之下，不能修改！"));
            return false;
        }
    }

    QString refusal;
    {
        // The old row stays until the new one is stored, the subtree recoded and the
        // references rewritten: one transaction, so any refusal or error keeps it all.
        JetTransaction transaction(db);
        // Deleting first keeps a change that leaves the code as it was from finding its own old
        // row as a duplicate in the next test.
        oldCopy->DeleteRows(dbDenyWrite, VK_FIND_SELF, db);
        // The search runs on a duplicate, so it cannot disturb the values about to be stored.
        if (Duplicate()->Find(db, VK_FIND_SELF, false) > 0) {
            refusal = QStringLiteral("目标代码") + Quoted(newCode) + QStringLiteral("产生重码，不能修改！");
        } else {
            const int stored = InsertRow(dbDenyWrite, db);
            if (stored == 0) {
                refusal = QStringLiteral("修改失败，可能是某些字段不合要求！");
            } else if (stored > 1) {
                refusal = QStringLiteral("目标代码") + Quoted(newCode) + QStringLiteral("产生重码，不能修改！");
            } else {
                // A record without a code has no subtree and nothing refers to it by code.
                if (!IsEqual(*oldCopy) && !oldCode.isEmpty()) {
                    // The old row is already gone, so this reaches its descendants; the references
                    // follow once the new codes are in place.
                    UpdateRows(db, *oldCopy, VK_FIND_SUBTREE);
                    RecodeReferences(db, *oldCopy);
                }
                transaction.commit();
            }
        }
    }
    if (!refusal.isEmpty()) {
        Show(showMessages, refusal);
        return false;
    }
    return true;
}

bool CVkData::Paste(JetDb& destination, JetDb& sourceDb, const CVkData& source, bool showMessages)
{
    // Copies source and its subtree to the code this record holds on entry. Returns true once the
    // top row is stored, and the record then carries the code that row was given.
    Decoded d = Decode();
    QString target = CodeValue(d);
    std::unique_ptr<CVkData> loader = source.Duplicate();
    CVkDataArray rows;
    loader->LoadList(sourceDb, rows, VK_FIND_SUBTREE);
    if (rows.IsEmpty()) {
        VkMessageBox(QStringLiteral("源对象") + Quoted(source.m_textValues.value(d.schema.nCodeField)) +
                         QStringLiteral("已不存在，不能粘贴！"),
                     MB_OK);
        return false;
    }
    // The list has to begin with the source record itself: its code is the prefix cut from the
    // codes of the other rows.
    const CVkData& top = rows[0];
    const QString sourceCode = top.m_textValues.value(d.schema.nCodeField);

    if (Find(destination, VK_FIND_SELF, true) > 0) {
        // An existing target is accepted only if it is the source itself, meaning the same
        // database name and an equal record.
        if (sourceDb.GetName() != destination.GetName() || !IsEqual(top)) {
            Show(showMessages, QStringLiteral("目标对象") + Quoted(target) + QStringLiteral("已存在，不能覆盖！"));
            return false;
        }
        // Pasted onto itself: a copy under the next free code beside it.
        const QChar separator = d.separator.isEmpty() ? QChar(u'-') : d.separator[0];
        // The record is set to the parent's code first, because GetNextCode works from the code it
        // finds there.
        SetCodeValue(d, TextBeforeLastChar(target, separator));
        target = GetNextCode(destination);
        if (d.schema.nNameField >= 0) {
            QString& name = m_textValues[d.schema.nNameField];
            // The test keeps a copy of a copy from collecting the prefix twice.
            if (!name.startsWith(QStringView(kCopyPrefix)))
                name.prepend(QStringView(kCopyPrefix));
        }
    } else {
        // Takes over the fields whose key flag is 0, so the keys of the destination stay as they
        // are.
        CopyFlaggedValues(top, d.keyFlags, 0);
    }
    SetCodeValue(d, target);
    if (!Insert(destination, showMessages))
        return false;
    for (int r = 1; r < rows.GetSize(); ++r) {
        CopyFlaggedValues(rows[r], d.keyFlags, 0);
        // The part after the source code is kept: with source 01 and target 05, the row 01-02 is
        // stored as 05-02.
        SetCodeValue(d, target + rows[r].m_textValues.value(d.schema.nCodeField).mid(sourceCode.size()));
        Insert(destination, showMessages);
    }
    // The loop leaves the code of the last descendant behind, so the code of the pasted top is set
    // again.
    SetCodeValue(d, target);
    return true;
}

void CVkData::RefreshSelection(JetDb& db, CVkDataArray& selection)
{
    // Reads each selected record afresh and drops those no longer stored. The index moves on only
    // after a hit, since RemoveAt brings the next record to the same position. This object serves
    // as work space and loses its own values.
    for (int i = 0; i < selection.GetSize();) {
        Copy(selection[i]);
        if (Find(db, VK_FIND_SELF, true) > 0) {
            selection[i].Copy(*this);
            ++i;
        } else {
            selection.RemoveAt(i);
        }
    }
}

void CVkData::GetCommonValues(JetDb& db, CVkData& flags, CVkData& common, CVkDataArray& selection)
{
    Decoded d = Decode();
    RefreshSelection(db, selection);
    // Fills flags with 1 for each field in which the whole selection agrees and 0 for the others.
    // common holds the first record's values, so a value there means something only together with
    // its flag. A single record agrees with itself in every field.
    flags.AllocateFields();
    common.AllocateFields();
    flags.ClearValues();
    common.ClearValues();
    if (selection.IsEmpty()) {
        for (QString& t : flags.m_textValues)
            t = QStringLiteral("0");
        return;
    }
    const CVkData& first = selection[0];
    common.Copy(first);
    for (int i = 0; i < d.schema.nLongs; ++i) {
        bool same = true;
        for (int e = 1; e < selection.GetSize() && same; ++e)
            same = selection[e].m_longValues[i] == first.m_longValues[i];
        flags.m_longValues[i] = same ? 1 : 0;
    }
    for (int i = 0; i < d.schema.nDoubles; ++i) {
        bool same = true;
        for (int e = 1; e < selection.GetSize() && same; ++e)
            same = std::fabs(selection[e].m_doubleValues[i] - first.m_doubleValues[i]) <= 1e-6;
        flags.m_doubleValues[i] = same ? 1.0 : 0.0;
    }
    for (int i = 0; i < d.schema.nTexts; ++i) {
        bool same = true;
        for (int e = 1; e < selection.GetSize() && same; ++e)
            same = selection[e].m_textValues[i] == first.m_textValues[i];
        flags.m_textValues[i] = same ? QStringLiteral("1") : QStringLiteral("0");
    }
}

void CVkData::ModifySelection(JetDb& db, const CVkData& flags, const CVkData& values, CVkDataArray& selection)
{
    Decoded d = Decode();
    RefreshSelection(db, selection);
    for (int e = 0; e < selection.GetSize(); ++e) {
        // Each record gets its own copy of the flags, so what AdjustBatchFlags changes for one
        // does not carry over to the next.
        std::unique_ptr<CVkData> ownFlags = flags.Duplicate();
        Copy(selection[e]);
        AdjustBatchFlags(db, *ownFlags, values);
        // Copied a second time so that the edit starts from the stored values, whatever
        // AdjustBatchFlags did to this object.
        Copy(selection[e]);
        for (int i = 0; i < d.schema.nLongs; ++i)
            if (ownFlags->m_longValues.value(i) == 1)
                m_longValues[i] = values.m_longValues[i];
        for (int i = 0; i < d.schema.nDoubles; ++i)
            if (std::fabs(ownFlags->m_doubleValues.value(i) - 1.0) < 0.0001)
                m_doubleValues[i] = values.m_doubleValues[i];
        for (int i = 0; i < d.schema.nTexts; ++i)
            if (ownFlags->m_textValues.value(i) == u"1")
                m_textValues[i] = values.m_textValues[i];
        // The selection entry still has the unedited values and tells Modify which row to replace.
        // Each record is stored in a transaction of its own, so a refusal does not undo those
        // before it.
        std::unique_ptr<CVkData> old = selection[e].Duplicate();
        Modify(db, *old, true);
    }
}
