/*
 * Gives tests of the report tree an application to run in: services with an operator, rights and a
 * log, an opener that records instead of showing an editor, and helpers that fill and read a year
 * file. MakeReportYearFile has to run before AddReport and AddSubTable, which write into its
 * tables. A dialog that blocks the test is answered by a WhenModal call made beforehand.
 */
#pragma once

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "platform/db/JetDb.h"
#include "report/BbDataType.h"
#include "report/VkbbData.h"
#include "support/StubAppServices.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QSet>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The application as the report tree sees it: the year file, the logged-in operator and
// his rights, and an operation log.
class ReportServices : public StubAppServices {
public:
    explicit ReportServices(JetDb* year) : StubAppServices(year) { m_task.m_nTask = 1; }

    // The set counts only once a test turns allRights off.
    bool HasRight(const QString& code) const override { return allRights || rights.contains(code); }
    bool IsLogOn() const override { return true; }
    CVkYearFile* GetYearFilePtr() override { return &yearFile; }
    CVkLogDb* GetLogTaskPtr() override { return &m_task; }
    // Stays null until a test opens the log.
    JetDb* GetLogDatabasePtr() override { return log.IsOpen() ? &log : nullptr; }

    void SetOperator(const QString& number) { yearFile.SetPathAndOperator(QString(), number); }

    bool allRights = true;
    QSet<QString> rights;
    CVkYearFile yearFile;
    JetDb log;

private:
    CVkLogDb m_task;
};

// Records what the tree asks the report editor to open.
class RecordingOpener : public CVkbbReportOpener {
public:
    // There is one static slot, so keep one instance alive at a time: the destructor clears the
    // slot whoever filled it last.
    RecordingOpener() { CBbDataType::SetReportOpener(this); }
    ~RecordingOpener() override { CBbDataType::SetReportOpener(nullptr); }

    QObject* OpenReport(const QString& path, int form, std::int32_t nNo, const QString& sSubNo, bool readOnly) override
    {
        calls << QStringLiteral("%1|%2|%3|%4|%5").arg(path).arg(form).arg(nNo).arg(sSubNo).arg(readOnly);
        return &document;
    }
    void SetNewSubTableEntry(QObject*, const QString& name, const QString& reportingNumber) override
    {
        entries << name + u'|' + reportingNumber;
    }

    QStringList calls;
    QStringList entries;
    QObject document;
};

// Runs `act` on the next modal dialog of type T as soon as it is shown.
template <class T>
void WhenModal(std::function<void(T*)> act)
{
    // Polls every millisecond until the active modal dialog is a T and ignores others. It stops
    // before calling `act`, which may run an event loop of its own and would otherwise be entered
    // again. Being inside the timer's own signal, it uses deleteLater.
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// A year file with the report tables, the unit table and the variables, made by the module.
inline void MakeReportYearFile(JetDb& db, const QString& path)
{
    JetDb::SetDefaultBusyTimeout(200);
    db.Create(path);
    db.Execute(QStringLiteral("CREATE TABLE VKVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),"
                              "NTYPE LONG)"),
               dbFailOnError);
    // The module does not create the unit table, so it is added here.
    db.Execute(QStringLiteral("CREATE TABLE CKDW(KNO CHAR(4),Na CHAR(40),Path CHAR(255))"), dbFailOnError);
    CBbDataType module;
    module.CreateTables(db);
}

// A stored 2 x 2 report.
inline void AddReport(JetDb& db, int number, const QString& name, const QString& modifyPassword = QString())
{
    CVkbbData data;
    data.SetGridSize(2, 2);
    data.sNa = name;
    data.sTabNa = name;
    data.sWritePsd = modifyPassword;
    ASSERT_TRUE(data.SaveToDb(number, QString(), false, db));
}

inline void AddSubTable(JetDb& db, int number, const QString& subNumber, const QString& name)
{
    // Writes just the catalogue entry, without cell texts. The number is stored as given, so a
    // nested one needs the backslash form.
    db.Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,'')"),
               {std::int64_t(number), subNumber, name}, dbFailOnError);
}

// Trims each value, so it cannot show blanks at the end of a text.
inline QStringList Rows(JetDb& db, const QString& sql)
{
    QStringList out;
    for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
        QStringList values;
        for (int c = 0; c < rs.columnCount(); ++c)
            values << rs.getText(c).trimmed();
        out << values.join(u'|');
    }
    return out;
}
