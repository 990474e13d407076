#include "support/JetFixture.h"

#include <QStringList>

namespace {

class JetForEachRowTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        exec({"Insert Into P0(T,CER,KNO,F,MY,NU,MK) Values('20070105','0001','1001',1,12.5,Null,'4')",
              "Insert Into P0(T,CER,KNO,F,MY,NU,MK) Values('20070106','0002','1002-ab  ',-1,7,2.25,'4')",
              "Insert Into P0(T,CER,KNO,F,MY,NU,MK) Values(Null,Null,Null,Null,Null,Null,Null)",
              "Insert Into P0(T,CER,KNO,F,MY,NU,MK) Values('20070107','0003','中文科目',1,0.1,3,'1')"});
    }
    // Every row of a pass as text: value by value, with what getText, getDouble and textView give.
    QStringList pass(const QString& sql, const JetValues& params = {})
    {
        QStringList rows;
        db.ForEachRow(sql, params, [&](const JetRow& row) {
            QStringList cells;
            for (int c = 0; c < row.columnCount(); ++c) {
                QString cell = row.getText(c);
                if (!std::holds_alternative<QString>(row.value(c)))
                    cell += u'|' + QString::number(row.getDouble(c), 'g', 17);
                else
                    EXPECT_EQ(QString::fromUtf8(row.textView(c)), row.getText(c));
                cells << cell;
            }
            rows << cells.join(u';');
        });
        return rows;
    }
    // The same rows as the recordset reads them.
    QStringList recordset(const QString& sql, const JetValues& params = {})
    {
        QStringList rows;
        for (JetRecordset rs = db.OpenRecordset(sql, params); !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int c = 0; c < rs.columnCount(); ++c) {
                QString cell = rs.getText(c);
                if (!std::holds_alternative<QString>(rs.value(c)))
                    cell += u'|' + QString::number(rs.getDouble(c), 'g', 17);
                cells << cell;
            }
            rows << cells.join(u';');
        }
        return rows;
    }
};

// A pass hands out the rows and values a recordset of the same statement holds, texts
// right-trimmed and Null as 0 or "", and leaves the connection's large cache as it was.
TEST_F(JetForEachRowTest, GivesTheRecordsetsRowsAndValues)
{
    const int cache = cacheSize();
    const struct {
        const char* sql;
        JetValues params;
    } cases[] = {
        {"Select KNO,T,F,MY,NU,MK From P0", {}},
        {"Select KNO+'-x',F*MY,iif(T>='20070106' And Cer<>'',1,0),Len(KNO) From P0 Where MK='4'", {}},
        {"Select KNO,Sum(F*MY) From P0 Group By KNO Order By KNO", {}},
        {"Select MY From P0 Where KNO=?", {QStringLiteral("1002-AB")}},
        {"Select KNO From P0 Where KNO='9999'", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        const QStringList expected = recordset(sql, c.params);
        EXPECT_EQ(pass(sql, c.params), expected);
    }
    EXPECT_EQ(pass(QStringLiteral("Select KNO,MY From P0 Where F=-1")), QStringList{QStringLiteral("1002-ab;7|7")});
    EXPECT_EQ(cacheSize(), cache);
}

// What a statement or a visit raises reaches the caller as the layer's error, with the Jet
// text; the connection goes on reading afterwards, with its own cache.
TEST_F(JetForEachRowTest, ErrorsReachTheCallerAndTheConnectionGoesOn)
{
    const int cache = cacheSize();
    const auto ignore = [](const JetRow&) {};
    const struct {
        const char* sql;
        JetErrorClass kind;
    } refused[] = {
        {"Select KNO From", JetErrorClass::Syntax},
        {"Delete From P0", JetErrorClass::Syntax},
        {"Select Nothing From P0", JetErrorClass::MissingObject},
        {"Select KNO From P0 Where F=?", JetErrorClass::Syntax},  // a parameter with no value
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sql);
        try {
            db.ForEachRow(QString::fromUtf8(c.sql), {}, ignore);
            ADD_FAILURE() << "accepted";
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.jetSql(), QString::fromUtf8(c.sql));
        }
    }
    // A text that is no number, read as one, stops the pass at that row.
    int seen = 0;
    EXPECT_THROW(db.ForEachRow(QStringLiteral("Select KNO From P0 Where KNO Is Not Null Order By T Desc"), {},
                               [&](const JetRow& row) {
                                   ++seen;
                                   row.getDouble(0);
                               }),
                 JetError);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(cacheSize(), cache);
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From P0")), 4.0);
}

// A visit may read the same database, also more statements than the layer keeps prepared
// and the pass's own text; the pass still sees every row once.
TEST_F(JetForEachRowTest, AVisitMayReadTheSameDatabase)
{
    const QString sql = QStringLiteral("Select KNO From P0 Order By KNO");
    QStringList outer;
    int inner = 0;
    db.ForEachRow(sql, {}, [&](const JetRow& row) {
        outer << row.getText(0);
        for (int i = 0; i < 100; ++i)
            inner += int(number(QStringLiteral("Select Count(*)+%1 From P0").arg(i)) > 0);
        inner += int(column(sql).size());
    });
    EXPECT_EQ(outer, column(sql));
    EXPECT_EQ(inner, 4 * (100 + 4));
}

// A database that formulas reach runs passes too, through the small cache while its own is
// cold, with its hidden tables still refused.
TEST_F(JetForEachRowTest, RunsOnAConnectionRestrictedToQueries)
{
    exec(QStringLiteral("Create Table OPR(OPNO CHAR(3),PSD CHAR(20))"));
    db.RestrictToQueries({QStringLiteral("OPR")});
    const int cache = cacheSize();
    ASSERT_LT(cache, -2000);
    int during = 0;
    db.ForEachRow(QStringLiteral("Select KNO From P0"), {}, [&](const JetRow&) { during = cacheSize(); });
    EXPECT_EQ(during, -2000);
    EXPECT_EQ(cacheSize(), cache);
    EXPECT_EQ(pass(QStringLiteral("Select Count(*) From P0")), QStringList{QStringLiteral("4|4")});
    EXPECT_THROW(db.ForEachRow(QStringLiteral("Select * From Opr"), {}, [](const JetRow&) {}), JetError);
}

} // namespace
