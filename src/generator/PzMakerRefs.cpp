/*
 * Keeps the rows of a source file and the vouchers made from them pointing at each other, by
 * writing a voucher's period and number into the source rows. CheckBeforeSave opens the source and
 * turns down a document already taken; MarkSourceAfterSave writes the reference, and the renumber
 * and clear methods later find it again through the descriptor that the first character of ly
 * names. Cost kinds are booked a second time, in a slot of the cost-sheet row's CsNa. The checks
 * show a message and return false, while the writers throw, so that the caller's transaction can
 * be abandoned.
 */
#include "generator/PzMaker.h"

#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

namespace {

// Width of one reference in CsNa, written as period, underscore, number. Kind 1 holds characters 0
// to 6, kind 2 holds 7 to 13, kind 4 holds 21 to 27. A reference of another length would shift the
// slots behind it.
constexpr int kSlot = 7;

[[noreturn]] void Refuse(const QString& message)
{
    throw JetError::Refusal(JetErrorClass::Runtime, message);
}

QString OpenFailed()
{
    return QStringLiteral("打开关联数据文件失败！");
}

QString AlreadyGenerated(const QString& item)
{
    return QStringLiteral("单据：“%1”已生成凭证！,").arg(item);
}

QString NoCostSheet(const QString& month)
{
    return QStringLiteral("在存货数据文件中找不到%1月份的成本计算表！").arg(month);
}

// Document numbers stand end to end, six characters each: "000012000013" gives "000012" and
// "000013". A shorter remainder is dropped.
QStringList SplitItems(const QString& list)
{
    QStringList items;
    for (qsizetype i = 0; i + 6 <= list.size(); i += 6)
        items << list.mid(i, 6);
    return items;
}

// For these kinds the list argument is a month number, not a row of document numbers.
bool IsCostKind(int kind)
{
    return kind >= 1 && kind <= 4;
}

// The inventory type code of the rows a kind marks, as stored (one character).
QString TypeOf(int kind)
{
    // Kind 6 shares type "1" with kind 1 but is marked in STT and SCER instead of TT and CER, so
    // one document can carry both marks.
    if (kind == 6)
        return QStringLiteral("1");
    // 7 gives "0" and 8 gives "1".
    if (kind == 7 || kind == 8)
        return QString::number(kind - 7);
    return QString::number(kind);
}

// The cost-sheet row's CsNa as stored is compared through this expression, so that a row
// changed by somebody else since it was read is not overwritten.
const QString kCsNaAsRead = QStringLiteral("iif(CsNa Is Null,'',RTrim(CsNa))");

// Writes only if CsNa still equals the text read; no row changed means it differs by now, and the
// throw stops the save.
void UpdateCostSheetRow(JetDb& source, int month, const QString& read, const QString& written)
{
    const long changed = source.Execute(QStringLiteral("Update SysCsTab Set CsNa=? Where Cs=6 And CsN=? And ") + kCsNaAsRead +
                                            QStringLiteral("=?"),
                                        {written, std::int64_t(month), read}, dbFailOnError);
    if (changed < 1)
        Refuse(QStringLiteral("成本计算表已被修改，请重试！"));
}

// CsNa with slot p replaced by ref; missing trailing slots count as blank.
QString WithSlot(const QString& csna, int p, const QString& ref)
{
    // With an empty CsNa and p = 7 the text is padded to 14 blanks, and the result is seven blanks
    // followed by ref. A longer text is not cut, so later slots survive.
    const QString padded = csna.leftJustified(p + kSlot, u' ');
    return padded.left(p) + ref + padded.mid(p + kSlot);
}

} // namespace

// '0' stands for a kind out of range or without a descriptor.
char CPzMaker::KindChar(int kind) const
{
    if (kind < 0 || kind >= m_kinds.size())
        return '0';
    const int d = m_kinds[kind].descriptor;
    return d >= 0 && d < m_refDescs.size() ? m_refDescs[d].kind : '0';
}

// Only the first character of ly counts. The result points into m_refDescs and holds only while
// that list is unchanged.
const CPzMakerRefDesc* CPzMaker::FindRefDesc(const QString& ly) const
{
    if (ly.isEmpty())
        return nullptr;
    for (const CPzMakerRefDesc& desc : m_refDescs)
        if (QChar::fromLatin1(desc.kind) == ly.front())
            return &desc;
    return nullptr;
}

// An open source is taken as it is and sourceIndex is not compared with it, so the caller must
// pass the right file or a closed object.
void CPzMaker::RequireSource(int sourceIndex, JetDb& source)
{
    if (source.IsOpen())
        return;
    // Inside a transaction the file can no longer join it: this refuses.
    if (!OpenSourceFile(sourceIndex, &source, m_pDatabase))
        Refuse(SourceOpenMessage(OpenFailed()));
}

void CPzMaker::AttachSourceOf(const QString& ly, JetDb& source)
{
    if (const CPzMakerRefDesc* desc = FindRefDesc(ly))
        RequireSource(desc->source, source);
}

// Fills ly only once the source is open. A false result can leave the source open; closing it is
// up to the caller.
bool CPzMaker::CheckBeforeSave(int kind, const QString& list, QString& ly, JetDb& source)
{
    if (kind < 0 || kind >= m_kinds.size()) {
        VkMessageBox(OpenFailed(), MB_ICONERROR);
        return false;
    }
    if (!OpenSourceFile(m_kinds[kind].source, &source, m_pDatabase)) {
        VkMessageBox(SourceOpenMessage(OpenFailed()), MB_ICONERROR);
        return false;
    }
    ly = QString(QChar::fromLatin1(KindChar(kind)));
    return CheckNotGenerated(kind, list, source);
}

bool CPzMaker::CheckNotGenerated(int kind, const QString& list, JetDb& source)
{
    if (IsCostKind(kind)) {
        JetRecordset rs = source.OpenRecordset(QStringLiteral("Select CsNa From SysCsTab Where Cs=6 And CsN=?"),
                                               {std::int64_t(list.toInt())});
        if (rs.isEOF()) {
            VkMessageBox(NoCostSheet(list), MB_ICONERROR);
            return false;
        }
        // Kind 3 looks at characters 14 to 20. A CsNa too short to reach the slot yields an empty
        // text and so counts as free.
        if (rs.getText(0).mid((kind - 1) * kSlot, kSlot).trimmed().isEmpty())
            return true;
        VkMessageBox(QStringLiteral("%1月份的此类凭证已生成！").arg(list), MB_ICONERROR);
        return false;
    }
    QString sql;
    if (kind == 6)
        sql = QStringLiteral("Select Count(*) From GdDir Where Yw=? And GNO=? And (SCER='' Or SCER Is Null)");
    else if (kind == 7 || kind == 8)
        sql = QStringLiteral("Select Count(*) From MoneySheetDir Where Yw=? And JNO=? And (CER='' Or CER Is Null)");
    else
        sql = QStringLiteral("Select Count(*) From GdDir Where Yw=? And GNO=? And (CER='' Or CER Is Null)");
    // A document that does not exist also counts zero and gets the same message as one already
    // taken.
    for (const QString& item : SplitItems(list)) {
        JetRecordset rs = source.OpenRecordset(sql, {TypeOf(kind), item});
        if (rs.isEOF() || rs.getLong(0) < 1) {
            VkMessageBox(AlreadyGenerated(item), MB_ICONERROR);
            return false;
        }
    }
    return true;
}

// Repeats the range check because it indexes m_kinds itself, and throws instead of asking, since
// the voucher is already being saved.
void CPzMaker::MarkSourceAfterSave(int kind, const QString& list, const QString& tt, const QString& cer, JetDb& source)
{
    if (kind < 0 || kind >= m_kinds.size())
        Refuse(OpenFailed());
    RequireSource(m_kinds[kind].source, source);
    WriteSourceRefs(kind, list, tt, cer, source);
}

void CPzMaker::WriteSourceRefs(int kind, const QString& list, const QString& tt, const QString& cer, JetDb& source)
{
    const QString type = TypeOf(kind);
    if (!IsCostKind(kind)) {
        // Each header is marked only while it has no voucher, so a source generated by
        // somebody else since the check refuses the save instead of being taken twice.
        QString header, lines;
        if (kind == 6) {
            header = QStringLiteral("Update GdDir Set STT=?,SCER=? Where Yw=? And GNO=? And (SCER='' Or SCER Is Null)");
        } else if (kind == 7 || kind == 8) {
            header = QStringLiteral("Update MoneySheetDir Set TT=?,CER=? Where Yw=? And JNO=? And (CER='' Or CER Is Null)");
            // The lines need no test for an earlier voucher: they are reached only after their
            // header's update succeeded.
            lines = QStringLiteral("Update MoneySheet Set TT=?,CER=? Where Yw=? And JNO=?");
        } else {
            header = QStringLiteral("Update GdDir Set TT=?,CER=? Where Yw=? And GNO=? And (CER='' Or CER Is Null)");
            lines = QStringLiteral("Update P3 Set TT=?,CER=? Where Yw=? And GNO=?");
        }
        for (const QString& item : SplitItems(list)) {
            const JetValues values{tt, cer, type, item};
            if (source.Execute(header, values, dbFailOnError) < 1)
                Refuse(AlreadyGenerated(item));
            // Kind 6 leaves lines empty, so only its header is marked.
            if (!lines.isEmpty())
                source.Execute(lines, values, dbFailOnError);
        }
        return;
    }
    // Every document of the type and month, with its lines, carries the cost voucher.
    const JetValues values{tt, cer, type, list};
    // These two updates do not look for an earlier voucher; the slot test further down does. A
    // refusal there relies on the caller's transaction to take them back.
    source.Execute(QStringLiteral("Update GdDir Set TT=?,CER=? Where Yw=? And PTT=?"), values, dbFailOnError);
    source.Execute(QStringLiteral("Update P3 Set TT=?,CER=? Where Yw=? And PTT=?"), values, dbFailOnError);
    const int month = list.toInt();
    JetRecordset rs =
        source.OpenRecordset(QStringLiteral("Select CsNa From SysCsTab Where Cs=6 And CsN=?"), {std::int64_t(month)});
    if (rs.isEOF())
        Refuse(NoCostSheet(list));
    const QString csna = rs.getText(0);
    const int p = (kind - 1) * kSlot;
    if (!csna.mid(p, kSlot).trimmed().isEmpty())
        Refuse(QStringLiteral("%1月份的此类凭证已生成！").arg(list));
    UpdateCostSheetRow(source, month, csna, WithSlot(csna, p, tt + u'_' + cer));
}

// An ly without a descriptor has nothing to renumber. Table rows that do not match are no error,
// but a cost reference missing from its slot is refused.
void CPzMaker::RenumberSourceRefs(const QString& ly, const QString& oldTT, const QString& oldCer, const QString& newTT,
                                  const QString& newCer, JetDb& source)
{
    const CPzMakerRefDesc* desc = FindRefDesc(ly);
    if (!desc)
        return;
    RequireSource(desc->source, source);
    // The descriptor's three lists run in parallel: entry i names a table and its period and
    // number fields. The old pair is matched and the new one written in the same two fields.
    for (qsizetype i = 0; i < desc->tables.size(); ++i)
        source.Execute(QStringLiteral("Update %1 Set %2=?,%3=? Where %2=? And %3=?")
                           .arg(desc->tables[i], desc->periodFields[i], desc->numberFields[i]),
                       {newTT, newCer, oldTT, oldCer}, dbFailOnError);
    RenumberCostSheetRef(desc->kind, oldTT, oldCer, newTT, newCer, source);
}

// Writes empty texts, which the checks accept like Null, so the documents can be generated again.
void CPzMaker::ClearSourceRefs(const QString& ly, const QString& tt, const QString& cer, JetDb& source)
{
    const CPzMakerRefDesc* desc = FindRefDesc(ly);
    if (!desc)
        return;
    RequireSource(desc->source, source);
    for (qsizetype i = 0; i < desc->tables.size(); ++i)
        source.Execute(QStringLiteral("Update %1 Set %2='',%3='' Where %2=? And %3=?")
                           .arg(desc->tables[i], desc->periodFields[i], desc->numberFields[i]),
                       {tt, cer}, dbFailOnError);
    ClearCostSheetRef(desc->kind, tt, cer, source);
}

void CPzMaker::RenumberCostSheetRef(char kind, const QString& oldTT, const QString& oldCer, const QString& newTT,
                                    const QString& newCer, JetDb& source)
{
    MoveCostSheetSlot(kind, oldTT + u'_' + oldCer, newTT + u'_' + newCer, source);
}

void CPzMaker::ClearCostSheetRef(char kind, const QString& tt, const QString& cer, JetDb& source)
{
    // Seven blanks rather than nothing, so that the slots behind keep their places; the checks
    // trim them and see a free slot.
    MoveCostSheetSlot(kind, tt + u'_' + cer, QString(kSlot, u' '), source);
}

// Finds the month by the reference itself, since the caller knows only the voucher. Characters '2'
// to '5' mean slots 0 to 3, so '4' starts at 14. Marking counts from the kind instead, so kinds 1
// to 4 must have the descriptor characters '2' to '5' in that order.
void CPzMaker::MoveCostSheetSlot(char c, const QString& from, const QString& to, JetDb& source)
{
    if (c < '2' || c > '5')
        return;
    const int p = kSlot * (c - '2');
    for (JetRecordset rs = source.OpenRecordset(QStringLiteral("Select CsN,CsNa From SysCsTab Where Cs=6 Order By CsN"));
         !rs.isEOF(); rs.moveNext()) {
        const QString csna = rs.getText(1);
        if (csna.mid(p, kSlot) != from)
            continue;
        UpdateCostSheetRow(source, rs.getLong(0), csna, WithSlot(csna, p, to));
        // The first match ends the search; later months are not looked at.
        return;
    }
    Refuse(QStringLiteral("在存货数据文件中找不到成本凭证记录！"));
}
