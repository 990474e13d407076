#include "formula/BbRefReport.h"
#include "formula/FormulaTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Reports that exist only in the test: a name loads as a 2 x 3 report whose cells name it.
class CountingLoader : public CBbReportLoader {
public:
    CountingLoader() { SetReportLoader(this); }
    ~CountingLoader() override { SetReportLoader(nullptr); }
    bool LoadReport(const QString& name, int, int& rows, int& columns, QStringList& cells) override
    {
        loads << name;
        if (name.contains(u"missing"))
            return false;
        rows = 2;
        columns = 3;
        cells = QStringList(6, name);
        return true;
    }
    QStringList loads;
};

QString Ref(int n)
{
    return QStringLiteral("/books/2007.rwd/%1").arg(n);
}

class BbRefReportTest : public FormulaFileTest {
protected:
    QString eval(CCaculateChild& e, const QString& formula, int* code = nullptr)
    {
        QString result;
        int type = 0;
        const bool ok = e.Evaluate(result, type, formula);
        if (code)
            *code = ok ? 1 : e.m_nError;
        return result;
    }
    CountingLoader loader;
};

TEST_F(BbRefReportTest, SevenReportsGoThroughTheFiveCacheEntriesInOrder)
{
    CCaculateChild e;
    for (int n = 1; n <= 7; ++n)
        ASSERT_TRUE(e.OpenReferencedReport(Ref(n)));
    // Reports 2..6 pushed 1..5 into the entries; the seventh pushed 6 into the first entry.
    const QStringList expected = {Ref(6), Ref(2), Ref(3), Ref(4), Ref(5)};
    QStringList cached;
    for (int i = 0; i < 5; ++i)
        cached << e.CachedReport(i).m_strReportName;
    EXPECT_EQ(cached, expected);
    EXPECT_EQ(e.CurrentReport().m_strReportName, Ref(7));
    // The first report referred to became the default one.
    EXPECT_EQ(e.DefaultReport().m_strReportName, Ref(1));
    EXPECT_EQ(loader.loads.size(), 7);

    // A cached, the current and the default report are found without loading.
    for (int n : {3, 3, 1, 6})
        ASSERT_TRUE(e.OpenReferencedReport(Ref(n)));
    EXPECT_EQ(loader.loads.size(), 7);
    EXPECT_EQ(e.CurrentReport().m_strReportName, Ref(6));

    // A report that does not load: -202, the current entry keeps its report.
    EXPECT_FALSE(e.OpenReferencedReport(QStringLiteral("/books/2007.rwd/missing")));
    EXPECT_EQ(e.m_nError, -202);
    EXPECT_EQ(e.CurrentReport().m_strReportName, Ref(6));
}

TEST_F(BbRefReportTest, NothingOpenGivesAnEmptyOpenReport)
{
    CCaculateChild e;
    int code = 0;
    EXPECT_EQ(eval(e, QStringLiteral("bb()"), &code), QString());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(eval(e, QStringLiteral("rownum()"), &code), QStringLiteral("0"));
    EXPECT_TRUE(e.DefaultReport().m_bOpen);
    EXPECT_TRUE(loader.loads.isEmpty());

    CCaculateChild fresh;
    ASSERT_TRUE(fresh.OpenReferencedReport(QString()));
    EXPECT_TRUE(fresh.CurrentReport().m_bOpen);
    EXPECT_TRUE(fresh.DefaultReport().m_bOpen);
    EXPECT_EQ(fresh.DefaultReport().m_nRows, 0);
}

TEST_F(BbRefReportTest, ReportFunctions)
{
    const QString sub = dir.file(QStringLiteral("r/3.QRS"));
    QDir().mkpath(dir.file(QStringLiteral("r")));
    for (const QString& path : {sub, dir.file(QStringLiteral("r.QRX"))}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CCaculateChild e;
    e.EditDefaultReport().Set(QStringLiteral("/books/2007.rwd\\5\\3"), 4, 2, QStringList(8));
    const struct {
        QString formula;
        QString result;
        int code;
    } cases[] = {
        {QStringLiteral("bb()"), QStringLiteral("/books/2007.rwd\\5\\3"), 1},
        {QStringLiteral("qrx()"), QStringLiteral("5"), 1},
        {QStringLiteral("qrs()"), QStringLiteral("3"), 1},
        {QStringLiteral("rownum()"), QStringLiteral("4"), 1},
        {QStringLiteral("colnum()"), QStringLiteral("2"), 1},
        {QStringLiteral("colnum(\"/books/2007.rwd/9\")"), QStringLiteral("3"), 1},
        {QStringLiteral("qrx(\"%1\")").arg(sub), dir.file(QStringLiteral("r.QRX")), 1},
        {QStringLiteral("qrs(\"%1\")").arg(sub), sub, 1},
        {QStringLiteral("qrs(\"%1\")").arg(dir.file(QStringLiteral("r.QRX"))), QString(), 1},
        {QStringLiteral("bb(\"a.QRX\";\"b.QRX\")"), QString(), -203},
        {QStringLiteral("bb(\"a.QRX;b.QRX\")"), QString(), -202},
        {QStringLiteral("bb(1,2)"), QString(), -12},
        {QStringLiteral("qrx(\"a.txt\")"), QString(), -202},
    };
    for (const auto& c : cases) {
        int code = 0;
        const QString result = eval(e, c.formula, &code);
        EXPECT_EQ(code, c.code) << c.formula.toStdString();
        if (c.code == 1) {
            EXPECT_EQ(result, c.result) << c.formula.toStdString();
        }
    }
}

TEST_F(BbRefReportTest, PrepareOpensTheReportNamedByHashD)
{
    CCaculateChild none;
    EXPECT_TRUE(none.Prepare());
    EXPECT_FALSE(none.DefaultReport().m_bOpen);

    CCaculateChild named;
    named.m_varTab.vars << CVkVar(QStringLiteral("#d"), QStringLiteral("\"/books/2007.rwd/4\""), 5, QString());
    EXPECT_TRUE(named.Prepare());
    EXPECT_EQ(named.DefaultReport().m_strReportName, QStringLiteral("/books/2007.rwd/4"));

    for (const char* formula : {"\"/books/2007.rwd/missing\"", "1/"}) {
        CCaculateChild bad;
        bad.m_varTab.vars << CVkVar(QStringLiteral("#d"), QString::fromLatin1(formula), 100, QString());
        EXPECT_FALSE(bad.Prepare()) << formula;
        EXPECT_EQ(bad.m_nError, -211) << formula;
    }
}

TEST_F(BbRefReportTest, AValueSetDuringARunReachesTheCopiesOfTheDefaultReport)
{
    CCaculateChild e;
    e.EditDefaultReport().Set(Ref(1), 1, 2, {QString(), QString()});
    ASSERT_TRUE(e.OpenReferencedReport(Ref(1)));
    ASSERT_TRUE(e.OpenReferencedReport(Ref(2)));  // Ref(1) now in the first cache entry too
    e.SetDefaultReportCell(1, QStringLiteral("7"));
    EXPECT_EQ(e.DefaultReport().m_cells[1], QStringLiteral("7"));
    EXPECT_EQ(e.CachedReport(0).m_cells[1], QStringLiteral("7"));
    EXPECT_EQ(e.CurrentReport().m_cells[1], Ref(2));
    // A child sees all seven entries.
    const std::unique_ptr<CCaculate> child = e.CreateChild();
    auto* inner = static_cast<CCaculateChild*>(child.get());
    EXPECT_EQ(inner->CachedReport(0).m_cells[1], QStringLiteral("7"));
    // Parent and child share the entries only until either changes one.
    e.SetDefaultReportCell(1, QStringLiteral("8"));
    EXPECT_EQ(inner->DefaultReport().m_cells[1], QStringLiteral("7"));
    ASSERT_TRUE(inner->OpenReferencedReport(Ref(3)));
    EXPECT_EQ(inner->CurrentReport().m_strReportName, Ref(3));
    EXPECT_EQ(e.CurrentReport().m_strReportName, Ref(2));
    EXPECT_EQ(e.DefaultReport().m_cells[1], QStringLiteral("8"));
    EXPECT_EQ(e.CachedReport(0).m_cells[1], QStringLiteral("8"));
}

TEST(BbRefReportEntry, PlainTextOfAReportFileCellAndAddedValues)
{
    CBbRefReport file;
    file.Set(QStringLiteral("a.qrx"), 1, 1, {});
    QString text = QStringLiteral("A\x1bGB\x01=1");
    file.GetPlainCellText(text);
    EXPECT_EQ(text, QStringLiteral("AB"));
    CBbRefReport sub;
    sub.Set(QStringLiteral("a.QRS"), 1, 1, {});
    text = QStringLiteral("A\x1bGB\x01=1");
    sub.GetPlainCellText(text);
    EXPECT_EQ(text, QStringLiteral("A\x1bGB\x01=1"));

    CBbRefReport target;
    target.Set(QStringLiteral("t"), 3, 3, QStringList(9, QStringLiteral("1")));
    target.m_cells[5] = QStringLiteral("x");
    CBbRefReport source;
    source.Set(QStringLiteral("s"), 2, 4, QStringList(8, QStringLiteral("12.5")));
    source.m_cells[1] = QStringLiteral("-1");
    std::vector<std::pair<int, int>> mask(8, {0, 0});
    mask[2] = {-1, 0};
    target.AddValuesFrom(source, mask, 1, 2);
    EXPECT_EQ(target.m_cells, QStringList({"2.25", "0.9", "1", "2.25", "2.25", "x", "1", "1", "1"}));
}

} // namespace
