#pragma once

#include "platform/db/JetDb.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

// Every row of a table as text, one line per row with every column in table order (doubles
// at full precision), sorted: two dumps are equal exactly when the tables hold the same rows.
// A condition (Jet, without "Where") narrows the rows.
inline QStringList DumpTable(JetDb& db, const QString& table, const QString& condition = QString())
{
    QStringList rows;
    QString sql = QStringLiteral("Select * From ") + table;
    if (!condition.isEmpty())
        sql += QStringLiteral(" Where ") + condition;
    for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c) {
            const JetValue& v = rs.value(c);
            if (JetIsNull(v))
                cells << QStringLiteral("<null>");
            else if (const auto* d = std::get_if<double>(&v))
                cells << QString::number(*d, 'g', 17);
            else
                cells << rs.getText(c);
        }
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

// The voucher tables of a year file, for a before-and-after comparison.
inline QHash<QString, QStringList> DumpVoucherTables(JetDb& db)
{
    QHash<QString, QStringList> dump;
    for (const char* table : {"CERDIR", "P0", "PM", "CERCLS", "Flxz", "SYSTAB"}) {
        const QString name = QString::fromLatin1(table);
        if (db.TableExists(name))
            dump[name] = DumpTable(db, name);
    }
    return dump;
}

// What every voucher scenario must leave behind in a year file:
// 1. every posted header (MK "4") balances, |sum of F x MY| <= 0.001, and the lines (and
//    split lines) of every header carry its MK;
// 2. the vouchers of the months closed when the checker was made are unchanged;
// 3. no two headers share a month and number.
// Make the checker before the scenario and ask it for violations afterwards.
class VoucherInvariants {
public:
    explicit VoucherInvariants(JetDb& db) : m_db(db)
    {
        m_closed = closedMonthCode();
        m_closedRows = closedRows();
    }

    QStringList violations()
    {
        QStringList found;
        QSet<QString> keys;
        const bool hasPm = m_db.TableExists(QStringLiteral("PM"));
        for (JetRecordset h = m_db.OpenRecordset(QStringLiteral("Select TT,CER,MK From CerDir")); !h.isEOF(); h.moveNext()) {
            const QString tt = h.getText(0), cer = h.getText(1), mk = h.getText(2);
            const QString name = tt + u'_' + cer;
            // The engine compares numbers ignoring case and trailing blanks.
            if (const QString key = tt.trimmed().toUpper() + u'_' + cer.trimmed().toUpper(); keys.contains(key))
                found << name + QStringLiteral(": the month holds the number twice");
            else
                keys.insert(key);
            double sum = 0.0;
            for (JetRecordset p = m_db.OpenRecordset(QStringLiteral("Select F,MY,MK From P0 Where TT=? And CER=?"), {tt, cer});
                 !p.isEOF(); p.moveNext()) {
                sum += p.getLong(0) * p.getDouble(1);
                if (p.getText(2) != mk)
                    found << name + QStringLiteral(": a line has MK ") + p.getText(2) + QStringLiteral(", the header ") + mk;
            }
            if (mk == QStringLiteral("4") && std::fabs(sum) > 0.001 + 1e-9)
                found << name + QStringLiteral(": posted but out of balance by ") + QString::number(sum, 'g', 17);
            if (hasPm)
                for (JetRecordset p = m_db.OpenRecordset(QStringLiteral("Select MK From PM Where TT=? And CER=?"), {tt, cer});
                     !p.isEOF(); p.moveNext())
                    if (p.getText(0) != mk)
                        found << name + QStringLiteral(": a split line has MK ") + p.getText(0);
        }
        if (closedRows() != m_closedRows)
            found << QStringLiteral("a voucher of a closed month (up to %1) changed").arg(m_closed);
        return found;
    }

private:
    QString closedMonthCode()
    {
        JetRecordset rs = m_db.OpenRecordset(QStringLiteral("Select MM From SYSTAB"));
        return QStringLiteral("%1").arg(rs.isEOF() ? 0 : rs.getLong(0), 2, 10, QLatin1Char('0'));
    }
    // The voucher rows of the closed months; opening-balance rows belong to no voucher.
    QStringList closedRows()
    {
        const QString condition = QStringLiteral("TT<='%1' And CER<>''").arg(m_closed);
        QStringList rows;
        for (const char* table : {"CERDIR", "P0", "PM"})
            if (m_db.TableExists(QString::fromLatin1(table)))
                rows << QString::fromLatin1(table) + u':' + DumpTable(m_db, QString::fromLatin1(table), condition).join(u'\n');
        return rows;
    }

    JetDb& m_db;
    QString m_closed;
    QStringList m_closedRows;
};

// Fails the test with each violation.
#define EXPECT_VOUCHER_INVARIANTS(checker)                                                                    \
    do {                                                                                                      \
        const QStringList zqViolations = (checker).violations();                                              \
        EXPECT_TRUE(zqViolations.isEmpty()) << zqViolations.join(QStringLiteral("\n")).toStdString();        \
    } while (0)
