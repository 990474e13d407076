#pragma once

// Two record classes that exercise the coded-record base the way the system's own classes
// do: a subject-like table with a level field and two referring tables, and a partner-like
// table without a level field, with a double and a second key field.

#include "data/VkData.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "support/JetFixture.h"

#include <algorithm>

// SUBT: CLAS (level), DLF, KNO (code), NA (name), OP. Voucher lines P0 and currencies WBT
// refer to subjects.
class TestSubject : public CVkData {
public:
    enum { CLAS = 0, DLF = 1 };
    enum { KNO = 0, NA = 1, OP = 2 };

    TestSubject() { AllocateFields(); }
    TestSubject(const QString& code, const QString& name = QString(), const QString& op = QStringLiteral("0"))
        : TestSubject()
    {
        m_textValues[KNO] = code;
        m_textValues[NA] = name;
        m_textValues[OP] = op;
    }

    std::unique_ptr<CVkData> CreateObject() const override { return std::make_unique<TestSubject>(); }
    void AllocateFields() override
    {
        m_longValues.resize(2);
        m_doubleValues.resize(0);
        m_textValues.resize(3);
    }
    void GetTableInfo(QString& table, QStringList& fields) override
    {
        table = QStringLiteral("Subt");
        const char* declared[] = {"|CLAS", "DLF", " #-#KNO ", "?NA", "OP"};
        for (int i = 0; i < fields.size(); ++i)
            fields[i] = QString::fromLatin1(declared[i]);
    }
    void GetReferenceQueries(QStringList& queries) override
    {
        const QString c = JetEscape(m_textValues[KNO]);
        queries << QStringLiteral("P0 Where KNO='%1' Or KNO Like '%1-*'").arg(c)
                << QStringLiteral("Wbt Where HO='%1' Or HO Like '%1-*'").arg(c);
    }
    void RecodeReferences(JetDb& db, const CVkData& old) override
    {
        const QString oldCode = old.m_textValues[KNO];
        const QString n = JetEscape(m_textValues[KNO]);
        const QString o = JetEscape(oldCode);
        db.Execute(QStringLiteral("Update P0 Set KNO='%1'+Mid(KNO,%2) Where KNO='%3' Or KNO Like '%3-*'")
                       .arg(n)
                       .arg(oldCode.size() + 1)
                       .arg(o),
                   dbFailOnError);
        if (failInRecode)
            db.Execute(QStringLiteral("Update NoSuchTable Set HO='x'"), dbFailOnError);
        db.Execute(QStringLiteral("Update Wbt Set HO='%1'+Mid(HO,%2) Where HO='%3' Or HO Like '%3-*'")
                       .arg(n)
                       .arg(oldCode.size() + 1)
                       .arg(o),
                   dbFailOnError);
    }
    void GetEditFields(CVkFieldDescArray& fields) override
    {
        fields[CLAS].Set(QStringLiteral("级次"), QStringLiteral("NUMBER 1 13"), 0, 0);
        fields[2 + KNO].Set(QStringLiteral("科目代码"), QStringLiteral("CLASSNOSTRING"), 12, 25, 0);
        fields[2 + NA].Set(QStringLiteral("科目名称"), QStringLiteral("MDBSTRING"), 30, 0, 0);
        fields[2 + OP].Set(QStringLiteral("使用标志"), QString(), 0, 0);
    }
    bool ValidateField(CVkFieldDesc& field) override
    {
        // The use flag is a single state letter, refused by the subclass rather than by type.
        return field.m_strField != u"OP" || field.m_strValue.isEmpty() || field.m_strValue == u"0" ||
               field.m_strValue == u"1" || field.m_strValue == u"2" || field.m_strValue == u"xx";
    }
    // A flagged use flag of "0" is not written to a subject that has children.
    void AdjustBatchFlags(JetDb& db, CVkData& flags, const CVkData& values) override
    {
        if (flags.m_textValues[OP] == u"1" && values.m_textValues[OP] == u"0" && Find(db, VK_FIND_CHILDREN, false) > 0)
            flags.m_textValues[OP] = QStringLiteral("0");
    }

    QString code() const { return m_textValues[KNO]; }
    QString name() const { return m_textValues[NA]; }

    static inline bool failInRecode = false;
};

// FRD: RATE (double), YW (key), KNO (code), NA (name), NT0. Lines P3 refer to partners by
// FNO within the same YW.
class TestPartner : public CVkData {
public:
    enum { RATE = 0 };
    enum { YW = 0, KNO = 1, NA = 2, NT0 = 3 };

    TestPartner() { AllocateFields(); }
    TestPartner(const QString& yw, const QString& code, const QString& name = QString(), double rate = 0.0)
        : TestPartner()
    {
        m_textValues[YW] = yw;
        m_textValues[KNO] = code;
        m_textValues[NA] = name;
        m_doubleValues[RATE] = rate;
    }

    std::unique_ptr<CVkData> CreateObject() const override { return std::make_unique<TestPartner>(); }
    void AllocateFields() override
    {
        m_longValues.resize(0);
        m_doubleValues.resize(1);
        m_textValues.resize(4);
    }
    void GetTableInfo(QString& table, QStringList& fields) override
    {
        table = QStringLiteral("Frd");
        const char* declared[] = {"RATE", "#YW", "#-#KNO", "?NA", "NT0"};
        for (int i = 0; i < fields.size(); ++i)
            fields[i] = QString::fromLatin1(declared[i]);
    }
    void GetReferenceQueries(QStringList& queries) override
    {
        queries << QStringLiteral("P3 Where (FNO='%1' Or FNO Like '%1-*') And YW='%2'")
                       .arg(JetEscape(m_textValues[KNO]), JetEscape(m_textValues[YW]));
    }
    void RecodeReferences(JetDb& db, const CVkData& old) override
    {
        const QString oldCode = old.m_textValues[KNO];
        db.Execute(QStringLiteral("Update P3 Set FNO='%1'+Mid(FNO,%2) Where (FNO='%3' Or FNO Like '%3-*') And YW='%4'")
                       .arg(JetEscape(m_textValues[KNO]))
                       .arg(oldCode.size() + 1)
                       .arg(JetEscape(oldCode), JetEscape(old.m_textValues[YW])),
                   dbFailOnError);
    }
    void GetEditFields(CVkFieldDescArray& fields) override
    {
        fields[RATE].Set(QStringLiteral("税率"), QStringLiteral("NUMBER 0 1"), 0, 4);
        fields[1 + KNO].Set(QStringLiteral("客户代码"), QStringLiteral("CLASSNOSTRING"), 7, 14);
    }

    QString code() const { return m_textValues[KNO]; }
};

// A fresh year file with the partner tables beside the ledger's, and helpers to fill and
// read the tables the records live in.
class CodedRecordTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        exec({"CREATE TABLE FRD(RATE DOUBLE,YW CHAR(2),KNO CHAR(14),NA CHAR(20),NT0 CHAR(10))",
              "CREATE TABLE P3(YW CHAR(2),FNO CHAR(14),MY DOUBLE)"});
        TestSubject::failInRecode = false;
    }
    void TearDown() override { TestSubject::failInRecode = false; }

    // Stored as they stand, without the base's checks, so fixtures can hold any state.
    void subject(const QString& code, const QString& name, const QString& op = QStringLiteral("0"))
    {
        db.Execute(QStringLiteral("Insert Into Subt(KNO,NA,CLAS,OP,DLF) Values (?,?,?,?,0)"),
                   {code, name, std::int64_t(CountFields(code, u'-', QChar())), op}, dbFailOnError);
    }
    void line(const QString& code, double amount = 1.0)
    {
        db.Execute(QStringLiteral("Insert Into P0(KNO,MY,F) Values (?,?,1)"), {code, amount}, dbFailOnError);
    }
    void currency(const QString& number, const QString& code)
    {
        db.Execute(QStringLiteral("Insert Into Wbt(WNO,HO) Values (?,?)"), {number, code}, dbFailOnError);
    }
    void partner(const QString& yw, const QString& code, const QString& name, double rate = 0.0)
    {
        db.Execute(QStringLiteral("Insert Into Frd(RATE,YW,KNO,NA,NT0) Values (?,?,?,?,'')"), {rate, yw, code, name},
                   dbFailOnError);
    }
    void partnerLine(const QString& yw, const QString& code)
    {
        db.Execute(QStringLiteral("Insert Into P3(YW,FNO,MY) Values (?,?,1)"), {yw, code}, dbFailOnError);
    }

    // A whole table as sorted row texts, for before-and-after comparisons.
    QStringList table(const QString& name)
    {
        return tableOf(db, name);
    }
    static QStringList tableOf(JetDb& database, const QString& name)
    {
        QStringList rows;
        for (JetRecordset rs = database.OpenRecordset(QStringLiteral("Select * From ") + name); !rs.isEOF();
             rs.moveNext()) {
            QStringList cells;
            for (int c = 0; c < rs.columnCount(); ++c)
                cells << rs.getText(c);
            rows << cells.join(u'|');
        }
        rows.sort();
        return rows;
    }
    // "code:level:name" of every subject, in code order.
    QStringList subjects()
    {
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select KNO,CLAS,NA From Subt Order By KNO"));
             !rs.isEOF(); rs.moveNext())
            out << QStringLiteral("%1:%2:%3").arg(rs.getText(0)).arg(rs.getLong(1)).arg(rs.getText(2));
        return out;
    }
    QStringList lineCodes() { return sorted(column(QStringLiteral("Select KNO From P0"))); }
    QStringList currencyCodes() { return sorted(column(QStringLiteral("Select HO From Wbt"))); }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    static QStringList codesOf(const CVkDataArray& array, int textField)
    {
        QStringList out;
        for (int i = 0; i < array.GetSize(); ++i)
            out << array[i].m_textValues[textField];
        return out;
    }
};
