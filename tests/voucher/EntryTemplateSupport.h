/*
 * Gives the entry template tests a ledger with known March sums, short builders for templates and
 * lines, and text dumps of tables and log for comparing. SetUp() posts the ledger into the year
 * that the base fixture prepares, while the second year file and the operation log are made only
 * when a test asks for them. TearDown() closes those two before the base fixture cleans up.
 */
#pragma once

#include "VoucherTestSupport.h"
#include "admin/VkLogDb.h"
#include "voucher/ZwAutCer.h"

#include <memory>

// The voucher year 2007 with expense subjects 6602 (a parent of 6602-1 and 6602-2) and 6603,
// and posted lines in March: 6602-1 debit 1000.00, 6602-2 debit 0 (a zero child), 6603
// debit 12.3456 with quantity 1.23456.
class EntryTemplateTest : public VoucherTest {
public:
    void SetUp() override
    {
        VoucherTest::SetUp();
        // Levels matter to the run tests: 6602 at level 1 has children at level 2 and must be
        // expanded, while 6603 has none and is itself a lowest-level subject.
        const struct {
            const char* code;
            const char16_t* name;
            int level;
        } subjects[] = {{"6602", u"管理费用", 1}, {"6602-1", u"工资", 2}, {"6602-2", u"办公费", 2}, {"6603", u"财务费用", 1}};
        for (const auto& s : subjects)
            exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values(?,?,?,'','','',0,0)"),
                 {QString::fromLatin1(s.code), QString::fromUtf16(s.name), std::int64_t(s.level)});
        postLine(1, QStringLiteral("6602-1"), 1, 1000.0, 0.0);
        postLine(2, QStringLiteral("6602-2"), 1, 0.0, 0.0);
        postLine(3, QStringLiteral("6603"), 1, 12.3456, 1.23456);
        // The credit equals the debits, 1000.00 + 0 + 12.3456 = 1012.3456, so the posted voucher
        // balances.
        postLine(4, QStringLiteral("1001"), -1, 1012.3456, 0.0);
    }
    void TearDown() override
    {
        // Not every test opens the second year or the log, hence the two checks before closing.
        if (m_other)
            m_other->Close();
        if (app.GetLogDatabasePtr()->IsOpen())
            app.GetLogDatabasePtr()->Close();
        VoucherTest::TearDown();
    }

    // Adds one line to voucher 0001 of 2007-03-10; f is 1 for debit and -1 for credit. The date
    // lies in March so that runs dated 2007-03-31 find the line.
    void postLine(int rn, const QString& kno, int f, double my, double nu)
    {
        exec(QStringLiteral("Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                            "Values('20070310','0001',?,'费用',?,?,?,?,'4','03','201','0','0')"),
             {std::int64_t(rn), kno, std::int64_t(f), my, nu});
    }

    // Builds the record in memory only; it is stored once the test calls Insert() or Update() on
    // it.
    static CZwAutDir tmpl(const QString& n, const QString& name, int bz = 0)
    {
        CZwAutDir record;
        record.N = n;
        record.NA = name;
        record.bz = bz;
        return record;
    }
    static CZwAutCer entry(const QString& rn, const QString& kno, const QString& fml = QStringLiteral("100"),
                           int direction = 1)
    {
        CZwAutCer line;
        line.RN = rn;
        line.MRY = QStringLiteral("摘要") + rn;
        line.KNO = kno;
        line.direction = direction;
        line.FML = fml;
        return line;
    }

    using VoucherTest::column;
    // Reads the first column from a database of the caller's choice. The using declaration above
    // is needed because this overload would otherwise hide the ones in VoucherTest.
    QStringList column(const QString& sql, const JetValues& params, JetDb& on)
    {
        QStringList out;
        for (JetRecordset rs = on.OpenRecordset(sql, params); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    // Both template tables, row by row, templates first.
    QStringList dumpTemplates(JetDb& on)
    {
        // Sorting by number makes two dumps comparable whatever order the rows are stored in, and
        // RTrim keeps trailing blanks out of the comparison.
        QStringList rows;
        for (JetRecordset rs = on.OpenRecordset(QStringLiteral("Select N,RTrim(NA),RTrim(bz) From AutDir Order By N"));
             !rs.isEOF(); rs.moveNext())
            rows << QStringList({QStringLiteral("AutDir"), rs.getText(0), rs.getText(1), rs.getText(2)}).join(u'|');
        for (JetRecordset rs = on.OpenRecordset(QStringLiteral("Select N,RN,RTrim(MRY),RTrim(KNO),F,RTrim(FML),RTrim(FMLNU) "
                                                               "From AutCer Order By N,RN"));
             !rs.isEOF(); rs.moveNext()) {
            QStringList row{QStringLiteral("AutCer")};
            // 7 is the number of columns in the select above; the two have to change together.
            for (int i = 0; i < 7; ++i)
                row << rs.getText(i);
            rows << row.join(u'|');
        }
        return rows;
    }
    // A second year file 2008 made the same way.
    JetDb& otherYear()
    {
        // The file is created on the first call and the same database is returned afterwards. It
        // gets the system tables but none of the subjects or posted lines from SetUp().
        if (!m_other) {
            m_other = std::make_unique<JetDb>();
            m_other->Create(folders.path(QStringLiteral("2008.rwd")));
            app.CreateSystemTables(*m_other);
        }
        return *m_other;
    }

    // Saves a picture of the window when ZQ_SNAPSHOT_DIR names a folder (runs under a real
    // display); otherwise nothing.
    static void snapshot(QWidget& window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZQ_SNAPSHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }
    // Switches the operation log on, into a fresh log file.
    void startLog()
    {
        app.SetLogOn(true);
        JetDb& log = *app.GetLogDatabasePtr();
        // The log file and its tables have to exist before the tested command writes its first
        // entry; TearDown() closes the file.
        log.Create(folders.path(QStringLiteral("2007_test.vlg")));
        CVkLogDb::CreateTables(log);
    }
    // "code|note" of every log entry, in the order written.
    QStringList logEntries()
    {
        QStringList out;
        for (JetRecordset rs = app.GetLogDatabasePtr()->OpenRecordset(QStringLiteral("SELECT nTaskID,sNote FROM VkLog"));
             !rs.isEOF(); rs.moveNext())
            out << rs.getText(0) + u'|' + rs.getText(1);
        return out;
    }

private:
    // Null until otherYear() is first called; the fixture owns it, so references handed out end
    // with the test.
    std::unique_ptr<JetDb> m_other;
};
