#pragma once

#include "platform/db/JetDb.h"

#include <QStringList>

// Every row of a query, its columns joined by "|" (numbers as the layer writes them).
inline QStringList Rows(JetDb& db, const QString& sql)
{
    QStringList out;
    for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
        QStringList row;
        for (int i = 0; i < rs.columnCount(); ++i)
            row << rs.getText(i);
        out << row.join(u'|');
    }
    return out;
}
