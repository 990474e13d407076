// The year-end carried through its dialog with every module's items, when the new year's file
// is held by another operator while one item is carried (the operator answers 取消), or the
// program dies in the middle of an item: each item left behind names its reason, an item
// whose prerequisite stayed behind is not run, and carrying again gives the new year one
// clean carry would have given, table by table.
#include "LedgerTestSupport.h"

#include "admin/VkYearEndDlg.h"
#include "ledger/ZwDataType.h"
#include "platform/Prompt.h"
#include "support/OtherOperatorLock.h"
#include "support/OtherProcess.h"

#include <QFile>
#include <QMap>
#include <QProgressBar>
#include <QThread>
#include <QTimerEvent>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The items of the three modules in the order the dialog lists them, with the item each
// needs carried first (its rows are referred to in the new year).
const QMap<QString, QString>& Prerequisites()
{
    static const QMap<QString, QString> needs{
        {u"外币汇率"_s, u"外币科目"_s},   {u"会计科目"_s, u"外币科目"_s},     {u"分录类型"_s, u"会计科目"_s},
        {u"会计分录模板"_s, u"会计科目"_s}, {u"会计账余额"_s, u"会计科目"_s},  {u"凭证生成器"_s, u"会计科目"_s},
        {u"固定资产"_s, u"会计科目"_s},   {u"单式账科目"_s, u"外币科目"_s},   {u"单式账账簿余额"_s, u"单式账科目"_s},
    };
    return needs;
}

// Every table of a year file, its rows written out and sorted: two files compare table by table.
QMap<QString, QStringList> TableRows(JetDb& db)
{
    QMap<QString, QStringList> out;
    for (const JetTableInfo& t : db.Tables()) {
        if (t.attributes & dbSystemObject)
            continue;
        QStringList rows;
        for (JetRecordset rs = db.OpenRecordset(u"Select * From "_s + t.name); !rs.isEOF(); rs.moveNext()) {
            QStringList values;
            for (int c = 0; c < rs.columnCount(); ++c)
                values << (rs.isNull(c) ? u"<null>"_s : rs.getText(c));
            rows << values.join(u'|');
        }
        rows.sort();
        out.insert(t.name.toUpper(), rows);
    }
    return out;
}

void ExpectSameTables(const QMap<QString, QStringList>& got, const QMap<QString, QStringList>& clean)
{
    EXPECT_EQ(got.keys(), clean.keys());
    for (auto it = clean.begin(); it != clean.end(); ++it)
        EXPECT_EQ(got.value(it.key()), it.value()) << "table " << it.key().toStdString();
}

class YearEndResumeTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        sourcePath = dir.file(u"2006.rwd"_s);
        pristinePath = dir.file(u"pristine.rwd"_s);
        MakeSource(sourcePath);
        // The new year as it was made, before any carry: each run starts from a copy.
        makeYearFile([](JetDb&) {});
        app.GetYearFile().Close();
        ASSERT_TRUE(QFile::copy(path, pristinePath));
    }

    // Last year: a currency and its rate, subjects (one in that currency), voucher classes, an
    // entry type, a template, posted balances, the generator's subject, an asset card, and the
    // single-entry books' subjects and balance. Enough subjects that a carry spans many rows.
    void MakeSource(const QString& file)
    {
        JetDb db;
        db.Create(file);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, 2006);
        JetTransaction transaction(db);
        ExecAll(db, {"Insert Into WBT(WNO,NA,HO) Values('0001','美元','1002')",
                     "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20061201',1,7.8)",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1002','美元户',1,'0','0','0001')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1601','固定资产',1,'0','0')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1601-1','房屋',2,'0','0')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1602','累计折旧',1,'0','0')",
                     "Insert Into CERCLS(CNO,NA) Values('1','收')",
                     "Insert Into FLXZ(KNO,NA,KNOj,KNOd) Values('01','现金收入','1001','6001')",
                     "Insert Into AUTDIR(N,NA) Values(1,'提现')",
                     "Insert Into AUTCER(N,RN,MRY,KNO,F) Values(1,1,'提现','1001',1)",
                     "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','1001',1,300,0,'4','01')",
                     "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',2,'a','1601-1',1,900,0,'4','01')",
                     // Balanced, as a year's books are: the carry checks the new openings.
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('4001','实收资本',4,'0','0')",
                     "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',3,'a','4001',-1,1200,0,'4','01')",
                     "Insert Into PzMakerKno(Fn,Rn,ZWNO) Values(1,1,'1001')",
                     "Insert Into AST(KNO,MO,ZO) Values('1601-1','1602','6601')",
                     "Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN) Values('101','现金',1,'0','0','')",
                     "Insert Into PX(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','101',1,50,0,'4','01')"});
        db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')"_s, dbFailOnError);
        for (int i = 1; i <= 60; ++i)
            db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values(?,'费用',1,'0','0')"_s,
                       {QString::number(6600 + i)}, dbFailOnError);
        transaction.commit();
    }

    void freshNewYear()
    {
        if (app.GetYearFile().IsOpen())
            app.GetYearFile().Close();
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(pristinePath, path));
        ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
    }

    // Opens the dialog, chooses every item and carries them. `beforeItem` runs as the bar
    // reaches each item's place (its index), before the item is carried.
    QStringList carryAll(const std::function<void(int)>& beforeItem = {})
    {
        QStringList names;
        QList<int> barValues;
        VkModalScript dialogs;
        dialogs.then([&](CVkDlg& d) {
            auto& dialog = static_cast<CVkYearEndDlg&>(d);
            names = dialog.GetItemNames();
            auto* bar = d.GetDlgItemAs<QProgressBar>(1101);
            QObject::connect(bar, &QProgressBar::valueChanged, &d, [&](int value) {
                barValues << value;
                if (beforeItem && value < names.size())
                    beforeItem(value);
            });
            if (beforeItem)
                beforeItem(0);
            dialog.GetList()->ClearSelection();
            for (int row = 0; row < dialog.GetList()->GetItemCount(); ++row)
                dialog.GetList()->SetItemSelected(row, true);
            d.SendCommand(IDOK);
            d.SendCommand(IDCANCEL);
        });
        CVkYearEndDlg dialog(app.GetYearFile());
        dialog.DoModal();
        EXPECT_EQ(dialogs.pending(), 0);
        // The bar moves on by one item at a time, up to all of them.
        QList<int> steps;
        for (int i = 0; i <= names.size(); ++i)
            steps << i;
        EXPECT_EQ(barValues.mid(barValues.indexOf(0)), steps);
        return names;
    }

    QString sourcePath, pristinePath;
};

TEST_F(YearEndResumeTest, AnItemHeldByAnotherOperatorNamesItsReasonAndCarryingAgainEqualsACleanRun)
{
    freshNewYear();
    QStringList names;
    {
        PromptScript prompts;
        names = carryAll();
        EXPECT_EQ(prompts.messages(), QStringList{u"结转完毕！"_s});
    }
    const QMap<QString, QStringList> clean = TableRows(db());
    // The carry put rows in: the comparison below is not between empty years.
    ASSERT_GE(clean.value(u"SUBT"_s).size(), 64);
    ASSERT_EQ(clean.value(u"AST"_s).size(), 1);
    ASSERT_EQ(Column(db(), u"Select Count(*) From P0 Where KNO='1601-1'"_s), QStringList{u"1"_s});
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : Prerequisites().keys())
        ASSERT_TRUE(names.contains(name)) << name.toStdString();

    for (int held = 0; held < names.size(); ++held) {
        const QString name = names[held];
        SCOPED_TRACE(name.toStdString());
        freshNewYear();
        // What stays behind: the held item and every later one, given up on with it (one 结转
        // waits once: the operator's 取消 ends the command's wait, not the item's).
        QStringList expected;
        for (int later = held; later < names.size(); ++later)
            expected << names[later] + u"：数据文件“2007.rwd”正忙。"_s;
        std::unique_ptr<OtherOperatorLock> other;
        {
            PromptScript prompts;
            prompts.answer(IDCANCEL, [&] { other.reset(); });
            carryAll([&](int item) {
                if (item == held && !other) {
                    other = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
                    ASSERT_TRUE(other->held());
                }
            });
            ASSERT_EQ(prompts.messages().size(), 2) << prompts.messages().join(u" / "_s).toStdString();
            EXPECT_EQ(prompts.messages()[0], u"结转“"_s + name + u"”：数据文件“2007.rwd”正忙，请稍后再试！"_s);
            EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
            EXPECT_EQ(prompts.messages()[1], u"以下项目未能结转，其数据保持原样：\n"_s + expected.join(u'\n'));
        }
        EXPECT_FALSE(other);
        {
            PromptScript prompts;
            carryAll();
            EXPECT_EQ(prompts.messages(), QStringList{u"结转完毕！"_s});
        }
        ExpectSameTables(TableRows(db()), clean);
    }
}

// The child side: carries the subjects into the new year and stops for good in the middle,
// rows written but not committed, until it is killed.
class StopMidCarry : public QWidget {
protected:
    void timerEvent(QTimerEvent* event) override
    {
        // The row copier's tick, one per row.
        if (event->timerId() == 0 && ++m_rows == 40) {
            other_process::SayReady(other_process::ChildPath());
            other_process::WaitToQuit(other_process::ChildPath());
            std::_Exit(0);
        }
    }

private:
    int m_rows = 0;
};

TEST(YearEndResumeChild, DISABLED_CarriesSubjectsUntilKilled)
{
    const QString target = other_process::ChildPath();
    ASSERT_FALSE(target.isEmpty());
    JetDb source, next;
    source.Open(QFileInfo(target).dir().filePath(u"2006.rwd"_s), true);
    next.Open(target);
    // A small page cache sends the uncommitted rows into the file itself before the end.
    next.ExecuteNative(u"PRAGMA cache_size=2"_s);
    StopMidCarry window;
    QLabel progress(&window);
    CZwDataType::CarryForwardLedgerItem(1, 0, source, next, &progress);
    ADD_FAILURE() << "the carry ran to its end";
}

TEST_F(YearEndResumeTest, AProgramKilledInTheMiddleOfAnItemLeavesItToCarryAgain)
{
    freshNewYear();
    {
        PromptScript prompts;
        carryAll();
        ASSERT_EQ(prompts.messages(), QStringList{u"结转完毕！"_s});
    }
    const QMap<QString, QStringList> clean = TableRows(db());

    freshNewYear();
    const QMap<QString, QStringList> made = TableRows(db());
    app.GetYearFile().Close();
    {
        other_process::Child child(path, "carry", "YearEndResumeChild.DISABLED_CarriesSubjectsUntilKilled");
        ASSERT_TRUE(child.ready());
        child.kill();
    }
    ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
    // Nothing of the item the program died in is left in the new year.
    ExpectSameTables(TableRows(db()), made);
    {
        PromptScript prompts;
        carryAll();
        EXPECT_EQ(prompts.messages(), QStringList{u"结转完毕！"_s});
    }
    ExpectSameTables(TableRows(db()), clean);
}

} // namespace
