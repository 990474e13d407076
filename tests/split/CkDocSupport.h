#pragma once

#include "SplitStoreFixture.h"
#include "support/VoucherDocSupport.h"

#include "platform/Prompt.h"
#include "split/CkDoc.h"
#include "voucher/ZwCerDir.h"

#include <memory>

// The split store's year file with what a voucher of split lines needs besides:
//   1805     split by category 2 (two projects), category 3 (one project, 301) and unit
//   2101     a plain subject
// category 2 carries quantities. Operator 101 is logged in.
class CkDocTest : public SplitStoreTest {
protected:
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                  "Values('1805','科目1805',1,'a','0','','',1,0,'2','3','1')"),
                   dbFailOnError);
        db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                  "Values('2101','科目2101',1,'0','0','','',1,0,'','','')"),
                   dbFailOnError);
        db.Execute(QStringLiteral("Insert Into PRG(KNO,NA,UN) Values('301','项目301','')"), dbFailOnError);
        db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9011,2,'工程','1')"), dbFailOnError);
    }

    using Row = VoucherRow;
    static void setRows(CVkzwpzDoc& doc, std::initializer_list<Row> rows) { SetVoucherRows(doc, rows); }

    // A stored, unreviewed voucher 01_<number> of operator 101 with its lines (no split line).
    void storeVoucher(const QString& number, std::initializer_list<Row> rows)
    {
        CZwCerDir header;
        header.T = QStringLiteral("20070115");
        header.TT = QStringLiteral("01");
        header.CER = number;
        header.OPP = QStringLiteral("101");
        header.LY = QStringLiteral("0");
        header.MK = QStringLiteral("0");
        header.bz = QStringLiteral("0");
        CZwP0Array lines;
        for (const Row& r : rows) {
            CZwP0 line;
            line.MRY = QString::fromUtf16(r.summary);
            line.KNO = QString::fromLatin1(r.subject);
            const bool debit = *r.debit != 0;
            line.F = debit ? 1 : -1;
            line.MY = QString::fromLatin1(debit ? r.debit : r.credit).toDouble();
            lines << line;
        }
        JetTransaction transaction(db());
        ASSERT_TRUE(CZwCerDir::Insert(header, db()));
        ASSERT_TRUE(InsertVoucherEntries(header, lines, db()));
        transaction.commit();
    }

    std::unique_ptr<CCkDoc> newDoc() { return NewVoucherDoc<CCkDoc>(); }
    std::unique_ptr<CCkDoc> openDoc(const QString& key) { return OpenVoucherDoc<CCkDoc>(key); }

    // The current line made row `row`, with an attached line per (first, second, unit, amount).
    struct Attached {
        const char* first;
        const char* second;
        const char* unit;
        const char* amount;
    };
    static void typeAttached(CCkDoc& doc, int row, std::initializer_list<Attached> lines)
    {
        ASSERT_EQ(doc.SelectVoucherLine(row), 2);
        const int start = doc.GetAttachedCount();
        doc.ResizeAttached(int(lines.size()));
        int n = start;
        for (const Attached& a : lines) {
            const int i = doc.GetAttachedIndex(n);
            ASSERT_LT(i, doc.m_attached.size());
            // Codes as the pane stores them: the category digit and the typed code.
            doc.m_attached[i].KNOx[0] = QString::fromLatin1(a.first);
            doc.m_attached[i].KNOx[1] = QString::fromLatin1(a.second);
            doc.m_attached[i].DW = QString::fromLatin1(a.unit);
            doc.SetAttachedCell(n, doc.FindAttachedColumn(CCkDoc::AC_AMOUNT), QString::fromLatin1(a.amount));
            ++n;
        }
    }
};
