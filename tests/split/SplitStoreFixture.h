#pragma once

#include "ledger/LedgerTestSupport.h"

#include "split/CkType.h"

#include <QStringList>

// A year file (2007, default calendar) for the split store: unit code length 4 and
//   1001     a plain subject
//   1801     split by project category 1 and by unit
//   1802     split by project category 2 only
//   1803     split by both categories, no unit
// project subjects 101 (10101, 10102), 102, 201 (20101, 20102); units 0001 甲, 0003 乙.
// Split lines are added by each test through addLine.
class SplitStoreTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile([this](JetDb& db) { fill(db); });
        GetCkType()->CreateTables(db());
    }

    virtual void fill(JetDb& db)
    {
        db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9150,101,'','4')"), dbFailOnError);
        const struct {
            const char* code;
            const char* op;
            const char* k0;
            const char* k1;
            const char* dw;
        } subjects[] = {{"1001", "0", "", "", ""},
                        {"1801", "a", "1", "", "1"},
                        {"1802", "a", "", "2", ""},
                        {"1803", "a", "1", "2", ""}};
        for (const auto& s : subjects)
            db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                      "Values(?,?,1,?,'0','','',1,0,?,?,?)"),
                       {QString::fromLatin1(s.code), QStringLiteral("科目") + QString::fromLatin1(s.code),
                        QString::fromLatin1(s.op), QString::fromLatin1(s.k0), QString::fromLatin1(s.k1),
                        QString::fromLatin1(s.dw)},
                       dbFailOnError);
        for (const char* code : {"101", "10101", "10102", "102", "201", "20101", "20102"})
            db.Execute(QStringLiteral("Insert Into PRG(KNO,NA,UN) Values(?,?,'吨')"),
                       {QString::fromLatin1(code), QStringLiteral("项目") + QString::fromLatin1(code)}, dbFailOnError);
        addUnit(db, QStringLiteral("0001"), QStringLiteral("甲"));
        addUnit(db, QStringLiteral("0003"), QStringLiteral("乙"));
    }

    static void addUnit(JetDb& db, const QString& code, const QString& name, const QString& path = QString())
    {
        db.Execute(QStringLiteral("Insert Into CkDw(KNO,NA,Path) Values(?,?,?)"), {code, name, path}, dbFailOnError);
    }

    struct Line {
        QString kno = QStringLiteral("1801");
        QString kno0;
        QString kno1;
        QString dw;
        int f = 1;
        double my = 0;
        double nu = 0;
        QString tt = QStringLiteral("01");
        QString cer = QStringLiteral("0001");  // "" for an opening line
        QString mk = QStringLiteral("4");
        QString jc = QStringLiteral("0");
        QString t;    // default: the 15th of the month (the 1st for an opening line)
        QString mry;
        QString opno = QStringLiteral("101");
        int rn = 1;
    };
    static void addLine(JetDb& db, const Line& l)
    {
        const QString t = !l.t.isEmpty() ? l.t
                          : l.cer.isEmpty() ? QStringLiteral("20070101")
                                            : QStringLiteral("2007") + l.tt + QStringLiteral("15");
        db.Execute(QStringLiteral("Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
                                  "Values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,'0','0',?)"),
                   {t, l.cer, std::int64_t(l.rn), l.mry, l.kno, l.kno0, l.kno1, l.dw, std::int64_t(l.f), l.my, l.nu,
                    l.mk, l.tt, l.opno, l.jc},
                   dbFailOnError);
    }

    // One split line of a table of lines: the month is the date's.
    struct LineRow {
        const char* t;
        const char* cer;
        const char* kno0;
        const char* dw;
        int f;
        double my, nu;
        const char* mk;
        const char* jc;
        const char* kno;
        const char16_t* mry = u"";
        const char* opno = "101";
    };
    static void addLines(JetDb& db, const QList<LineRow>& rows)
    {
        for (const LineRow& r : rows) {
            Line line;
            line.t = QString::fromLatin1(r.t);
            line.tt = line.t.mid(4, 2);
            line.cer = QString::fromLatin1(r.cer);
            line.kno = QString::fromLatin1(r.kno);
            line.kno0 = QString::fromLatin1(r.kno0);
            line.dw = QString::fromLatin1(r.dw);
            line.f = r.f;
            line.my = r.my;
            line.nu = r.nu;
            line.mk = QString::fromLatin1(r.mk);
            line.jc = QString::fromLatin1(r.jc);
            line.mry = QString::fromUtf16(r.mry);
            line.opno = QString::fromLatin1(r.opno);
            addLine(db, line);
        }
    }

    // Lines of subject 1801 (first project and unit) for the ledger's books:
    //   opening 10101/0001 100
    //   0001 Jan: 10101/0001 debit 10, 10102/0003 credit 4
    //   0002 Feb: 102/0001 debit 3          0003 Feb: 10101 without unit debit 6
    //   0004 Mar: 10102/0003 credit 2, not reviewed
    //   a reported-in line from 0001 that never counts
    static QList<LineRow> ledgerLines1801()
    {
        return {
            {"20070101", "", "10101", "0001", 1, 100, 0, "4", "0", "1801", u"上年结转"},
            {"20070110", "0001", "10101", "0001", 1, 10, 0, "4", "0", "1801", u"一月"},
            {"20070110", "0001", "10102", "0003", -1, 4, 0, "4", "0", "1801", u"一月"},
            {"20070220", "0002", "102", "0001", 1, 3, 0, "4", "0", "1801", u"二月甲"},
            {"20070225", "0003", "10101", "", 1, 6, 0, "4", "0", "1801", u"二月乙"},
            {"20070305", "0004", "10102", "0003", -1, 2, 0, "0", "0", "1801", u"三月"},
            {"20070115", "0000", "10101", "0001", 1, 900, 0, "4", "1", "1801", u"报入"},
        };
    }

    // Every later update of the table fails, as a full disk or a lock would.
    void breakUpdates(const QString& table)
    {
        db().ExecuteNative(QStringLiteral("CREATE TRIGGER %1_broken BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT,'disk "
                                          "full'); END")
                               .arg(table));
    }
};
