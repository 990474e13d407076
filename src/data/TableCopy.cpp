#include "data/TableCopy.h"

#include "platform/Prompt.h"
#include "platform/db/JetError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimerEvent>
#include <QWidget>

namespace {

void showProgress(QWidget* progress, bool keyed, const QString& text)
{
    if (!progress)
        return;
    if (QWidget* parent = progress->parentWidget()) {
        QTimerEvent tick(0);
        QCoreApplication::sendEvent(parent, &tick);
    }
    if (!keyed)
        return;
    if (progress->metaObject()->indexOfProperty("text") >= 0)
        progress->setProperty("text", text);
    else
        progress->setWindowTitle(text);
}

} // namespace

void ShowCopyProgress(QWidget* progress, const QString& text)
{
    showProgress(progress, true, text);
}

TableDefinition ReadTableDefinition(JetDb& db, const QString& table)
{
    TableDefinition definition;
    definition.name = table;
    definition.fields = db.Fields(table);
    definition.indexes = db.Indexes(table);
    return definition;
}

void MakeTableLike(JetDb& db, const TableDefinition& definition)
{
    if (!db.TableExists(definition.name)) {
        db.CreateTable(definition.name, definition.fields, definition.indexes);
        return;
    }
    for (const JetFieldInfo& field : definition.fields)
        if (!db.TableHasField(definition.name, field.name))
            db.AddField(definition.name, field.name, field.type, field.size);
}

void CopyTableRows(JetDb& source, JetDb& destination, const QString& table, QWidget* progress, const QStringList& keyNames)
{
    for (JetDb* side : {&source, &destination})
        if (!side->TableExists(table))
            throw JetError(JetErrorClass::MissingObject,
                           QStringLiteral("Item not found in this collection: table '%1'.").arg(table));

    struct Column {
        QString name;
        bool key;
    };
    // Every column in the table's order: values are bound as read, whatever their kind.
    QList<Column> columns;
    for (const JetFieldInfo& f : source.Fields(table))
        columns.append({f.name, keyNames.contains(f.name, Qt::CaseInsensitive)});
    if (columns.isEmpty())
        return;
    QStringList names, marks;
    QList<int> keyPlaces;
    // Names in brackets: a table of the operator's own may name its columns in any words.
    for (int i = 0; i < columns.size(); ++i) {
        names << u'[' + columns[i].name + u']';
        marks << QStringLiteral("?");
        if (columns[i].key)
            keyPlaces << i;
    }
    const QString list = names.join(QLatin1Char(','));
    const QString from = u'[' + table + u']';
    const QString insert = QStringLiteral("Insert Into %1(%2) Values(%3)").arg(from, list, marks.join(QLatin1Char(',')));

    JetRecordset rows = source.OpenRecordset(QStringLiteral("Select %1 From %2").arg(list, from));
    if (rows.isEOF())
        return;

    // Values are bound as read, so quotes, full double precision and Null all survive.
    JetTransaction transaction(destination);
    for (; !rows.isEOF(); rows.moveNext()) {
        JetValues values;
        values.reserve(size_t(columns.size()));
        for (int c = 0; c < columns.size(); ++c)
            values.push_back(rows.value(c));
        JetValues keys;
        QStringList keyConditions;
        QString progressText;
        for (int place : keyPlaces) {
            // An empty key column is a key value too: a row copied before with it is found
            // again, so copying twice adds nothing.
            if (JetIsNull(values[size_t(place)])) {
                keyConditions << names[place] + QStringLiteral(" Is Null");
            } else {
                keyConditions << names[place] + QStringLiteral("=?");
                keys.push_back(values[size_t(place)]);
            }
            progressText += rows.getText(place) + QStringLiteral("  ");
        }
        showProgress(progress, !keyNames.isEmpty(), progressText);
        if (!keyNames.isEmpty() &&
            destination
                    .OpenRecordset(QStringLiteral("Select Count(*) From %1 Where %2")
                                       .arg(from, keyConditions.join(QStringLiteral(" And "))),
                                   keys)
                    .getLong(0) > 0)
            continue;
        // A refused row raises; the transaction's guard undoes this table's rows.
        destination.Execute(insert, values, dbFailOnError);
    }
    transaction.commit();
}

QString CopyDatabaseTables(const QString& sourcePath, const QString& destinationPath)
{
    JetDb source;
    try {
        source.Open(sourcePath);
    } catch (const JetError& error) {
        return QStringLiteral("打开 “") + sourcePath + QStringLiteral("” 失败！\n") + DatabaseErrorText(error);
    }
    if (!QFileInfo::exists(destinationPath))
        return QStringLiteral("“") + destinationPath + QStringLiteral("” 不存在！");
    JetDb destination;
    try {
        destination.Open(destinationPath);
    } catch (const JetError& error) {
        return QStringLiteral("打开 “") + destinationPath + QStringLiteral("” 失败！\n") + DatabaseErrorText(error);
    }
    for (const JetTableInfo& t : source.Tables()) {
        if (!t.updatable || (t.attributes & dbSystemObject))
            continue;
        try {
            // The copy holds every table of the file as the file defines it: one the new file was
            // not given (the operator's own, say) or a field it lacks is made first.
            MakeTableLike(destination, ReadTableDefinition(source, t.name));
            CopyTableRows(source, destination, t.name);
        } catch (const JetError& error) {
            return QStringLiteral("拷贝表 “") + t.name + QStringLiteral("” 失败！\n") + DatabaseErrorText(error);
        }
    }
    return QString();
}
