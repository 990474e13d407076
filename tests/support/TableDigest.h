#pragma once

// Every ordinary table of a database with its rows, to compare two databases table by table:
// each row as its columns "NAME=value" in the order of their names, each value with its kind
// (Null, whole number, double, text), the rows sorted. Two databases whose digests are equal
// hold the same tables with the same columns, rows and Nulls, whatever their column order.
#include "platform/db/JetDb.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <variant>

inline QString DigestValue(const JetValue& value)
{
    if (JetIsNull(value))
        return QStringLiteral("<null>");
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return QStringLiteral("i:") + QString::number(*whole);
    if (const auto* number = std::get_if<double>(&value))
        return QStringLiteral("d:") + QString::number(*number, 'g', 17);
    return QStringLiteral("t:") + std::get<QString>(value);
}

// The rows of one table, as above.
inline QStringList TableDigest(JetDb& db, const QString& table)
{
    QStringList columns;
    for (const JetFieldInfo& field : db.Fields(table))
        columns << field.name;
    std::sort(columns.begin(), columns.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList bracketed;
    for (const QString& column : std::as_const(columns))
        bracketed << u'[' + column + u']';
    QStringList rows;
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select %1 From [%2]").arg(bracketed.join(u','), table));
         !rs.isEOF(); rs.moveNext()) {
        QStringList values;
        for (int c = 0; c < rs.columnCount(); ++c)
            values << columns[c].toUpper() + u'=' + DigestValue(rs.value(c));
        rows << values.join(u'|');
    }
    rows.sort();
    return rows;
}

// Every ordinary table by its name in upper case.
inline QMap<QString, QStringList> DatabaseDigest(JetDb& db)
{
    QMap<QString, QStringList> tables;
    for (const JetTableInfo& table : db.Tables())
        if (table.updatable && !(table.attributes & dbSystemObject))
            tables.insert(table.name.toUpper(), TableDigest(db, table.name));
    return tables;
}

// The first table in which two digests differ, with the rows only one side has; "" when equal.
inline QString DigestDifference(const QMap<QString, QStringList>& expected, const QMap<QString, QStringList>& actual)
{
    QStringList names = expected.keys() + actual.keys();
    names.removeDuplicates();
    names.sort();
    for (const QString& name : std::as_const(names)) {
        if (!expected.contains(name))
            return QStringLiteral("table %1 only after").arg(name);
        if (!actual.contains(name))
            return QStringLiteral("table %1 missing after").arg(name);
        const QStringList& before = expected[name];
        const QStringList& after = actual[name];
        if (before == after)
            continue;
        QStringList lost, gained;
        for (const QString& row : before)
            if (!after.contains(row))
                lost << row;
        for (const QString& row : after)
            if (!before.contains(row))
                gained << row;
        return QStringLiteral("table %1: lost %2 gained %3").arg(name, lost.join(QStringLiteral(" ; ")),
                                                                 gained.join(QStringLiteral(" ; ")));
    }
    return QString();
}
