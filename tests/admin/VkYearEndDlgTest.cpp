// The year-end carry-forward dialog: the nearest earlier year as source, the modules' items
// (a shared one once) with their icons, carrying the chosen items and reporting those that
// did not go through.
#include "AdminTestSupport.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearEndDlg.h"
#include "platform/OtherOperatorWait.h"

#include "support/FailingDisk.h"
#include "support/OtherOperatorLock.h"
#include "support/OtherProcess.h"

#include <QLabel>
#include <QMenu>

#include <QMap>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A module with carry-forward items: each carried item copies table T<number> of the
// source (rows of the earlier year) unless the test makes it fail.
class CarryModule : public TestModule {
public:
    CarryModule(int id, QList<int> numbers, QStringList names, QStringList tables)
        : TestModule(id, u"模块%1"_s.arg(id)), m_numbers(numbers), m_names(names), m_tables(tables)
    {
    }
    void GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& tables) override
    {
        numbers << m_numbers;
        names << m_names;
        tables << m_tables;
    }
    bool CarryForwardTable(int number, const QString& tables, JetDb& source, JetDb& target, QWidget* progress) override
    {
        carried << number;
        if (declining.contains(number)) {
            CarryForwardReport::NoteDeclined(u"有余额无法结转，未结转"_s);
            return false;
        }
        if (failing.contains(number))
            return false;
        CarryForwardReport::NoteLeftOut(leftOut.value(number));
        for (const QString& notice : notices.value(number))
            CarryForwardReport::NoteNotice(notice);
        if (auto* label = qobject_cast<QLabel*>(progress))
            label->setText(tables);
        try {
            for (JetRecordset rs = source.OpenRecordset(u"Select V From "_s + tables); !rs.isEOF(); rs.moveNext())
                target.Execute(u"Insert Into %1(V) Values(?)"_s.arg(tables), {rs.getText(0)}, dbFailOnError);
        } catch (const JetError& error) {
            // As the modules' items do: the error told, the item not carried.
            VkDatabaseErrorBox(error);
            return false;
        }
        if (afterCarry)
            afterCarry();
        return true;
    }
    QList<int> GetCarryForwardPrerequisites(int number) override { return prerequisites.value(number); }
    QList<int> carried;
    std::function<void()> afterCarry;
    QList<int> failing;
    QList<int> declining;                 // the operator answers 否 to carrying in part
    QMap<int, QStringList> leftOut;       // what the item leaves behind when carried
    QMap<int, QStringList> notices;       // what the operator must know of the item carried
    QMap<int, QList<int>> prerequisites;  // the items an item needs carried first

private:
    QList<int> m_numbers;
    QStringList m_names;
    QStringList m_tables;
};

class VkYearEndDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        auto first = std::make_unique<CarryModule>(1, QList<int>{100, 0, 1}, QStringList{u"外币科目"_s, u"会计科目"_s, u"类别"_s},
                                                   QStringList{u"TA"_s, u"TB"_s, u"TC"_s});
        auto second = std::make_unique<CarryModule>(2, QList<int>{100, 0}, QStringList{u"外币"_s, u"账户"_s},
                                                    QStringList{u"TA"_s, u"TD"_s});
        ledger = first.get();
        books = second.get();
        // Each module's tables: one per item, made in every year file.
        ledger->tables = {u"Create Table TA(V CHAR(8))"_s, u"Create Table TB(V CHAR(8))"_s, u"Create Table TC(V CHAR(8))"_s};
        books->tables = {u"Create Table TD(V CHAR(8))"_s};
        ledger->Initialize();
        books->Initialize();
        app.keep(std::move(first));
        app.keep(std::move(second));
    }
    QString yearFile(int year)
    {
        const QString path = makeYearFile(u"A/%1.rwd"_s.arg(year), year, u"甲公司"_s);
        exec(path, u"Insert Into TB(V) Values(?)"_s, {QString::number(year)});
        return path;
    }
    void login(const QString& path)
    {
        ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    static QStringList rows(CVkYearEndDlg& d)
    {
        QStringList out;
        for (int i = 0; i < d.GetList()->GetItemCount(); ++i)
            out << u"%1 %2"_s.arg(d.GetList()->GetItemText(i, 0)).arg(d.GetList()->GetItemImage(i) == 0 ? 612 : 613);
        return out;
    }
    // One run of 结转 over the rows chosen, and the closing message it gives with its icon.
    struct CarryStep {
        QList<int> rows;
        QString message;
        unsigned icon;
    };
    // Runs the steps one after the other in one opening of the dialog.
    template <std::size_t N> void expectClosingMessages(const CarryStep (&steps)[N])
    {
        PromptScript prompts;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dialog = static_cast<CVkYearEndDlg&>(d);
            for (const CarryStep& step : steps) {
                dialog.GetList()->ClearSelection();
                for (int row : step.rows)
                    dialog.GetList()->SetItemSelected(row, true);
                d.SendCommand(IDOK);
            }
        });
        CVkYearEndDlg dialog(app.GetYearFile());
        dialog.DoModal();
        ASSERT_EQ(prompts.shown().size(), N);
        for (std::size_t i = 0; i < N; ++i) {
            EXPECT_EQ(prompts.shown()[i].text, steps[i].message) << i;
            EXPECT_EQ(MessageBoxIconKind(prompts.shown()[i].style), steps[i].icon) << i;
        }
    }
    CarryModule* ledger = nullptr;
    CarryModule* books = nullptr;
};

TEST_F(VkYearEndDlgTest, TheNearestEarlierYearWithinTenIsTheSource)
{
    struct Case {
        QList<int> earlier;
        QString source;  // "" none
    } cases[] = {{{2004, 2006}, u"2006"_s}, {{1996}, {}}, {{1997, 2005}, u"2005"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        QDir(setsRoot() + u"/A"_s).removeRecursively();
        for (int year : c.earlier)
            yearFile(year);
        login(yearFile(2007));
        PromptScript prompts;
        VkModalScript script;
        QString shownSource;
        script.then([&](CVkDlg& d) { shownSource = d.GetDlgItemAs<QLabel>(1090)->text(); });
        CVkYearEndDlg dialog(app.GetYearFile());
        const int result = dialog.DoModal();
        if (c.source.isEmpty()) {
            EXPECT_EQ(prompts.messages(), QStringList{u"无最近十年内的年度数据文件，无法结转！"_s});
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(shownSource.isEmpty());
        } else {
            EXPECT_EQ(prompts.messages(), QStringList());
            EXPECT_EQ(shownSource, c.source);
        }
        app.GetLogTaskPtr()->EndWork(QString());
        app.GetYearFile().Close();
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
    }
}

// Last year's file another operator holds, or one that cannot be read, is that year all the
// same: the busy message with 重试, or the file named with why it cannot be opened, never
// "no year file" and never an older year in its place.
TEST_F(VkYearEndDlgTest, ABusyOrDamagedLastYearIsToldAsItIs)
{
    const BusyWaitTimings quick(200, 600000);
    enum Kind { BusyRetried, BusyGivenUp, Damaged, OtherInnerYear };
    struct Case {
        Kind kind;
        QString source;  // shown in the dialog; "" it does not open
    } cases[] = {{BusyRetried, u"2006"_s}, {BusyGivenUp, {}}, {Damaged, {}}, {OtherInnerYear, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        QDir(setsRoot() + u"/A"_s).removeRecursively();
        yearFile(2005);
        const QString last = yearFile(2006);
        login(yearFile(2007));
        std::unique_ptr<OtherOperatorLock> other;
        if (c.kind == Damaged) {
            QFile file(last);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'x'));
        } else if (c.kind == OtherInnerYear) {
            // A copy of 2005 under last year's name: 2005 stands beside it, and is not taken.
            ASSERT_TRUE(QFile::remove(last));
            ASSERT_TRUE(QFile::copy(setsRoot() + u"/A/2005.rwd"_s, last));
        } else {
            other = std::make_unique<OtherOperatorLock>(last, "EXCLUSIVE");
            ASSERT_TRUE(other->held());
        }
        PromptScript prompts;
        if (c.kind == BusyRetried)
            prompts.answer(IDRETRY, [&] { other.reset(); });
        else if (c.kind == BusyGivenUp)
            prompts.answer(IDCANCEL);
        VkModalScript script;
        QString shownSource;
        script.then([&](CVkDlg& d) { shownSource = d.GetDlgItemAs<QLabel>(1090)->text(); });
        CVkYearEndDlg dialog(app.GetYearFile());
        const int result = dialog.DoModal();
        EXPECT_EQ(shownSource, c.source);
        if (c.kind == Damaged) {
            EXPECT_EQ(prompts.messages(), QStringList{u"无法打开年度数据文件“"_s + QDir::toNativeSeparators(last) +
                                                      u"”，无法结转！\n无法打开此文件！\n文件不是数据库文件，不是年度数据文件。"_s});
        } else if (c.kind == OtherInnerYear) {
            EXPECT_EQ(prompts.messages(), QStringList{u"无法打开年度数据文件“"_s + QDir::toNativeSeparators(last) +
                                                      u"”，无法结转！\n文件名中的年度与实际账务年度不相符！\n"
                                                      u"文件名应当改为：“2005.rwd”"_s});
            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(MessageBoxIconKind(prompts.shown()[0].style), unsigned(MB_ICONERROR));
        } else {
            ExpectTheBusyMessageWithRetry(prompts);
            // The work is named with the file.
            EXPECT_EQ(prompts.messages(), QStringList{u"年末转账：数据文件“2006.rwd”正忙，请稍后再试！"_s});
        }
        if (c.source.isEmpty()) {
            EXPECT_EQ(result, IDCANCEL);
        }
        other.reset();
        app.GetLogTaskPtr()->EndWork(QString());
        app.GetYearFile().Close();
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
    }
}

TEST_F(VkYearEndDlgTest, ItemsOfEveryModuleASharedOneOnceWithTheirIcons)
{
    yearFile(2006);
    login(yearFile(2007));
    VkModalScript script;
    QStringList shown;
    QStringList menu;
    script.then([&](CVkDlg& d) {
        auto& dialog = static_cast<CVkYearEndDlg&>(d);
        shown = rows(dialog);
        EXPECT_EQ(dialog.GetItemNumbers(), (QList<int>{1100, 1000, 1001, 2000}));
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1089)->text(), u"甲公司"_s);
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1091)->text(), u"2007"_s);
        dialog.GetList()->SelectOnly(0);
        for (QAction* action : dialog.GetList()->GetContextMenu()->actions())
            menu << (action->isSeparator() ? u"-"_s : action->text().section(u'\t', 0, 0));
    });
    CVkYearEndDlg dialog(app.GetYearFile());
    dialog.DoModal();
    // The second module's share of item 100 is dropped; TB holds the new year's row.
    EXPECT_EQ(shown, (QStringList{u"外币科目 612"_s, u"会计科目 613"_s, u"类别 612"_s, u"账户 612"_s}));
    ASSERT_GE(menu.size(), 3);
    EXPECT_EQ(menu.mid(0, 3), (QStringList{u"结转"_s, u"-"_s, u"全选(&A)"_s}));
}

// The years on a disk that fails: the first item meets the disk error and tells it; the items
// after it are listed with that reason, never run into it (and asked about) one by one.
TEST_F(VkYearEndDlgTest, ADiskThatFailsStopsTheCarryAtTheFirstError)
{
    yearFile(2006);
    exec(setsRoot() + u"/A/2006.rwd"_s, u"Insert Into TA(V) Values('usd')"_s);
    exec(setsRoot() + u"/A/2006.rwd"_s, u"Insert Into TD(V) Values('acct')"_s);
    const QString target = yearFile(2007);
    login(target);
    PromptScript prompts;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dialog = static_cast<CVkYearEndDlg&>(d);
        dialog.GetList()->ClearSelection();
        for (int row : {0, 1, 2, 3})
            dialog.GetList()->SetItemSelected(row, true);
        FailingDisk disk(QFileInfo(target).absolutePath(), false);
        d.SendCommand(IDOK);
    });
    CVkYearEndDlg dialog(app.GetYearFile());
    dialog.DoModal();
    ASSERT_EQ(prompts.messages().size(), 2) << prompts.messages().join(u"\n---\n"_s).toStdString();
    EXPECT_TRUE(prompts.messages()[0].startsWith(u"结转“外币科目”：磁盘读写出错，无法读写数据文件“"_s))
        << prompts.messages()[0].toStdString();
    const QStringList listed = prompts.messages()[1].split(u'\n');
    ASSERT_EQ(listed.size(), 5) << prompts.messages()[1].toStdString();
    EXPECT_EQ(listed[0], u"以下项目未能结转，其数据保持原样："_s);
    for (const QString& item : listed.mid(1))
        EXPECT_TRUE(item.contains(u"：磁盘读写出错"_s)) << item.toStdString();
    EXPECT_LE(ledger->carried.size() + books->carried.size(), 1);
}

TEST_F(VkYearEndDlgTest, CarryingRunsTheChosenItemsAndNamesThoseThatFailed)
{
    yearFile(2006);
    exec(setsRoot() + u"/A/2006.rwd"_s, u"Insert Into TA(V) Values('usd')"_s);
    exec(setsRoot() + u"/A/2006.rwd"_s, u"Insert Into TD(V) Values('acct')"_s);
    const QString target = yearFile(2007);
    login(target);
    books->failing = {0};
    struct Step {
        QList<int> rows;
        QStringList messages;
        QStringList icons;
    };
    const Step steps[] = {
        {{}, {u"未选择结转项目！"_s}, {u"外币科目 612"_s, u"会计科目 613"_s, u"类别 612"_s, u"账户 612"_s}},
        {{0, 3}, {u"以下项目未能结转，其数据保持原样：\n账户。"_s}, {u"外币科目 613"_s, u"会计科目 613"_s, u"类别 612"_s, u"账户 612"_s}},
        {{2}, {u"结转完毕！"_s}, {u"外币科目 613"_s, u"会计科目 613"_s, u"类别 612"_s, u"账户 612"_s}},
    };
    PromptScript prompts;
    VkModalScript script;
    QList<QStringList> icons;
    script.then([&](CVkDlg& d) {
        auto& dialog = static_cast<CVkYearEndDlg&>(d);
        for (const Step& step : steps) {
            dialog.GetList()->ClearSelection();
            for (int row : step.rows)
                dialog.GetList()->SetItemSelected(row, true);
            d.SendCommand(IDOK);
            icons << rows(dialog);
            EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
            EXPECT_TRUE(d.GetDlgItemAs<QLabel>(1092)->text().isEmpty());
        }
    });
    CVkYearEndDlg dialog(app.GetYearFile());
    dialog.DoModal();
    QStringList expectedMessages;
    for (const Step& step : steps)
        expectedMessages << step.messages;
    EXPECT_EQ(prompts.messages(), expectedMessages);
    // Each ending with its icon: nothing chosen (input refused, as a card's or a voucher's
    // refusal shows it), a failure, done.
    QList<unsigned> kinds;
    for (const auto& shown : prompts.shown())
        kinds << MessageBoxIconKind(shown.style);
    EXPECT_EQ(kinds, (QList<unsigned>{MB_ICONERROR, MB_ICONERROR, MB_ICONINFORMATION}));
    ASSERT_EQ(icons.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(icons[i], steps[i].icons) << i;
    EXPECT_EQ(ledger->carried, (QList<int>{100, 1}));
    EXPECT_EQ(books->carried, (QList<int>{0}));
    EXPECT_EQ(column(target, u"Select V From TA"_s), QStringList{u"usd"_s});
    EXPECT_EQ(column(target, u"Select Count(*) From TD"_s), QStringList{u"0"_s});
    // The log tells of what was carried, the items named when some failed.
    EXPECT_EQ(column(app.GetLogDatabasePtr()->GetName(), u"Select sNote From VkLog Where nTaskID=6"_s),
              (QStringList{u"转账：2006到2007（外币科目）"_s, u"转账：2006到2007"_s}));
}

// The new year taken by another operator once the items are carried: given up on, the list is
// not read again, and it stays as it was, so the year-end can be run again from it.
TEST_F(VkYearEndDlgTest, ABusyListAfterTheCarryKeepsTheItemsToRunAgain)
{
    const BusyWaitTimings quick(200, 600000);
    yearFile(2006);
    exec(setsRoot() + u"/A/2006.rwd"_s, u"Insert Into TD(V) Values('acct')"_s);
    const QString target = yearFile(2007);
    login(target);
    std::unique_ptr<OtherOperatorLock> other;
    books->afterCarry = [&] {
        if (!other)
            other = std::make_unique<OtherOperatorLock>(target, "EXCLUSIVE");
    };
    PromptScript prompts;
    prompts.answer(IDCANCEL, [&] { other.reset(); });
    VkModalScript script;
    QList<QStringList> shown;
    script.then([&](CVkDlg& d) {
        auto& dialog = static_cast<CVkYearEndDlg&>(d);
        const QStringList before = rows(dialog);
        for (const QList<int>& chosen : {QList<int>{3}, QList<int>{2}}) {
            dialog.GetList()->ClearSelection();
            for (int row : chosen)
                dialog.GetList()->SetItemSelected(row, true);
            d.SendCommand(IDOK);
            shown << rows(dialog);
        }
        EXPECT_EQ(before, (QStringList{u"外币科目 612"_s, u"会计科目 613"_s, u"类别 612"_s, u"账户 612"_s}));
        EXPECT_EQ(dialog.GetItemNumbers(), (QList<int>{1100, 1000, 1001, 2000}));
    });
    CVkYearEndDlg dialog(app.GetYearFile());
    dialog.DoModal();
    ExpectTheBusyMessageWithRetry(prompts);
    EXPECT_EQ(prompts.messages(),
              (QStringList{u"年末转账：数据文件“2007.rwd”正忙，请稍后再试！"_s, u"结转完毕！"_s, u"结转完毕！"_s}));
    // Given up on, the old list (账户 still empty); read again on the second run.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], (QStringList{u"外币科目 612"_s, u"会计科目 613"_s, u"类别 612"_s, u"账户 612"_s}));
    EXPECT_EQ(shown[1], (QStringList{u"外币科目 612"_s, u"会计科目 613"_s, u"类别 612"_s, u"账户 613"_s}));
    EXPECT_EQ(books->carried, (QList<int>{0}));
    EXPECT_EQ(ledger->carried, (QList<int>{1}));
    EXPECT_EQ(column(target, u"Select V From TD"_s), QStringList{u"acct"_s});
}

// An item carried in part is said to be so in the closing message and the log, never
// "结转完毕！"; one the operator chose not to carry in part is not carried, with that reason.
TEST_F(VkYearEndDlgTest, AnItemCarriedInPartIsToldSoAndNeverDone)
{
    yearFile(2006);
    exec(setsRoot() + u"/A/2006.rwd"_s, u"Insert Into TC(V) Values('cls')"_s);
    const QString target = yearFile(2007);
    login(target);
    ledger->leftOut[1] = {u"1001（新年度中无此科目）"_s, u"1601-1（新年度中已有下级科目）"_s};
    books->declining = {0};
    const CarryStep steps[] = {
        {{2}, u"以下项目只结转了一部分：\n类别（部分结转，未结转：1001（新年度中无此科目）、1601-1（新年度中已有下级科目））。"_s,
         MB_ICONWARNING},
        {{2, 3},
         u"以下项目只结转了一部分：\n类别（部分结转，未结转：1001（新年度中无此科目）、1601-1（新年度中已有下级科目））。\n\n"
         u"以下项目未能结转，其数据保持原样：\n账户：有余额无法结转，未结转。"_s,
         MB_ICONERROR},
    };
    expectClosingMessages(steps);
    const QString inPart = u"类别（部分结转，未结转：1001（新年度中无此科目）、1601-1（新年度中已有下级科目））"_s;
    EXPECT_EQ(column(app.GetLogDatabasePtr()->GetName(), u"Select sNote From VkLog Where nTaskID=6"_s),
              (QStringList{u"转账：2006到2007（"_s + inPart + u"）"_s, u"转账：2006到2007（"_s + inPart + u"）"_s}));
    EXPECT_EQ(column(target, u"Select Count(*) From TD"_s), QStringList{u"0"_s});
}

// What the operator must know of an item carried whole (openings out of balance, vouchers not
// reviewed) is listed under "请注意：", never under "结转完毕！".
TEST_F(VkYearEndDlgTest, AnItemWithNoticesIsToldSoAndNeverDone)
{
    yearFile(2006);
    exec(setsRoot() + u"/A/2006.rwd"_s, u"Insert Into TC(V) Values('cls')"_s);
    login(yearFile(2007));
    const QString notice = u"结转后新年度期初余额借贷不平：贷方合计多 1,000.00"_s;
    ledger->notices[1] = {notice};
    books->failing = {0};
    const CarryStep steps[] = {
        {{2}, u"所选项目已结转，请注意：\n类别："_s + notice + u"。"_s, MB_ICONWARNING},
        {{2, 3}, u"以下项目未能结转，其数据保持原样：\n账户。\n\n请注意：\n类别："_s + notice + u"。"_s, MB_ICONERROR},
    };
    expectClosingMessages(steps);
}

// 结转 of an item whose prerequisite is read in a new year another operator holds: one wait,
// and 取消 in the waiting box ends it at once with the busy message naming the work and the
// file; the item is listed with that file, and nothing waits again.
TEST_F(VkYearEndDlgTest, AnItemBehindAHoldWaitsOnceAndCancelEndsTheWait)
{
    InstallOtherOperatorWait();
    // A wait far longer than any delay a loaded machine brings: what ends it sooner is 取消.
    constexpr int kTimeout = 20000;
    yearFile(2006);
    exec(setsRoot() + u"/A/2006.rwd"_s, u"Insert Into TA(V) Values('usd')"_s);
    const QString target = yearFile(2007);
    login(target);
    const BusyWaitTimings timings(kTimeout, 150, &app.GetYearFile().m_database);
    ledger->prerequisites[0] = {100};
    QWidget window;
    window.resize(300, 200);
    window.show();
    PromptScript prompts;
    BusyWaitWatch watch;
    prompts.answer(IDCANCEL, [&] { watch.asked(); });
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dialog = static_cast<CVkYearEndDlg&>(d);
        OtherOperatorLock other(target, "EXCLUSIVE");
        ASSERT_TRUE(other.held());
        const PressOnBox press(CancelTheWait());
        dialog.GetList()->SelectOnly(1);
        watch.start(&window);
        d.SendCommand(IDOK);
    });
    CVkYearEndDlg dialog(app.GetYearFile());
    dialog.DoModal();
    EXPECT_EQ(prompts.messages(), (QStringList{u"结转“会计科目”：数据文件“2007.rwd”正忙，请稍后再试！"_s,
                                               u"以下项目未能结转，其数据保持原样：\n会计科目：数据文件“2007.rwd”正忙。"_s}));
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
    EXPECT_EQ(watch.boxesAsked, 1);
    EXPECT_EQ(watch.boxes, 1) << "waited again after the message";
    EXPECT_LT(watch.askedAt, kTimeout) << "取消 did not end the wait";
    EXPECT_TRUE(ledger->carried.isEmpty());
}

// 结转 over several items behind one hold waits once: once the operator gave up on the file,
// the items left are listed with the busy reason at once, never waited for again, whether the
// hold was there from the start or came after an item was carried.
TEST_F(VkYearEndDlgTest, SeveralItemsBehindAHoldWaitOnceForTheWholeCommand)
{
    InstallOtherOperatorWait();
    // A wait that lapses, so that an item waiting again (the fault) ends too; 取消 ends the first.
    constexpr int kTimeout = 3000;
    const QString source = yearFile(2006);
    for (const char* table : {"TA", "TC", "TD"})
        exec(source, u"Insert Into %1(V) Values('x')"_s.arg(QLatin1String(table)));
    const QString target = yearFile(2007);
    login(target);
    const BusyWaitTimings timings(kTimeout, 150, &app.GetYearFile().m_database);
    const QString busy = u"数据文件“2007.rwd”正忙"_s;
    const struct {
        const char* name;
        bool holdAfterFirst;  // the hold taken once the first item is carried
        QString message;
        QList<int> ledgerCarried, booksCarried;
        QStringList carriedRows;  // TA of the new year
    } cases[] = {
        {"held from the start", false,
         u"结转“外币科目”：数据文件“2007.rwd”正忙，请稍后再试！"_s,
         {100}, {}, {}},
        {"held after the first item", true,
         u"结转“类别”：数据文件“2007.rwd”正忙，请稍后再试！"_s,
         {100, 1}, {}, {u"x"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(target, u"Delete From TA"_s);
        ledger->carried.clear();
        books->carried.clear();
        QWidget window;
        window.resize(300, 200);
        window.show();
        std::unique_ptr<OtherOperatorLock> other;
        ledger->afterCarry = [&] {
            if (c.holdAfterFirst && !other)
                other = std::make_unique<OtherOperatorLock>(target, "EXCLUSIVE");
        };
        PromptScript prompts;
        BusyWaitWatch watch;
        prompts.answer(IDCANCEL, [&] { watch.asked(); });
        // Should an item be asked again, it is given up on too rather than tried for ever.
        for (int more = 0; more < 3; ++more)
            prompts.answer(IDCANCEL);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dialog = static_cast<CVkYearEndDlg&>(d);
            if (!c.holdAfterFirst) {
                other = std::make_unique<OtherOperatorLock>(target, "EXCLUSIVE");
                ASSERT_TRUE(other->held());
            }
            const PressOnBox press(CancelTheWait());
            dialog.GetList()->ClearSelection();
            for (int row : {0, 2, 3})
                dialog.GetList()->SetItemSelected(row, true);
            watch.start(&window);
            d.SendCommand(IDOK);
            other.reset();
        });
        CVkYearEndDlg dialog(app.GetYearFile());
        dialog.DoModal();
        const QString closing = u"以下项目未能结转，其数据保持原样：\n"_s
                                + (c.holdAfterFirst ? QString() : u"外币科目："_s + busy + u"。\n"_s)
                                + u"类别："_s + busy + u"。\n账户："_s + busy + u"。"_s;
        EXPECT_EQ(prompts.messages(), (QStringList{c.message, closing}));
        EXPECT_EQ(prompts.shown().size(), 2u);
        if (prompts.shown().empty())
            continue;
        EXPECT_EQ(prompts.shown().front().style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_EQ(MessageBoxIconKind(prompts.shown().back().style), unsigned(MB_ICONERROR));
        EXPECT_EQ(watch.boxesAsked, 1);
        EXPECT_EQ(watch.boxes, 1) << "an item waited again after the operator gave up";
        EXPECT_EQ(ledger->carried, c.ledgerCarried);
        EXPECT_EQ(books->carried, c.booksCarried);
        EXPECT_EQ(column(target, u"Select V From TA"_s), c.carriedRows);
    }
}

// An item the earlier year holds nothing of is no prerequisite, carried or not: only one with
// rows to carry stands in the way of the items that need it.
TEST_F(VkYearEndDlgTest, AnEmptyItemIsNoPrerequisite)
{
    const QString source = yearFile(2006);
    login(yearFile(2007));
    ledger->failing = {100};
    ledger->prerequisites[0] = {100};
    const struct {
        const char* name;
        const char* before;  // what the earlier year is given first
        QString message;
        QList<int> carried;
    } cases[] = {
        {"no currencies", nullptr, u"以下项目未能结转，其数据保持原样：\n外币科目。"_s, {100, 0}},
        {"currencies", "Insert Into TA(V) Values('usd')",
         u"以下项目未能结转，其数据保持原样：\n外币科目。\n会计科目：需先结转“外币科目”。"_s, {100}},
    };
    PromptScript prompts;
    VkModalScript script;
    QList<QList<int>> carried;
    script.then([&](CVkDlg& d) {
        auto& dialog = static_cast<CVkYearEndDlg&>(d);
        for (const auto& c : cases) {
            if (c.before)
                exec(source, QString::fromUtf8(c.before));
            ledger->carried.clear();
            dialog.GetList()->ClearSelection();
            dialog.GetList()->SetItemSelected(0, true);
            dialog.GetList()->SetItemSelected(1, true);
            d.SendCommand(IDOK);
            carried << ledger->carried;
        }
    });
    CVkYearEndDlg dialog(app.GetYearFile());
    dialog.DoModal();
    QStringList messages;
    QList<QList<int>> expected;
    for (const auto& c : cases) {
        messages << c.message;
        expected << c.carried;
    }
    EXPECT_EQ(prompts.messages(), messages);
    EXPECT_EQ(carried, expected);
}


// 结转 into a new year another operator works in: the year-end waits for him (the waiting box
// naming the work and the file), names him in the busy message when he stays, and 取消 then
// carries nothing and says so; once he leaves while it waits, the items are carried.
TEST_F(VkYearEndDlgTest, ACarryIntoAYearAnotherOperatorWorksInWaitsForHimAndNamesHim)
{
    InstallOtherOperatorWait();
    const QString source = yearFile(2007);
    exec(source, u"Insert Into TA(V) Values('usd')"_s);
    const QString target = yearFile(2008);
    login(target);
    // Operator 102 at work in 2008 on another computer, as its log tells.
    AddLogTask(*app.GetLogDatabasePtr(), 101, 4242, u"财务室二号机"_s, false, u"张三(102)"_s);
    // A wait far longer than any delay a loaded machine brings: it ends with his leaving or with
    // 取消 in the waiting box.
    const BusyWaitTimings timings(60000, 150, &app.GetYearFile().m_database);
    QWidget window;
    window.resize(300, 200);
    window.show();
    const struct {
        const char* name;
        bool leaves;  // he leaves the year while the year-end waits, else the operator gives up
        QStringList messages;
        QList<int> carried;
        QStringList rows;  // TA of the new year afterwards
    } cases[] = {
        {"he stays", false,
         {u"年末转账：数据文件“2008.rwd”正忙：操作员102（张三）正在使用此年度文件，须待其退出此年度后才能进行，"
          u"请稍后再试！"_s,
          u"年末转账没有进行：数据文件“2008.rwd”正忙。\n以下项目都没有结转，其数据保持原样：\n外币科目、会计科目。"_s},
         {},
         {}},
        {"he leaves", true, {u"结转完毕！"_s}, {100, 0}, {u"usd"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(target, u"Delete From TA"_s);
        ledger->carried.clear();
        other_process::Child other(target, "open", kYearHolderChild);
        ASSERT_TRUE(other.ready());
        QString boxText;
        const PressOnBox onBox([&](QWidget* box) {
            for (const QLabel* label : box->findChildren<QLabel*>())
                boxText += label->text();
            if (c.leaves)
                other.quit();
            else
                CancelTheWait()(box);
        });
        PromptScript prompts;
        if (!c.leaves)
            prompts.answer(IDCANCEL);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dialog = static_cast<CVkYearEndDlg&>(d);
            dialog.GetList()->ClearSelection();
            dialog.GetList()->SetItemSelected(0, true);
            dialog.GetList()->SetItemSelected(1, true);
            d.SendCommand(IDOK);
        });
        CVkYearEndDlg dialog(app.GetYearFile());
        dialog.DoModal();
        EXPECT_EQ(boxText, u"年末转账：\n其他操作员正在使用数据文件“2008.rwd”，正在等待……"_s);
        EXPECT_EQ(prompts.messages(), c.messages);
        if (!c.leaves && prompts.shown().size() == 2u) {
            EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
            EXPECT_EQ(MessageBoxIconKind(prompts.shown()[1].style), unsigned(MB_ICONINFORMATION));
        }
        EXPECT_EQ(ledger->carried, c.carried);
        EXPECT_EQ(column(target, u"Select V From TA"_s), c.rows);
        // The year is free again for the operators once the year-end is over.
        other_process::Child after(target, "open", kYearHolderChild);
        EXPECT_TRUE(after.ready());
    }
}

} // namespace
