/*
 * Writes a ledger year's subjects and currencies to tab-separated text files with a format
 * description, and reads such files back into a database. The description names each section's
 * file and columns, and the import finds its columns through it instead of by fixed places.
 * Subject codes change form on the way: levels joined by "-" in the database, digits of fixed
 * widths in the files. Currencies are imported first because the subjects refer to them through
 * the map of codes that step fills. Voucher and balance files are left to a registered object,
 * which may be absent, and the last methods tell the user what an import counts, changes or leaves
 * behind.
 */
#include "ledger/ZwInterface.h"

#include "app/StandardInterface.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "ledger/ZwDataType.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwWbt.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The pointer is borrowed: nothing here deletes it, so the object must outlive its registration.
// It is null until set, and the methods below test for that.
CZwInterfaceFiles* g_voucherFiles = nullptr;

// The width of a subject code (SUBT.KNO), in characters.
constexpr int kSubjectCodeWidth = 25;

// The text of a number written with leading zeros to a width ("%0*d").
QString ZeroPadded(int value, int width)
{
    // The width is a minimum: 7 at width 4 gives "0007", while 123 at width 2 stays "123".
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

// Both imports use this test to tell a numbered currency code from a named one. They must agree,
// or a subject would look for its currency under another number than the one it was stored with.
bool StartsWithNumber(const QString& text)
{
    return !text.isEmpty() && text.front().isDigit();
}

} // namespace

void SetVoucherInterfaceFiles(CZwInterfaceFiles* files)
{
    g_voucherFiles = files;
}

CZwInterfaceFiles* GetVoucherInterfaceFiles()
{
    return g_voucherFiles;
}

// Finds the widest segment at each level over all subjects. The codes "1001", "1001-2" and
// "1002-15-3" give the widths 4, 2 and 1. A table without subjects gives no widths and the result
// 0.
int GetSubjectLevelWidths(QList<int>& widths, JetDb& db)
{
    widths.clear();
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Rtrim(KNO) From SUBT")); !rs.isEOF();
         rs.moveNext()) {
        const QStringList segments = rs.getText(0).split(u'-');
        for (int j = 0; j < segments.size(); ++j) {
            if (j >= widths.size())
                widths.append(0);
            widths[j] = std::max(widths[j], int(segments[j].size()));
        }
    }
    return int(widths.size());
}

// The widths are added to the caller's list only when the whole structure has been read, so a bad
// part leaves the list as it was. The result 0 stands for a missing structure as well as for one
// with a width outside 1 to 10.
int ReadInterfaceCodeStructure(const QString& description, QList<int>& widths)
{
    const QString section = GetIniSection(description, QStringLiteral("科目"));
    const QString structure = GetIniValue(section, QStringLiteral("科目结构"), 0);
    if (structure.isEmpty())
        return 0;
    QList<int> read;
    for (const QString& part : structure.split(u',')) {
        const int width = StrToInt(TrimInterfaceField(part));
        if (width < 1 || width > 10)
            return 0;
        read.append(width);
    }
    widths.append(read);
    return int(read.size());
}

// Cuts the digits by the widths and drops leading zeros: with widths 4 and 2, "100201" becomes
// "1002-1" and "1002" stays "1002". An empty result means the code was refused.
QString InterfaceCodeToSubjectCode(const QString& code, const QList<int>& widths)
{
    // Letters would read as segment 0 and make another subject's code.
    if (!IsAllDigits(code))
        return QString();
    QStringList segments;
    QString rest = code;
    for (int j = 0; j < widths.size() && !rest.isEmpty(); ++j) {
        // The last piece may be shorter than its width, so "10021" would give "1002-1" as well.
        // ImportSubjectsText rules that out beforehand by comparing the code's length with the
        // full levels.
        segments << QString::number(StrToInt(rest.left(widths[j])));
        rest = rest.mid(widths[j]);
    }
    // Digits the structure has no level for would make another subject's code.
    if (!rest.isEmpty())
        return QString();
    return segments.join(u'-');
}

// The way back of InterfaceCodeToSubjectCode: with widths 4 and 2, "1002-1" becomes "100201". The
// widths must cover all levels and digits of the code; those of GetSubjectLevelWidths for the same
// database do.
QString SubjectCodeToInterfaceCode(const QString& code, const QList<int>& widths)
{
    const QStringList segments = code.split(u'-');
    QString out;
    for (int j = 0; j < segments.size() && j < widths.size(); ++j)
        out += ZeroPadded(StrToInt(segments[j]), widths[j]);
    return out;
}

QString InterfaceDataFile(const QString& section, const QString& folder, QString* refusal)
{
    const QString name = GetIniValue(section, QStringLiteral("文件名"), 0);
    const QString path = StandardDataFilePath(folder, name);
    // A missing section is no error of the file name, so the refusal is left untouched then.
    if (path.isEmpty() && refusal && !section.isEmpty())
        *refusal = StandardDataFileRefusal(name);
    return path;
}

int InterfaceFieldCount(const QString& section)
{
    return StandardSectionCount(section, QStringLiteral("字段数"));
}

// Maps the wanted field names to their columns. An entry "name,3,2" puts that name in column 3;
// its third value, the kind, is not read here. If a name is entered twice, the later entry counts.
QMap<QString, int> InterfaceFieldColumns(const QString& section, int count, const QStringList& wanted)
{
    QMap<QString, int> columns;
    for (int i = 0; i < count; ++i) {
        const QString entry = GetIniValue(section, QStringLiteral("字段"), i);
        const QString name = TrimInterfaceField(GetField(entry, 0, u',', QChar()));
        const int position = StrToInt(TrimInterfaceField(GetField(entry, 1, u',', QChar())).left(3));
        // A position outside the field count is left out, so a column in the map exists in a line
        // that has the right number of fields.
        if (wanted.contains(name) && position >= 0 && position < count)
            columns[name] = position;
    }
    return columns;
}

// Turns the reader's reason into a yes or no. The refusal is written on success too, as an empty
// text, so an earlier message in the same variable does not survive.
bool ReadInterfaceLines(const QString& path, QStringList& lines, QList<int>* numbers, QString* refusal)
{
    const QString why = ReadStandardDataFile(path, lines, numbers);
    if (refusal)
        *refusal = why;
    return why.isEmpty();
}

QString TrimInterfaceField(const QString& text)
{
    return TrimCharSet(text, u" \t\r\n");
}

// The order is that of the columns: the description numbers the fields by it, and
// ExportSubjectsText writes its seven values in the same order. Moving a name here means moving
// the value there. The import also checks the description's field list against these names.
QStringList LedgerSubjectFieldNames()
{
    return {QStringLiteral("科目代码"), QStringLiteral("科目级次"), QStringLiteral("科目名称"), QStringLiteral("科目类别"),
            QStringLiteral("科目方向"), QStringLiteral("科目单位"), QStringLiteral("币别")};
}

// ExportCurrenciesText writes its three values in this order: code, name and the mark of the base
// currency.
QStringList LedgerCurrencyFieldNames()
{
    return {QStringLiteral("货币代码"), QStringLiteral("货币名称"), QStringLiteral("是否本位币")};
}

QStringList LedgerVoucherFieldNames()
{
    return {QStringLiteral("期间"),     QStringLiteral("凭证日期"), QStringLiteral("凭证字"),   QStringLiteral("凭证号"),
            QStringLiteral("摘要"),     QStringLiteral("科目代码"), QStringLiteral("货币代码"), QStringLiteral("汇率"),
            QStringLiteral("原币金额"), QStringLiteral("借方金额"), QStringLiteral("贷方金额"), QStringLiteral("数量"),
            QStringLiteral("单价"),     QStringLiteral("制单人"),   QStringLiteral("审核人"),   QStringLiteral("过帐人"),
            QStringLiteral("附单据数"), QStringLiteral("是否已过账")};
}

// After the four keys come three groups of six: the period's movements, the closing balances and
// the opening balances. Within a group debit comes before credit, each as original currency, base
// currency and quantity.
QStringList LedgerBalanceFieldNames()
{
    return {QStringLiteral("会计年度"),           QStringLiteral("会计期间"),
            QStringLiteral("科目代码"),           QStringLiteral("货币代码"),
            QStringLiteral("原币本期借方发生额"), QStringLiteral("本位币本期借方发生额"),
            QStringLiteral("本期借方数量"),       QStringLiteral("原币本期贷方发生额"),
            QStringLiteral("本位币本期贷方发生额"), QStringLiteral("本期贷方数量"),
            QStringLiteral("原币期末借方余额"),   QStringLiteral("本位币期末借方余额"),
            QStringLiteral("期末借方数量"),       QStringLiteral("原币期末贷方余额"),
            QStringLiteral("本位币期末贷方余额"), QStringLiteral("期末贷方数量"),
            QStringLiteral("原币期初借方余额"),   QStringLiteral("本位币期初借方余额"),
            QStringLiteral("期初借方数量"),       QStringLiteral("原币期初贷方余额"),
            QStringLiteral("本位币期初贷方余额"), QStringLiteral("期初贷方数量")};
}

// Writes the description that goes with the exported files, one section for each file. The level
// widths are measured from the same database as in ExportSubjectsText, so the structure written
// here is the one the exported codes are padded to. With widths 4 and 2 the structure line carries
// "4,2" and the level count is 2.
QString GetLedgerInterfaceSections(JetDb& db)
{
    QList<int> widths;
    const int levels = GetSubjectLevelWidths(widths, db);
    QStringList structure;
    for (int width : std::as_const(widths))
        structure << QString::number(width);
    QString text;
    text += QStringLiteral("[科目]\n文件名=会计科目.txt\n");
    text += QStringLiteral("科目级数=%1\n").arg(levels);
    text += QStringLiteral("科目结构=") + structure.join(u',') + u'\n';
    // Every field of kind 2 (text) but the subject's level, which is a number.
    const auto fields = [&text](const QStringList& names) {
        // The field count is more than information: the imports skip a line whose number of fields
        // differs from it.
        text += QStringLiteral("字段数=%1\n").arg(names.size());
        for (int i = 0; i < names.size(); ++i)
            text += QStringLiteral("字段=%1,%2,%3\n").arg(names[i], QString::number(i), names[i] == u"科目级次" ? QStringLiteral("1") : QStringLiteral("2"));
    };
    fields(LedgerSubjectFieldNames());
    text += QStringLiteral("[货币]\n文件名=货币.txt\n");
    fields(LedgerCurrencyFieldNames());
    text += QStringLiteral("[凭证]\n文件名=凭证.txt\n");
    fields(LedgerVoucherFieldNames());
    text += QStringLiteral("[余额]\n文件名=余额.txt\n");
    fields(LedgerBalanceFieldNames());
    return text;
}

bool ExportSubjectsText(JetDb& db, const QString& folder)
{
    QList<int> widths;
    GetSubjectLevelWidths(widths, db);
    CZwSubt reader(1);
    CVkDataArray subjects;
    // Sorting by code puts a subject ahead of those below it, as "1002" comes before "1002-1". The
    // import needs this, since it refuses a subject whose parent is not there yet.
    reader.LoadList(db, subjects, VK_FIND_SUBTREE, QString(), QStringLiteral("Order By KNO"));
    QStringList lines;
    for (int i = 0; i < subjects.GetSize(); ++i) {
        const auto& subject = static_cast<const CZwSubt&>(subjects.GetAt(i));
        // FZ tells how FZN is to be read: with "1" it is a unit and goes to the sixth column, with
        // "2" a currency number for the seventh. Otherwise both columns stay empty.
        const QString kind = subject.Text(CZwSubt::FZ);
        const QString other = subject.Text(CZwSubt::FZN);
        // Names read back equal, a tab or a line break included.
        lines << QStringLiteral("%1\t%2\t%3\t资产\t借\t%4\t%5")
                     .arg(SubjectCodeToInterfaceCode(subject.Code(), widths), QString::number(subject.Long(CZwSubt::CLAS)),
                          EscapeStandardText(subject.Name()), kind == u"1" ? EscapeStandardText(other) : QString(),
                          kind == u"2" ? other : QString());
    }
    return WriteStandardDataFile(QDir(folder).filePath(QStringLiteral("会计科目.txt")), lines);
}

bool ExportCurrenciesText(JetDb& db, const QString& folder)
{
    CZwWbtArray currencies;
    LoadCurrencyList(currencies, db);
    QStringList lines;
    // The closing "0" marks the currency as not the base one; the import passes over lines with
    // another number there.
    for (const CZwWbt& currency : std::as_const(currencies))
        lines << currency.WNO + u'\t' + EscapeStandardText(currency.NA) + QStringLiteral("\t0");
    return WriteStandardDataFile(QDir(folder).filePath(QStringLiteral("货币.txt")), lines);
}

// Reads the currency file into WBT and notes in the map under which four-digit code each currency
// of the file was stored. Having no section, or a section without fields, counts as nothing to
// import and succeeds; a section whose file cannot be used fails with the reason in the error.
bool ImportCurrenciesText(const QString& description, const QString& folder, JetDb& db, ZwCurrencyCodes& codes,
                          QString& error)
{
    const QString section = GetIniSection(description, QStringLiteral("货币"));
    if (section.isEmpty())
        return true;
    const QString path = InterfaceDataFile(section, folder, &error);
    const int count = InterfaceFieldCount(section);
    if (path.isEmpty())
        return false;
    if (count <= 0)
        return true;
    const QString codeName = QStringLiteral("货币代码"), nameName = QStringLiteral("货币名称"),
                  baseName = QStringLiteral("是否本位币");
    // The code is the one field that must be described. The name and the base mark are optional,
    // which is why their columns are looked up before use below.
    error = StandardFieldListRefusal(description, QStringLiteral("货币"), LedgerCurrencyFieldNames(), {codeName});
    if (!error.isEmpty())
        return false;
    const QMap<QString, int> columns = InterfaceFieldColumns(section, count, {codeName, nameName, baseName});
    QStringList lines;
    if (!ReadInterfaceLines(path, lines, nullptr, &error))
        return false;
    struct Read {
        QString code;
        QString name;
    };
    QList<Read> numeric, named;
    for (const QString& line : std::as_const(lines)) {
        // The columns are positions in a complete line, so a line with more or fewer fields cannot
        // be read by them and is skipped.
        if (CountFields(line, u'\t', QChar()) != count)
            continue;
        // The base currency is no foreign currency.
        if (columns.contains(baseName)
            && StrToInt(TrimInterfaceField(GetField(line, columns[baseName], u'\t', QChar()))) != 0)
            continue;
        const QString code = TrimInterfaceField(GetField(line, columns[codeName], u'\t', QChar())).left(4);
        const QString name =
            columns.contains(nameName)
                ? CutToGb18030Width(UnescapeStandardName(GetField(line, columns[nameName], u'\t', QChar())), 10)
                : QString();
        (StartsWithNumber(code) ? numeric : named).append({code, name});
    }
    // Numbered codes first, so a code that is no number cannot take a number the file
    // gives another currency.
    for (const Read& read : std::as_const(numeric)) {
        // The number is kept and padded: "1" is stored as "0001" and "840" as "0840". The map is
        // keyed by the code as the file wrote it.
        const QString stored = ZeroPadded(ScanDecimalInt(read.code), 4);
        codes.insert(read.code, stored);
        CZwWbt(stored, read.name, QString()).Insert(db);
    }
    for (const Read& read : std::as_const(named)) {
        // A named code that comes up again keeps the number it got first.
        if (codes.contains(read.code))
            continue;
        // The next free number is asked for anew in each round, after the previous currency was
        // inserted, so that two named codes do not get the same one.
        const QString stored = ZeroPadded(GetNextCurrencyNumber(db), 4);
        codes.insert(read.code, stored);
        CZwWbt(stored, read.name, QString()).Insert(db);
    }
    return true;
}

// Adds the file's subjects that SUBT does not have yet. The description is checked in full before
// the first row is written, since wrong widths would give wrong codes. After that the lines go in
// one by one, and a refused line ends the import; the rows inserted before it are not taken back
// in this function.
bool ImportSubjectsText(const QString& description, const QString& folder, JetDb& db, const ZwCurrencyCodes& codes,
                        QString& error)
{
    const QString section = GetIniSection(description, QStringLiteral("科目"));
    if (section.isEmpty())
        return true;
    const QString path = InterfaceDataFile(section, folder, &error);
    const int count = InterfaceFieldCount(section);
    if (path.isEmpty())
        return false;
    if (count <= 0)
        return true;
    QList<int> widths;
    // A year without subjects exports no structure over an empty file: nothing to read.
    if (ReadInterfaceCodeStructure(description, widths) == 0 && QFileInfo(path).size() == 0)
        return true;
    // The list is empty here if the structure was missing or bad while the file does hold data;
    // without widths the codes cannot be cut into levels.
    if (widths.isEmpty()) {
        error = QStringLiteral("格式文件中的科目结构有误：\n科目结构=") +
                GetIniValue(section, QStringLiteral("科目结构"), 0);
        return false;
    }
    // A code of SUBT holds 25 characters: at most 13 levels of one digit each, joined by "-".
    // The count of levels the description claims must be one its codes can have, and the
    // structure's: either one wrong means the description is not what wrote the codes.
    if (const QString levels = GetIniValue(section, QStringLiteral("科目级数"), 0); !levels.isEmpty()) {
        // (25 + 1) / 2 = 13, since 13 digits and the 12 separators between them fill the 25
        // characters.
        constexpr int kMaxLevels = (kSubjectCodeWidth + 1) / 2;
        const QString place = StandardDescriptionPlace(description, QStringLiteral("科目"), QStringLiteral("科目级数"), 0);
        // The length is tested before the number is read, so no more than two digits are
        // converted.
        if (!IsAllDigits(levels) || levels.size() > 2 || StrToInt(levels) < 1 || StrToInt(levels) > kMaxLevels) {
            error = place + QStringLiteral("[科目]段科目级数=%1超出了科目代码所能容纳的级数（1至%2级：科目代码最长%3个字符，"
                                           "每级至少一位数字，级间以“-”分隔）！")
                                .arg(levels, QString::number(kMaxLevels), QString::number(kSubjectCodeWidth));
            return false;
        }
        if (StrToInt(levels) != widths.size()) {
            error = place + QStringLiteral("[科目]段科目级数=%1与科目结构“%2”的%3级不一致！")
                                .arg(levels, GetIniValue(section, QStringLiteral("科目结构"), 0),
                                     QString::number(widths.size()));
            return false;
        }
    }
    const QString codeName = QStringLiteral("科目代码"), nameName = QStringLiteral("科目名称"),
                  unitName = QStringLiteral("科目单位"), currencyName = QStringLiteral("币别");
    // Here the name is required besides the code; unit and currency may be missing from the
    // description and then read as empty.
    error = StandardFieldListRefusal(description, QStringLiteral("科目"), LedgerSubjectFieldNames(), {codeName, nameName});
    if (!error.isEmpty())
        return false;
    const QMap<QString, int> columns =
        InterfaceFieldColumns(section, count, {codeName, nameName, unitName, currencyName});
    QStringList lines;
    QList<int> numbers;
    if (!ReadInterfaceLines(path, lines, &numbers, &error))
        return false;
    // A code is its levels' widths, the first ones of the structure in full: a structure the
    // codes do not fit would make other codes of them (100201 one level of width 9).
    QList<int> fullLengths;
    // Adds the widths up: 4, 2 and 2 give the lengths 4, 6 and 8. A code of 5 digits would stop in
    // the middle of a level and is refused below.
    for (int width : std::as_const(widths))
        fullLengths << (fullLengths.isEmpty() ? 0 : fullLengths.back()) + width;
    const QString file = QFileInfo(path).fileName();
    const auto field = [&](const QString& line, const QString& name) {
        return columns.contains(name) ? GetField(line, columns[name], u'\t', QChar()) : QString();
    };
    const QString refused = QStringLiteral("科目文件“%1”中的行有误（%2）：\n%3");
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (CountFields(line, u'\t', QChar()) != count)
            continue;
        const QString interfaceCode = TrimInterfaceField(field(line, codeName));
        if (interfaceCode.isEmpty())
            continue;
        // Unlike lines with a wrong field count, which are skipped, a wrong code ends the import:
        // it points to a structure that does not belong to this file.
        if (!fullLengths.contains(int(interfaceCode.size()))) {
            error = StandardLineRefusal(file, numbers[i],
                                        QStringLiteral("科目代码“%1”不合格式文件的科目结构“%2”！\n%3")
                                            .arg(interfaceCode, GetIniValue(section, QStringLiteral("科目结构"), 0), line));
            return false;
        }
        const QString code = InterfaceCodeToSubjectCode(interfaceCode, widths);
        // The length alone does not settle it: "A002" has four characters but is converted to an
        // empty text. So the converted code is tested as well.
        if (!IsValidSubjectCode(code)) {
            error = refused.arg(path, QStringLiteral("科目代码不合科目结构"), line);
            return false;
        }
        // A subject that is already there keeps its row, name and settings included. The same test
        // passes over a code that the file lists twice.
        if (CountOf(db, QStringLiteral("Select Count(*) From SUBT Where KNO=?"), {code}) > 0)
            continue;
        // For "1002-1" the parent is "1002"; a top-level code has no parent to look for. The
        // parent may come from the database or from an earlier line of the file.
        const QString parent = TextBeforeLastChar(code, u'-');
        if (!parent.isEmpty() && CountOf(db, QStringLiteral("Select Count(*) From SUBT Where KNO=?"), {parent}) == 0) {
            error = refused.arg(path, QStringLiteral("无上级科目"), line);
            return false;
        }
        QString kind = QStringLiteral("0");
        QString other;
        const QString unit = UnescapeStandardName(TrimInterfaceField(field(line, unitName)));
        const QString currency = TrimInterfaceField(field(line, currencyName)).left(4);
        // A subject has one kind of extra, so a unit wins over a currency when a line gives both.
        if (!unit.isEmpty()) {
            kind = QStringLiteral("1");
            other = CutToGb18030Width(unit, 10);
        } else if (!currency.isEmpty()) {
            // The number the currency was stored under; a code the currency file lacks
            // names no currency and is cleared below.
            other = StartsWithNumber(currency) ? ZeroPadded(ScanDecimalInt(currency), 4) : codes.value(currency);
            kind = QStringLiteral("2");
        }
        // The level is counted from the code and not taken from the file, so "1002-1" gets 2
        // whatever its line says. The remaining settings start out as zero or empty;
        // GetStandardImportChanges names the subjects that had others.
        db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                  "Values(?,?,?,'0',?,?,'0',0,0,'','','')"),
                   {code, CutToGb18030Width(UnescapeStandardName(field(line, nameName)), 30),
                    std::int64_t(code.count(u'-') + 1), kind,
                    other},
                   dbFailOnError);
    }
    // Runs after the last line and over the whole table: a subject whose currency number is not in
    // WBT goes back to having no extra.
    db.Execute(QStringLiteral("Update SUBT Set FZ='0',FZN='' Where FZ='2' And FZN Not In (Select WNO From Wbt)"),
               dbFailOnError);
    return true;
}

// ---------------------------------------------------------------- the module's part

QString CZwDataType::GetStandardSections()
{
    // Without an open year there is nothing to describe and the text is empty.
    JetDb* db = GetYearDatabase();
    if (!db || !db->IsOpen())
        return QString();
    return GetLedgerInterfaceSections(*db);
}

// Returns the reason of a failure, or an empty text. The empty text also comes back when no year
// is open, in which case no file is written.
QString CZwDataType::ExportStandardData(const QString& folder)
{
    JetDb* db = GetYearDatabase();
    if (!db || !db->IsOpen())
        return QString();
    if (!ExportSubjectsText(*db, folder))
        return StandardWriteFailure(QDir(folder).filePath(QStringLiteral("会计科目.txt")));
    if (!ExportCurrenciesText(*db, folder))
        return StandardWriteFailure(QDir(folder).filePath(QStringLiteral("货币.txt")));
    // Without a registered object the export ends with the subject and currency files and counts
    // as complete.
    if (CZwInterfaceFiles* files = GetVoucherInterfaceFiles())
        return files->ExportFiles(*db, folder);
    return QString();
}

QString LedgerMissingSectionRefusal(const QString& description, const QString& folder)
{
    // Each section names its file, under these names wherever the format is written: a folder
    // holding one of them without its section was described by a description cut short
    // (another program's, which lists no sections of its own).
    const struct {
        const char16_t* section;
        const char16_t* file;
    } sections[] = {{u"科目", u"会计科目.txt"}, {u"货币", u"货币.txt"}, {u"凭证", u"凭证.txt"}, {u"余额", u"余额.txt"}};
    for (const auto& [section, file] : sections) {
        const QString name = QString::fromUtf16(section);
        // Both conditions are needed: a missing section without its file just means that the data
        // was not exported. The first of the four that fails is the one reported.
        if (GetIniSection(description, name).isEmpty()
            && QFileInfo(QDir(folder).filePath(QString::fromUtf16(file))).isFile())
            return QStringLiteral("格式文件不完整：\n没有[%1]段，而接口文件夹中有该段的数据文件“%2”，格式文件被截断了！")
                .arg(name, QString::fromUtf16(file));
    }
    return QString();
}

// Runs the steps in an order in which each finds what it refers to: currencies, then subjects,
// then whatever the registered object imports. The steps are chained, so the first failure stops
// the rest. Its message is shown here, and the caller learns just that the import failed.
bool CZwDataType::ImportStandardData(JetDb& db, const QString& folder, const QString& description,
                                     StandardImportReport& report)
{
    QString error = LedgerMissingSectionRefusal(description, folder);
    // The map lives for this one import: the currency step fills it and the subject step reads it.
    ZwCurrencyCodes codes;
    // Currencies before subjects, so that the subjects keep the currencies that arrived.
    bool done = error.isEmpty() && ImportCurrenciesText(description, folder, db, codes, error) &&
                ImportSubjectsText(description, folder, db, codes, error);
    if (done)
        if (CZwInterfaceFiles* files = GetVoucherInterfaceFiles())
            done = files->ImportFiles(description, folder, db, report, error);
    if (!done) {
        VkMessageBox(error, MB_ICONERROR);
        return false;
    }
    return true;
}

QStringList CZwDataType::GetStandardImportNotes(const QString& description)
{
    CZwInterfaceFiles* files = GetVoucherInterfaceFiles();
    return files ? files->ImportNotes(description) : QStringList();
}

// Lists tables by name with a label and a counting word. The first four get empty ones, since
// their rows are counted elsewhere.
void CZwDataType::GetStandardRecordKinds(QList<StandardRecordKind>& kinds)
{
    // What the interface carries is counted in the question (GetStandardCounts).
    for (const char16_t* carried : {u"SUBT", u"P0", u"CERDIR", u"WBT"})
        kinds.append({QString::fromUtf16(carried), QString(), QString()});
    kinds.append({QStringLiteral("AST"), QStringLiteral("固定资产卡片"), QStringLiteral("张")});
    kinds.append({QStringLiteral("ASTDEP"), QStringLiteral("固定资产折旧记录"), QStringLiteral("条")});
    kinds.append({QStringLiteral("Flxz"), QStringLiteral("科目分类"), QStringLiteral("个")});
    kinds.append({QStringLiteral("PRG"), QStringLiteral("项目"), QStringLiteral("个")});
    kinds.append({QStringLiteral("CKDW"), QStringLiteral("单位"), QStringLiteral("个")});
    kinds.append({QStringLiteral("PM"), QStringLiteral("项目、单位的分录"), QStringLiteral("行")});
    kinds.append({QStringLiteral("AUTDIR"), QStringLiteral("凭证分录模板"), QStringLiteral("个")});
    kinds.append({QStringLiteral("AUTCER"), QStringLiteral("凭证分录模板的分录"), QStringLiteral("行")});
    kinds.append({QStringLiteral("CERCLS"), QStringLiteral("凭证分类"), QStringLiteral("个")});
    kinds.append({QStringLiteral("WBR"), QStringLiteral("外币汇率"), QStringLiteral("条")});
    kinds.append({QStringLiteral("PzMakerKno"), QStringLiteral("凭证生成器的科目对照"), QStringLiteral("条")});
}

namespace {

// Rows of a table by their key, each the texts of `columns`.
QMap<QString, QStringList> RowsByKey(JetDb& db, const QString& sql)
{
    QMap<QString, QStringList> rows;
    db.ForEachRow(sql, {}, [&rows](const JetRow& row) {
        QStringList values;
        // The key is left out of the values, so the second column of the query is value 0. The
        // callers' positions depend on this, and on the order of the columns in their query.
        for (int c = 1; c < row.columnCount(); ++c)
            values << row.getText(c);
        rows.insert(row.getText(0), values);
    });
    return rows;
}

} // namespace

// Compares the year as it is with the year as the import rebuilt it and names what would change.
// Subjects and currencies found on one side only are passed over; what is compared is the settings
// of those that both hold.
void CZwDataType::GetStandardImportChanges(JetDb& present, JetDb& rebuilt, QStringList& changes)
{
    // The subjects' settings the subject file does not carry: the rebuilt year holds them as a
    // new subject has them.
    const QString subjects = QStringLiteral("Select rtrim(KNO),rtrim(NA),OP,K0,K1,DW,DL,DLF,DLW From SUBT Order By KNO");
    // By position the values are 0 the name, 1 to 4 OP, K0, K1 and DW, and 5 to 7 DL, DLF and DLW.
    // The two comparisons below take the ranges 1 to 4 and 5 to 7.
    const QMap<QString, QStringList> held = RowsByKey(present, subjects), kept = RowsByKey(rebuilt, subjects);
    // A setting left empty is one not made, as "0" is.
    const auto settings = [](const QStringList& row, int from, int count) {
        // Works on a copy, so the rows themselves keep their empty texts. Without this step a K0
        // of "0" on one side and an empty one on the other would be reported as a change.
        QStringList values = row.mid(from, count);
        for (QString& value : values)
            if (value.isEmpty())
                value = QStringLiteral("0");
        return values;
    };
    QStringList split, columns;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const auto after = kept.constFind(it.key());
        if (after == kept.cend())
            continue;  // counted among the subjects the import brings
        const QString name = it.key() + u' ' + it.value()[0];
        if (settings(*it, 1, 4) != settings(*after, 1, 4))
            split << name;
        if (settings(*it, 5, 3) != settings(*after, 5, 3))
            columns << name;
    }
    if (!split.isEmpty())
        changes << QStringLiteral("以下科目的项目和单位核算设置将被清除：%1。").arg(StandardNameList(split, QStringLiteral("个科目")));
    if (!columns.isEmpty())
        changes << QStringLiteral("以下科目的多栏账设置将被清除：%1。").arg(StandardNameList(columns, QStringLiteral("个科目")));
    // The currency file carries a currency's code and name, not the subject of its exchange
    // gains and losses.
    const QString currencies = QStringLiteral("Select rtrim(WNO),rtrim(NA),rtrim(HO) From WBT Order By WNO");
    const QMap<QString, QStringList> heldRates = RowsByKey(present, currencies), keptRates = RowsByKey(rebuilt, currencies);
    QStringList subjectsOfRates;
    // Value 0 is the currency's name and value 1 its HO. A changed name is not reported here,
    // since the currency file does carry it.
    for (auto it = heldRates.cbegin(); it != heldRates.cend(); ++it)
        if (const auto after = keptRates.constFind(it.key()); after != keptRates.cend() && after->value(1) != it->value(1))
            subjectsOfRates << QStringLiteral("%1 %2（%3）").arg(it.key(), it->value(0), it->value(1));
    if (!subjectsOfRates.isEmpty())
        changes << QStringLiteral("以下外币的汇兑损益科目将被清除：%1。")
                       .arg(StandardNameList(subjectsOfRates, QStringLiteral("种外币")));
}

// The first two entries stand for the settings that GetStandardImportChanges compares one by one;
// here they are named in general, without looking at a database.
void CZwDataType::GetStandardNotCarried(QStringList& what)
{
    what << QStringLiteral("科目的项目和单位核算设置与多栏账设置") << QStringLiteral("外币的汇兑损益科目")
         << QStringLiteral("凭证的制单人和审核人（导入后记为102、103）")
         << QStringLiteral("凭证字与凭证号（导入的凭证按月重新编号）");
}

void CZwDataType::GetStandardCounts(JetDb& db, QList<StandardCount>& counts)
{
    // Every voucher and opening row, whatever its month: what the interface does not carry
    // is lost by an import too.
    counts.append({QStringLiteral("会计科目"), QStringLiteral("个"), CountOf(db, QStringLiteral("Select Count(*) From SUBT")), true});
    counts.append({QStringLiteral("凭证"), QStringLiteral("张"), CountOf(db, QStringLiteral("Select Count(*) From CERDIR")), true});
    // A comparison with Null is not true in SQL, so a line without CER is left out here. The count
    // of opening rows below asks for Null expressly, and between them the two take in each row of
    // P0 once.
    counts.append({QStringLiteral("分录"), QStringLiteral("行"),
                   CountOf(db, QStringLiteral("Select Count(*) From P0 Where CER<>''")), true});
    counts.append({QStringLiteral("年初余额"), QStringLiteral("条"),
                   CountOf(db, QStringLiteral("Select Count(*) From P0 Where CER='' Or CER Is Null")), true});
}
