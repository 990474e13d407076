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
    QList<Column> longs, doubles, texts;
    for (const JetFieldInfo& f : source.Fields(table)) {
        const bool key = keyNames.contains(f.name, Qt::CaseInsensitive);
        if (f.type == dbInteger || f.type == dbLong)
            longs.append({f.name, key});
        else if (f.type == dbDouble)
            doubles.append({f.name, key});
        else if (f.type == dbText)
            texts.append({f.name, key});
        else
            throw JetError(JetErrorClass::Runtime,
                           QStringLiteral("Cannot copy field '%1' of table '%2': only numbers and texts are copied.")
                               .arg(f.name, table));
    }
    // Whole numbers first, then doubles, then texts: every statement below uses this order.
    const QList<Column> columns = longs + doubles + texts;
    if (columns.isEmpty())
        return;
    QStringList names, marks;
    QList<int> keyPlaces;
    for (int i = 0; i < columns.size(); ++i) {
        names << columns[i].name;
        marks << QStringLiteral("?");
        if (columns[i].key)
            keyPlaces << i;
    }
    const QString list = names.join(QLatin1Char(','));
    const QString insert = QStringLiteral("Insert Into %1(%2) Values(%3)").arg(table, list, marks.join(QLatin1Char(',')));

    JetRecordset rows = source.OpenRecordset(QStringLiteral("Select %1 From %2").arg(list, table));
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
                keyConditions << columns[place].name + QStringLiteral(" Is Null");
            } else {
                keyConditions << columns[place].name + QStringLiteral("=?");
                keys.push_back(values[size_t(place)]);
            }
            progressText += rows.getText(place) + QStringLiteral("  ");
        }
        showProgress(progress, !keyNames.isEmpty(), progressText);
        if (!keyNames.isEmpty() &&
            destination
                    .OpenRecordset(QStringLiteral("Select Count(*) From %1 Where %2")
                                       .arg(table, keyConditions.join(QStringLiteral(" And "))),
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
            CopyTableRows(source, destination, t.name);
        } catch (const JetError& error) {
            return QStringLiteral("拷贝表 “") + t.name + QStringLiteral("” 失败！\n") + DatabaseErrorText(error);
        }
    }
    return QString();
}
