#include "admin/VkMDBBak.h"

#include "admin/VkArchive.h"

#include "admin/VkFileSwap.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "platform/DatabaseErrorReason.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetFileHold.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

const QString kLocale = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");

// The name of the block of table definitions that begins a set.
const QString kDefinitions = QStringLiteral("[TableDefinitions]");
const QStringList kDefinitionColumns = {QStringLiteral("KIND"), QStringLiteral("TYPE"), QStringLiteral("SIZE"),
                                        QStringLiteral("TBL"),  QStringLiteral("NAME"), QStringLiteral("FIELDS")};

// The set ends early or holds what no writer of the format writes.
using ArchiveBroken = CVkArchiveDamaged;
// The file cannot take what is written.
struct ArchiveWriteFailed {};
// A table stopped the backup; its message has been shown.
struct BackupStopped {};

// The head of a table's block in a set: its descriptor "NAME(F1,F2,…)", the name and columns
// it gives, and the counts of the row values of each kind and of the rows.
struct TableHead {
    QString descriptor, name;
    QStringList columns;
    std::int32_t longs = 0, doubles = 0, texts = 0, rows = 0;
};

// Reads a table's head; one that cannot be a table's (a negative count, a descriptor without
// its parentheses or naming other than one column per value, rows without values) breaks
// the set. The restore and the check of a whole set read it alike.
TableHead ReadTableHead(CVkArchiveReader& in)
{
    TableHead head;
    head.descriptor = in.ReadString();
    in.ReadInt();  // the field count: the three group counts say the same
    head.longs = in.ReadInt();
    head.doubles = in.ReadInt();
    head.texts = in.ReadInt();
    head.rows = in.ReadInt();
    if (head.longs < 0 || head.doubles < 0 || head.texts < 0 || head.rows < 0)
        throw ArchiveBroken{};
    const qint64 columnCount = qint64(head.longs) + head.doubles + head.texts;
    const qsizetype open = head.descriptor.indexOf(u'(');
    const qsizetype close = head.descriptor.lastIndexOf(u')');
    if (open < 0 || close < open)
        throw ArchiveBroken{};
    head.name = head.descriptor.left(open).trimmed();
    const QString inner = head.descriptor.mid(open + 1, close - open - 1).trimmed();
    if (!inner.isEmpty())
        for (const QString& name : inner.split(u','))
            head.columns << name.trimmed();
    if (head.columns.size() != columnCount || (columnCount == 0 && head.rows > 0))
        throw ArchiveBroken{};
    // A name no table or field of a database has (an empty one, one with the descriptor's own
    // marks, brackets or control characters) is no set's: a restore makes what the set names.
    static const QRegularExpression unfit(QStringLiteral("[\\x00-\\x1f()\\[\\],;]"));
    for (const QString& name : head.columns + QStringList{head.name})
        if (name.isEmpty() || (name != kDefinitions && name.contains(unfit)))
            throw ArchiveBroken{};
    return head;
}

// The wait cursor while the set is written or read, taken away while the operator is asked.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

int Ask(const QString& text, unsigned style, QWidget* parent)
{
    // A please-wait box of the caller stays on top and would hide the question.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("802") && window->isVisible())
            window->hide();
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = VkMessageBox(text, style, QString(), parent);
    QGuiApplication::restoreOverrideCursor();
    return answer;
}

// The framework's report of a failed open or save: a set that cannot be used, or a save that
// failed, each with its kind's icon.
void ReportFileError(const QString& text, unsigned kind, QWidget* parent)
{
    Ask(text, kind, parent);
}

bool IsNullDouble(double value)
{
    return std::fabs(value - CVkMDBBak::kNullDouble) <= 1e-9 * std::fabs(CVkMDBBak::kNullDouble);
}

// The group of a set's row a column of that type travels in: 0 long, 1 double, 2 text.
int GroupOf(int type)
{
    switch (type) {
    case dbInteger:
    case dbLong:
    case dbByte:
    case dbBoolean: return 0;
    case dbDouble:
    case dbSingle:
    case dbCurrency: return 1;
    default: return 2;
    }
}

// The type of a column known only by its group (a set without definitions): a memo holds any text.
int TypeOfGroup(int group)
{
    return group == 0 ? dbLong : group == 1 ? dbDouble : dbMemo;
}

// The text a value of a text-group column travels as: a number kept in a date column as the
// text that reads back as the same number.
QString TextOfValue(const JetValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return QString::number(*whole);
    if (const auto* number = std::get_if<double>(&value))
        return QString::number(*number, 'g', 17);
    return QString();
}

} // namespace

CVkMDBBak::CVkMDBBak()
{
    m_strSignature = QString::asprintf("%c%c%c%c%c%c%c%c%c", 2, 3, 6, 4, 8, 27, 21, 16, 7);
}

CVkMDBBak::CVkMDBBak(JetDb* database) : CVkMDBBak()
{
    m_pDatabase = database;
    if (database && database->IsOpen())
        m_strSourcePath = database->GetName();
    if (CVkYearFile* yearFile = GetAppYearFile()) {
        m_nYear = yearFile->GetYear();
        // The year read again from an open file; one another operator holds keeps the year read
        // at its opening, which its name fixes (a file whose row says another year does not
        // open). Not waited for: his hold is met, and waited for once, by the work itself.
        if (JetDb& yearDb = yearFile->m_database; yearDb.IsOpen()) {
            const int wait = yearDb.BusyTimeout();
            yearDb.SetBusyTimeout(0);
            const auto restore = qScopeGuard([&yearDb, wait] { yearDb.SetBusyTimeout(wait); });
            try {
                m_nYear = yearFile->GetYear(true);
            } catch (const JetError& error) {
                if (error.kind() != JetErrorClass::Locked)
                    throw;
            }
        }
        m_strUnit = yearFile->GetUnitName();
        m_strOperator = yearFile->GetOperatorName() + u'(' + yearFile->GetOperatorNo() + u')';
    } else {
        m_strOperator = QStringLiteral("()");
    }
    m_nOpenYear = m_nYear;
    const QDateTime now = QDateTime::currentDateTime();
    m_strTime = QStringLiteral("%1年%2月%3日%4时%5分")
                    .arg(now.date().year())
                    .arg(now.date().month())
                    .arg(now.date().day())
                    .arg(now.time().hour())
                    .arg(now.time().minute());
}

CVkMDBBak::~CVkMDBBak() = default;

QStringList CVkMDBBak::GetTableList()
{
    QStringList list;
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return list;
    for (const JetTableInfo& table : m_pDatabase->Tables())
        if (table.updatable && !(table.attributes & dbSystemObject))
            list << table.name;
    for (const QString& first : {QStringLiteral("VkReportSQL"), QStringLiteral("SysCsTab"), QStringLiteral("SysTab")}) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].compare(first, Qt::CaseInsensitive) == 0) {
                list.removeAt(i);
                list.prepend(first);
                break;
            }
        }
    }
    return list;
}

int CVkMDBBak::CountOrdinaryTables()
{
    int count = 0;
    for (const JetTableInfo& table : m_pDatabase->Tables())
        if (table.updatable && !(table.attributes & dbSystemObject))
            ++count;
    return count;
}

// ---- writing --------------------------------------------------------------------------

bool CVkMDBBak::Backup(const QString& fileName, QWidget* parent)
{
    m_pParent = parent;
    if (!m_pDatabase || !m_pDatabase->IsOpen()) {
        ReportFileError(QStringLiteral("保存文档失败。"), MB_KIND_FAILED, parent);
        return false;
    }
    WholeFileWriter file(fileName);
    if (!file.Begin()) {
        if (!file.Declined())
            ReportFileError(QStringLiteral("无效的文件名。\n") + file.Failure(), MB_KIND_UNUSABLE_FILE, parent);
        return false;
    }
    try {
        WaitCursor wait;
        CVkArchiveWriter out(file);
        // One transaction for the whole set: no other operator's write lands between two
        // tables, or between a table's count and its rows.
        std::optional<JetTransaction> snapshot;
        if (!m_pDatabase->IsReadOnly())
            snapshot.emplace(*m_pDatabase);
        WriteSet(out);
        // What the disk kept is read back before it takes the name: a set is done only when its
        // header and every block's rows are there to the last byte, and one that is not never
        // takes the place of the set written there before.
        if (out.HasFailed() || !file.Commit(&CVkMDBBak::CheckWholeSet))
            throw ArchiveWriteFailed{};
    } catch (const BackupStopped&) {
        file.Cancel();
        return false;
    } catch (const ArchiveWriteFailed&) {
        file.Cancel();
        ReportFileError(QStringLiteral("保存文档失败。\n") + file.Failure() + KeptLine(fileName), MB_KIND_FAILED, parent);
        return false;
    } catch (const JetError& error) {
        file.Cancel();
        // A year file another operator holds is no failed save: the busy message where the
        // command began, whose 重试 writes the set again.
        PassOnBusyFile(error);
        ReportFileError(QStringLiteral("保存文档失败。\n")
                            + FileFailureLines(m_pDatabase->GetName(), DatabaseErrorReason(error)),
                        MB_KIND_FAILED, parent);
        return false;
    }
    return true;
}

QString CVkMDBBak::CheckWholeSet(const QString& fileName)
{
    QFile file;
    if (QString why; !OpenPlainFileForReading(file, fileName, &why))
        return why;
    const QString cut = QStringLiteral("备份件不完整（在第%1个表处中断）");
    CVkArchiveReader in(file, true);
    std::int32_t table = 0;
    try {
        in.ReadBytes();
        in.ReadString();
        in.ReadInt();
        in.ReadInt();
        for (int i = 0; i < 3; ++i)
            in.ReadString();
        const std::int32_t tables = in.ReadInt();
        if (tables < 0)
            return cut.arg(0);
        for (; table < tables; ++table) {
            const TableHead head = ReadTableHead(in);
            const qint64 perRow = 4 * qint64(head.longs) + 8 * qint64(head.doubles) + head.texts;
            if (!in.CanHold(head.rows, perRow))
                return cut.arg(table + 1);
            for (std::int32_t row = 0; row < head.rows; ++row) {
                for (std::int32_t c = 0; c < head.longs; ++c)
                    in.ReadInt();
                for (std::int32_t c = 0; c < head.doubles; ++c)
                    in.ReadDouble();
                for (std::int32_t c = 0; c < head.texts; ++c)
                    in.ReadBytes();
            }
        }
    } catch (const ArchiveBroken&) {
        return cut.arg(table + 1);
    }
    if (in.BytesLeft() != 0)
        return QStringLiteral("备份件的表之后还有多余的数据");
    return QString();
}

void CVkMDBBak::WriteSet(CVkArchiveWriter& out)
{
    const QStringList tables = GetTableList();
    m_strReadSignature = m_strSignature;
    out.WriteBytes(m_strSignature.toLatin1());
    out.WriteString(m_pDatabase->GetName());
    out.WriteInt(kProductNo);
    out.WriteInt(m_nYear);
    out.WriteString(m_strUnit);
    out.WriteString(m_strOperator);
    out.WriteString(m_strTime);
    out.WriteInt(std::int32_t(tables.size() + 1));
    WriteDefinitions(out, tables);
    for (const QString& table : tables)
        WriteTable(out, table);
}

void CVkMDBBak::WriteDefinitions(CVkArchiveWriter& out, const QStringList& tables)
{
    struct Row {
        std::int32_t kind, type, size;
        QString table, name, fields;
    };
    QList<Row> rows;
    for (const QString& table : tables) {
        const TableDefinition definition = ReadTableDefinition(*m_pDatabase, table);
        for (const JetFieldInfo& field : definition.fields)
            rows.append({0, field.type, field.size, table, field.name, QString()});
        for (const JetIndexInfo& index : definition.indexes)
            rows.append({index.unique ? 2 : 1, 0, 0, table, index.name, index.fields.join(u',')});
    }
    out.WriteString(kDefinitions + u'(' + kDefinitionColumns.join(u',') + u')');
    out.WriteInt(std::int32_t(kDefinitionColumns.size()));
    out.WriteInt(3);
    out.WriteInt(0);
    out.WriteInt(3);
    out.WriteInt(std::int32_t(rows.size()));
    for (const Row& row : std::as_const(rows)) {
        out.WriteInt(row.kind);
        out.WriteInt(row.type);
        out.WriteInt(row.size);
        out.WriteString(row.table);
        out.WriteString(row.name);
        out.WriteString(row.fields);
    }
}

void CVkMDBBak::WriteTable(CVkArchiveWriter& out, const QString& table)
{
    auto stop = [&](const char* what) {
        Ask(table + QString::fromUtf8(what), MB_ICONERROR, m_pParent);
        throw BackupStopped{};
    };
    // Every column travels, each in the group its values fit: the program's tables and the
    // operator's own, with dates and memos.
    QStringList groups[3];
    for (const JetFieldInfo& field : m_pDatabase->Fields(table))
        groups[GroupOf(field.type)] << field.name;
    const QStringList columns = groups[0] + groups[1] + groups[2];
    if (columns.isEmpty())
        stop("表中无表栏，备份失败！");

    QStringList bracketed;
    for (const QString& column : columns)
        bracketed << u'[' + column + u']';
    JetRecordset rows;
    try {
        rows = m_pDatabase->OpenRecordset(QStringLiteral("Select ") + bracketed.join(u',') + QStringLiteral(" From [")
                                          + table + u']');
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        // The disk that cannot be read is told as such, with the file, by the caller.
        if (IsDiskError(error))
            throw;
        stop("表中的记录行无法打开，备份失败！");
    }
    out.WriteString(table + u'(' + columns.join(u',') + u')');
    out.WriteInt(std::int32_t(columns.size()));
    for (const QStringList& group : groups)
        out.WriteInt(std::int32_t(group.size()));
    // The rows were all read by the one statement above, so the count is what follows.
    out.WriteInt(std::int32_t(rows.rowCount()));

    const int longs = int(groups[0].size());
    const int doubles = int(groups[1].size());
    try {
        for (; !rows.isEOF(); rows.moveNext()) {
            int c = 0;
            for (; c < longs; ++c)
                out.WriteInt(rows.isNull(c) ? kNullLong : rows.getLong(c));
            for (; c < longs + doubles; ++c)
                out.WriteDouble(rows.isNull(c) ? kNullDouble : rows.getDouble(c));
            for (; c < columns.size(); ++c) {
                if (rows.isNull(c))
                    out.WriteNullText();
                else
                    out.WriteString(TextOfValue(rows.value(c)));
            }
        }
    } catch (const JetError&) {
        // A value its column's type cannot hold (a text in a number column, a number beyond
        // 32 bits): the rows cannot be read as the set carries them.
        stop("表中的记录行无法打开，备份失败！");
    }
}

// ---- reading --------------------------------------------------------------------------

bool CVkMDBBak::OpenSet(QFile& file, const QString& fileName)
{
    // A FIFO or a device would keep the open or the reading waiting for ever.
    QString why;
    if (OpenPlainFileForReading(file, fileName, &why))
        return true;
    ReportFileError(QStringLiteral("打开文档失败。\n") + FileFailureLines(fileName, why), MB_KIND_UNUSABLE_FILE, m_pParent);
    return false;
}

bool CVkMDBBak::Probe(const QString& fileName)
{
    QFile file;
    if (!OpenSet(file, fileName))
        return false;
    QByteArray head = file.read(15);
    if (head.size() < 9)
        return false;
    if (const qsizetype zero = head.indexOf('\0'); zero >= 0)
        head.truncate(zero);
    return head.contains(m_strSignature.toLatin1());
}

bool CVkMDBBak::Restore(const QString& fileName, int mode, QWidget* parent)
{
    m_pParent = parent;
    m_bReplaced = false;
    m_bDeclined = false;
    if (mode == 0)
        return Probe(fileName);
    QFile file;
    if (!OpenSet(file, fileName))
        return false;
    try {
        WaitCursor wait;
        CVkArchiveReader in(file, true);
        return ReadSet(in, mode);
    } catch (const ArchiveBroken&) {
        ReportFileError(QStringLiteral("打开文档失败。\n") + FileFailureLines(fileName, QStringLiteral("备份件不完整或已损坏")),
                        MB_KIND_UNUSABLE_FILE, parent);
        return false;
    }
}

bool CVkMDBBak::ReadSet(CVkArchiveReader& in, int mode)
{
    const bool checked = mode == 1 || mode == 2;
    const QByteArray signature = in.ReadBytes();
    m_strReadSignature = QString::fromLatin1(signature);
    if (signature != m_strSignature.toLatin1())
        return false;
    m_strSourcePath = in.ReadString();
    m_nProduct = in.ReadInt();
    if (checked && m_nProduct != kProductNo)
        return false;
    m_nYear = in.ReadInt();
    if (checked && m_nYear != m_nOpenYear)
        return false;
    m_strUnit = in.ReadString();
    m_strOperator = in.ReadString();
    // Sets of earlier programs kept a tab before 日.
    m_strTime = in.ReadString().replace(QStringLiteral("\t日"), QStringLiteral("日"));
    if (mode == 1)
        return true;

    std::int32_t tableCount = in.ReadInt();
    if (tableCount < 0)
        throw ArchiveBroken{};
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return false;
    if (tableCount > 0 && ReadDefinitions(in))
        --tableCount;
    if (mode == 2 && tableCount != CountOrdinaryTables()
        && Ask(QStringLiteral("备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？"), MB_YESNO | MB_ICONQUESTION,
               m_pParent)
               != IDYES) {
        m_bDeclined = true;
        return false;
    }
    return BuildReplacement(in, tableCount);
}

bool CVkMDBBak::BuildReplacement(CVkArchiveReader& in, int tableCount)
{
    const QString path = m_pDatabase->GetName();
    m_strTempPath = SideFileName(path, QStringLiteral("_vkRestore"));
    // The new file could not be made or filled: the database stays as it was.
    auto refuseFresh = [&](const JetError& error) {
        Ask(QStringLiteral("创建当前年度数据文件失败！\n") + NewFileFailure(m_strTempPath, error)
                + QStringLiteral("\n数据文件没有改变。"),
            MB_ICONERROR, m_pParent);
        return false;
    };

    // The file is this process's alone until the restored one has taken its place: no
    // operator keeps writing into a file about to be replaced.
    JetFileHold ownHold;
    JetFileHold& hold = m_pHold ? *m_pHold : ownHold;
    if (const QString refused = hold.IsHeld() ? QString() : HoldForReplacementRetrying(hold, path, m_pParent);
        !hold.IsHeld()) {
        if (!refused.isEmpty())
            Ask(refused, MB_ICONERROR, m_pParent);
        return false;
    }

    // The new database is built complete beside the open one, which stays as it is until
    // the new one takes its name.
    struct Fresh {
        QString path;
        JetDb db;
        bool keep = false;
        ~Fresh()
        {
            if (db.IsOpen())
                db.Close();
            if (!keep)
                QFile::remove(path);
        }
    } fresh{m_strTempPath, {}, false};
    RemoveLeftovers(path, QStringLiteral("_vkRestore"));
    try {
        fresh.db.Create(fresh.path, kLocale);
        if (m_createTables) {
            m_createTables(fresh.db);
        } else if (CVkAppServices* services = GetAppServices()) {
            services->CreateSystemTables(fresh.db);
        }
    } catch (const JetError& error) {
        return refuseFresh(error);
    }

    try {
        // One transaction for the rows: the file is new and nobody else's, and one commit
        // instead of one per row.
        JetTransaction load(fresh.db);
        for (int i = 0; i < tableCount; ++i)
            if (!ReadTable(in, fresh.db))
                return false;
        load.commit();
        fresh.db.Close();
    } catch (const JetError& error) {
        // The commit met a full disk: what went in is not all there.
        return refuseFresh(error);
    }

    // The caller's last word on the complete new database, before anything of the file changes.
    if (m_confirm && !m_confirm(fresh.path)) {
        m_bDeclined = true;
        return false;
    }
    m_pDatabase->Close();
    // Gone after it went in either way; afterwards the name may be another run's.
    fresh.keep = true;
    const QString failure = PutContentInPlace(fresh.path, path, hold);
    TryOpen(*m_pDatabase, path);
    if (!failure.isEmpty()) {
        Ask(QStringLiteral("用恢复的数据替换当前数据文件失败！\n") + failure, MB_ICONERROR, m_pParent);
        return false;
    }
    m_bReplaced = true;
    return true;
}

bool CVkMDBBak::ReadDefinitions(CVkArchiveReader& in)
{
    m_definitions.clear();
    const qint64 start = in.Position();
    const TableHead head = ReadTableHead(in);
    if (head.name != kDefinitions) {
        in.Seek(start);
        return false;
    }
    if (head.columns != kDefinitionColumns || head.longs != 3 || head.doubles != 0 || head.texts != 3)
        throw ArchiveBroken{};
    for (std::int32_t row = 0; row < head.rows; ++row) {
        const std::int32_t kind = in.ReadInt();
        const std::int32_t type = in.ReadInt();
        const std::int32_t size = in.ReadInt();
        const QString table = in.ReadString();
        const QString name = in.ReadString();
        const QString fields = in.ReadString();
        TableDefinition& definition = m_definitions[table.toUpper()];
        definition.name = table;
        if (kind == 0)
            definition.fields.push_back({name, type, size, true});
        else
            definition.indexes.push_back({name, fields.split(u',', Qt::SkipEmptyParts), kind == 2});
    }
    return true;
}

bool CVkMDBBak::ReadTable(CVkArchiveReader& in, JetDb& target)
{
    const TableHead head = ReadTableHead(in);
    const QString& tableName = head.name;
    const QStringList& names = head.columns;
    const std::int32_t longs = head.longs, doubles = head.doubles, texts = head.texts, rowCount = head.rows;
    const auto refuse = [&](const QString& what, const JetError& error) {
        Ask(QStringLiteral("恢复数据时表“%1”%2：%3\n恢复已中止，数据文件没有改变。")
                .arg(tableName, what, DatabaseErrorReason(error)),
            MB_ICONERROR, m_pParent);
        return false;
    };

    // The table and fields the set names, made where the new database lacks them: from the
    // set's definition of the table, else as the set's groups hold the values. The statement
    // then names the new database's own table and fields, each in brackets.
    QString table;
    QStringList fields;
    try {
        for (const JetTableInfo& info : target.Tables())
            if (info.updatable && !(info.attributes & dbSystemObject)
                && info.name.compare(tableName, Qt::CaseInsensitive) == 0) {
                table = info.name;
                break;
            }
        const TableDefinition definition = m_definitions.value(tableName.toUpper());
        const auto typeOf = [&](const QString& name, int place, int& size) {
            for (const JetFieldInfo& field : definition.fields)
                if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
                    size = field.size;
                    return field.type;
                }
            size = 0;
            return TypeOfGroup(place < longs ? 0 : place < longs + doubles ? 1 : 2);
        };
        if (table.isEmpty()) {
            // As the set's table was defined, in its order, with its indexes; a field only the
            // descriptor names (a set without definitions) after them, as its group holds it.
            TableDefinition made{tableName, definition.fields, definition.indexes};
            for (int i = 0; i < names.size(); ++i) {
                if (std::any_of(made.fields.cbegin(), made.fields.cend(),
                                [&](const JetFieldInfo& f) { return f.name.compare(names[i], Qt::CaseInsensitive) == 0; }))
                    continue;
                int size = 0;
                const int type = typeOf(names[i], i, size);
                made.fields.push_back({names[i], type, size, true});
            }
            target.CreateTable(tableName, made.fields, made.indexes);
            table = tableName;
        }
        const std::vector<JetFieldInfo> known = target.Fields(table);
        for (int i = 0; i < names.size(); ++i) {
            auto it = std::find_if(known.begin(), known.end(), [&](const JetFieldInfo& f) {
                return f.name.compare(names[i], Qt::CaseInsensitive) == 0;
            });
            if (it == known.end()) {
                int size = 0;
                const int type = typeOf(names[i], i, size);
                target.AddField(table, names[i], type, size);
                fields << names[i];
            } else {
                fields << it->name;
            }
        }
    } catch (const JetError& error) {
        return refuse(QStringLiteral("不能建立"), error);
    }
    if (fields.removeDuplicates() > 0)
        throw ArchiveBroken{};
    QStringList columns, marks;
    for (const QString& field : std::as_const(fields)) {
        columns << u'[' + field + u']';
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("Insert Into [") + table + QStringLiteral("](") + columns.join(u',')
                           + QStringLiteral(") Values(") + marks.join(u',') + u')';

    JetValues values;
    for (std::int32_t row = 0; row < rowCount; ++row) {
        values.clear();
        for (std::int32_t i = 0; i < longs; ++i) {
            const std::int32_t v = in.ReadInt();
            if (v == kNullLong)
                values.emplace_back(std::monostate{});
            else
                values.emplace_back(std::int64_t(v));
        }
        for (std::int32_t i = 0; i < doubles; ++i) {
            const double v = in.ReadDouble();
            if (IsNullDouble(v))
                values.emplace_back(std::monostate{});
            else
                // Beyond 10^18 no amount of the books lies; earlier sets wrote such values as 0.
                values.emplace_back(std::fabs(v) > 1e18 ? 0.0 : v);
        }
        for (std::int32_t i = 0; i < texts; ++i) {
            bool isNull = false;
            QString v = in.ReadText(&isNull);
            if (isNull)
                values.emplace_back(std::monostate{});
            else
                values.emplace_back(std::move(v));
        }
        try {
            target.Execute(insert, values, dbFailOnError);
        } catch (const JetError& error) {
            // A row the database should hold and did not take (a full disk, a value its
            // column refuses): a database without it is no restore of the set.
            return refuse(QStringLiteral("的第%1行不能写入").arg(row + 1), error);
        }
    }
    return true;
}
