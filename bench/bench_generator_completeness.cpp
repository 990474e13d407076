// The voucher generator's completeness check of the warehouse-goods category on an inventory
// file of 20 warehouses and 5,000 goods (100,000 tuples), against merely reading those
// tuples. Prints the times of each round and `ratio check/read: X`, the median.
#include "Offscreen.h"
#include "data/VkDbset.h"
#include "generator/PzMaker.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// 20 warehouses; 50 goods classes of 99 items each (5,000 codes); every class but the last
// associated in every warehouse, so the last class's 99 items are reported in each warehouse.
void MakeFiles(JetDb& ledger, JetDb& inventory, int warehouses, int classes)
{
    ledger.Execute(QStringLiteral("CREATE TABLE SysCsTab(Cs LONG,CsN LONG,CsNa CHAR(200),CsVal CHAR(200))"), dbFailOnError);
    ledger.Execute(QStringLiteral("CREATE TABLE SUBT(KNO CHAR(25),OP CHAR(1))"), dbFailOnError);
    ledger.Execute(QStringLiteral("CREATE TABLE PzMakerKno(Fn Long,Rn Long,ZWNO Char(25),FNO1 CHAR(25),FNO2 CHAR(25),"
                                  "FNO3 CHAR(25),FNO4 CHAR(25),FNO5 CHAR(25))"),
                   dbFailOnError);
    inventory.Execute(QStringLiteral("CREATE TABLE GdLib(KNo CHAR(4),Na CHAR(40))"), dbFailOnError);
    inventory.Execute(QStringLiteral("CREATE TABLE CH(KNO CHAR(20),NA CHAR(50))"), dbFailOnError);
    {
        JetTransaction transaction(inventory);
        for (int w = 1; w <= warehouses; ++w)
            inventory.Execute(QStringLiteral("Insert Into GdLib(KNo,Na) Values(?,'库')"),
                              {QString::number(w).rightJustified(2, u'0')}, dbFailOnError);
        for (int c = 1; c <= classes; ++c) {
            inventory.Execute(QStringLiteral("Insert Into CH(KNO,NA) Values(?,'类')"), {QString::number(c)},
                              dbFailOnError);
            for (int i = 1; i <= 99; ++i)
                inventory.Execute(QStringLiteral("Insert Into CH(KNO,NA) Values(?,'货')"),
                                  {QString::number(c) + u'-' + QString::number(i)}, dbFailOnError);
        }
        transaction.commit();
    }
    // The association rows are the ledger's: a transaction of their own, since one transaction
    // never writes to two files that are not attached to one another.
    JetTransaction transaction(ledger);
    for (int c = 1; c < classes; ++c)
        ledger.Execute(QStringLiteral("Insert Into PzMakerKno(Fn,Rn,ZWNO,FNO1,FNO2,FNO3,FNO4,FNO5) "
                                      "Values(0,0,?,'',?,'','','')"),
                       {QStringLiteral("1243-%1").arg(c), QString::number(c)}, dbFailOnError);
    transaction.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessChosen();
    QApplication app(argc, argv);
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == u"--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    QTemporaryDir dir;
    JetDb ledger, inventory;
    ledger.Create(dir.filePath(QStringLiteral("2007.rwd")));
    inventory.Create(dir.filePath(QStringLiteral("2007.CHD")));
    MakeFiles(ledger, inventory, 20, 50);
    CPzMaker maker;
    maker.Load(ledger);

    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        VK_Dbset set(0, 0, 2, inventory);
        set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
        set.Open(CPzMaker::ListSourceCodes(0));
        long tuples = 0;
        for (; !set.IsEOF(); set.MoveNext())
            ++tuples;
        const double read = Seconds(start);

        PromptScript script;
        start = Clock::now();
        const bool complete = maker.CheckCompleteness(0, 0, inventory);
        const double check = Seconds(start);
        if (complete || script.messages().size() != 1 || !script.messages()[0].contains(QStringLiteral("50-1 "))) {
            std::fprintf(stderr, "the check did not report the last class's items\n");
            return 1;
        }
        std::printf("round %d: %ld tuples, read %.3f s, check %.3f s, ratio %.2f\n", r + 1, tuples, read, check,
                    check / read);
        ratios.push_back(check / read);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio check/read: %.2f\n", ratios[ratios.size() / 2]);
    return 0;
}
