/*
 * Checks how a CVkbbData report is saved and loaded in two layouts chosen by the file extension:
 * QRX for a whole report, QRS for a sub-table's counts and cell texts. Bytes spells out files by
 * hand, WriteAll puts them in a temporary folder, and LoadFile or SaveFile then runs against them.
 * BalanceSheet supplies a well-filled report, and the two comparison functions show what a load
 * changed or kept. PromptScript gathers the messages shown. The failure tests share one rule: a
 * refused load leaves the object as it was, and a refused save leaves the old file as it was.
 */
#include "report/VkbbData.h"

#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// The tests compare shown messages as whole strings, so these must match the program's wording to
// the last character. A write that fails part-way adds a file line and a reason line to
// kSaveFailed; a refused extension shows it bare.
const QString kOpenFailed = QStringLiteral("打开文档失败。");
const QString kSaveFailed = QStringLiteral("保存文档失败。");
const QString kNotOurs = QStringLiteral("非Zelquin报表软件！");
// Expected when the column or row count is below 1. A file of zero bytes gives kOpenFailed
// instead, since its counts can't even be read.
const QString kEmpty = QStringLiteral("空文件！");

// The bytes of a file as its layout gives them, written out by hand in the tests.
class Bytes {
public:
    // Appends four bytes, lowest first: 300 becomes 2C 01 00 00. The cast to unsigned keeps the
    // shifts well defined for negative values, so -1 becomes FF FF FF FF.
    Bytes& Int(std::int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((std::uint32_t(value) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& Ints(std::initializer_list<std::int32_t> values)
    {
        for (const std::int32_t value : values)
            Int(value);
        return *this;
    }
    // A text under 255 bytes: one length byte, then the bytes as given.
    Bytes& Text(const QByteArray& raw)
    {
        // The limit is 254 bytes because a length byte of 0xFF marks a longer text, whose length
        // follows in two more bytes. Such texts have to be built with Raw.
        m_bytes.append(char(raw.size()));
        m_bytes.append(raw);
        return *this;
    }
    Bytes& Raw(const QByteArray& raw)
    {
        m_bytes.append(raw);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so a missing file fails a comparison with
    // non-empty bytes but can't be told from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT macros need a function returning void, and on failure they leave this function only:
    // the calling test is marked as failed but runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every member a report file carries, compared one by one so a failure names the member.
void ExpectSameFileContent(const CVkbbData& a, const CVkbbData& b)
{
    EXPECT_EQ(a.sCopyRight, b.sCopyRight);
    EXPECT_EQ(a.sWritePsd, b.sWritePsd);
    EXPECT_EQ(a.sReadPsd, b.sReadPsd);
    EXPECT_EQ(a.nRowNum, b.nRowNum);
    EXPECT_EQ(a.nColNum, b.nColNum);
    EXPECT_EQ(a.arCell, b.arCell);
    EXPECT_EQ(a.arAlign, b.arAlign);
    EXPECT_EQ(a.arSpanFrom, b.arSpanFrom);
    EXPECT_EQ(a.arSpanTo, b.arSpanTo);
    EXPECT_EQ(a.arBackColor, b.arBackColor);
    EXPECT_EQ(a.arNumFmt, b.arNumFmt);
    EXPECT_EQ(a.arLineStyle, b.arLineStyle);
    EXPECT_EQ(a.arLineColor, b.arLineColor);
    EXPECT_EQ(a.arColWidth, b.arColWidth);
    EXPECT_EQ(a.arRowHeight, b.arRowHeight);
    EXPECT_EQ(a.nLpFact, b.nLpFact);
    EXPECT_EQ(a.nScrFact, b.nScrFact);
    EXPECT_EQ(a.ptCur, b.ptCur);
    EXPECT_EQ(a.nEditFirst, b.nEditFirst);
    EXPECT_EQ(a.nEditCaret, b.nEditCaret);
    EXPECT_EQ(a.nSelMode, b.nSelMode);
    EXPECT_EQ(a.nEditSelFrom, b.nEditSelFrom);
    EXPECT_EQ(a.nEditSelTo, b.nEditSelTo);
    EXPECT_EQ(a.rectSel, b.rectSel);
    EXPECT_EQ(a.arArea, b.arArea);
    EXPECT_EQ(a.rectBound, b.rectBound);
    EXPECT_EQ(a.rectStatic, b.rectStatic);
    EXPECT_EQ(a.sizePaper, b.sizePaper);
    EXPECT_EQ(a.arColBreak, b.arColBreak);
    EXPECT_EQ(a.arRowBreak, b.arRowBreak);
    EXPECT_EQ(a.bIsRowFirst, b.bIsRowFirst);
    EXPECT_EQ(a.varTab.vars, b.varTab.vars);
}

void ExpectSameReport(const CVkbbData& a, const CVkbbData& b)
{
    // Adds what the file does not carry: the four catalogue texts and the two numbers of the
    // variable table. Use this one where the whole object matters, such as after a refused load.
    ExpectSameFileContent(a, b);
    EXPECT_EQ(a.sTabNa, b.sTabNa);
    EXPECT_EQ(a.srptNo, b.srptNo);
    EXPECT_EQ(a.sHzProg, b.sHzProg);
    EXPECT_EQ(a.sNa, b.sNa);
    EXPECT_EQ(a.varTab.nSoft, b.varTab.nSoft);
    EXPECT_EQ(a.varTab.nNo, b.varTab.nNo);
}

// A landscape A4 balance sheet of 3 columns and 3 rows with something in every member.
CVkbbData BalanceSheet()
{
    CVkbbData data;
    data.SetGridSize(3, 3);
    data.sNa = QStringLiteral("资产负债表");
    data.sTabNa = QStringLiteral("一月");
    data.srptNo = QStringLiteral("01");
    data.sHzProg = QStringLiteral("汇总程序");
    data.sWritePsd = QStringLiteral("改密码");
    data.sReadPsd = QStringLiteral("读");
    // Nine texts for the 3 x 3 grid; the lists of per-cell values below need nine entries too.
    // \x01 separates the parts of a cell. Literals are split after some escapes because a hex
    // escape takes in every hex digit that follows: "\x1bB" would be one character, not ESC and B.
    data.arCell = {
        QStringLiteral("\x1b" "O黑体\x1c" "资产负债表\x01\x01\x01"),
        QString(),
        QStringLiteral("\x1b" "B" "单位：元"),
        QStringLiteral("货币资金\x01\x01\x01"),
        QStringLiteral("\x01zw(\"1001\",\"期末\")\x01" "B2>=0\x01" "1234.50"),
        QStringLiteral("\x01zw(\"1002\")\x01\x01" "𠀀扩展"),  // a four-byte character
        QStringLiteral("合计\x14/\x15"),
        QStringLiteral("\x01" "B2+C2\x01\x01" "2469.00"),
        QStringLiteral("\x03\x0f\x1b\x1c"),
    };
    data.arAlign = {{6, 0}, {6, 0}, {1, 2}, {0, 0}, {1, 4}, {1, 0}, {3, 0}, {1, 4}, {2, 1}};
    data.arSpanFrom = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 0}};
    data.arSpanTo = {{1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 2}, {0, 0}, {0, 0}, {0, 2}, {0, 0}};
    data.arBackColor = {0xFFFFFF, 0xFFFFFF, 0x00FFFF, 0xFFFFFF, 0xC0FFC0, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x123456};
    data.arNumFmt = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {2, 2}, {0, 6}, {-1, 0}, {2, 4}, {2, 2}};
    // Lines belong to grid points, (3 + 1) * (3 + 1) = 16 of them, not to cells. The values vary
    // with the index so that a swapped pair or a shifted list shows up: point 5 gets styles {1, 2}
    // and colours {0x4FB, 0xFEFFFB}.
    for (int i = 0; i < data.arLineStyle.size(); ++i) {
        data.arLineStyle[i] = {i % 4, (i + 1) % 4};
        data.arLineColor[i] = {COLORREF(0x0000FF * i), COLORREF(0xFF0000 - i)};
    }
    data.arColWidth = {400, 250, 255};
    data.arRowHeight = {120, 80, 95};
    data.rectBound = {150, 260, 170, 180};
    data.rectStatic = {0, 1, 0, 0};
    // The number of breaks and the length of the variable texts below enter the byte count in the
    // round-trip test, and the variables also decide where some of the cut files end. Change them
    // together.
    data.arColBreak = {1};
    data.arRowBreak = {1, 2};
    data.bIsRowFirst = 3;
    data.nScrFact = 75;
    data.nLpFact = 95;
    data.ptCur = {1, 2};
    data.nEditFirst = 2;
    data.nEditCaret = 4;
    data.nSelMode = 2;
    data.rectSel = {2, 2, 0, 1};
    data.arArea = {{0, 0, 1, 0}, {2, 1, 2, 2}};
    data.nEditSelFrom = 1;
    data.nEditSelTo = 3;
    data.varTab.nSoft = 3;
    data.varTab.nNo = 12;
    data.varTab.vars = {CVkVar(QStringLiteral("#y"), QStringLiteral("2007"), 4, QStringLiteral("年度")),
                        CVkVar(QStringLiteral("#d"), QStringLiteral("\"报表\\1\""), 5, QString()),
                        CVkVar(QStringLiteral("#m"), QString(), 100, QStringLiteral("月份"))};
    return data;
}

TEST(VkbbFile, ReportFileRoundTripKeepsEverythingButTheCatalogueData)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("资产.QRX"));
    const CVkbbData original = BalanceSheet();
    ASSERT_TRUE(original.SaveFile(path));

    CVkbbData read;
    // The reader starts with values unlike the saved ones. The catalogue texts must survive the
    // load, while the stale breaks and areas must be replaced, not added to: three row breaks
    // here, two in the file.
    read.sNa = QStringLiteral("另一表");
    read.sTabNa = QStringLiteral("二月");
    read.srptNo = QStringLiteral("02");
    read.sHzProg = QStringLiteral("旧程序");
    read.varTab.nSoft = 3;
    read.varTab.nNo = 5;
    read.arRowBreak = {7, 8, 9};
    read.arArea = {{5, 5, 5, 5}};
    PromptScript prompts;
    ASSERT_TRUE(read.LoadFile(path));
    EXPECT_TRUE(prompts.messages().isEmpty());

    CVkbbData expected = original;
    // The table is assigned on its own so that the expected variables don't depend on how copying
    // a CVkbbData treats varTab.
    expected.varTab = original.varTab;
    expected.sNa = QStringLiteral("另一表");
    expected.sTabNa = QStringLiteral("二月");
    expected.srptNo = QStringLiteral("02");
    expected.sHzProg = QStringLiteral("旧程序");
    // The saved report has number 12 and the reader had 5; the load must keep the reader's.
    expected.varTab.nNo = 5;
    ExpectSameReport(read, expected);
    EXPECT_EQ(read.sizePaper, CVkbbPair(2100, 2970));

    // The file holds the paper as printed. After it come the column breaks (4 + 4), the row
    // breaks (4 + 8), the print flags (4) and the variables: a count and, per variable, three
    // texts and the type (17, 17 and 13 bytes).
    const QByteArray bytes = ReadAll(path);
    // Comes to 8 + 12 + 4 + 51 = 75 bytes, so the paper size is the 8 bytes that start 83 before
    // the end. The first variable, for example, takes 3 + 5 + 4 + 5 = 17: "#y", "2007", the type,
    // and two GBK characters, each text with its length byte.
    const qsizetype afterPaper = (4 + 4) + (4 + 8) + 4 + (4 + 17 + 17 + 13);
    ASSERT_GT(bytes.size(), afterPaper + 8);
    EXPECT_EQ(bytes.mid(bytes.size() - afterPaper - 8, 8), Bytes().Ints({2970, 2100}).bytes());
}

TEST(VkbbFile, HandMadeReportFileReadsAndIsWrittenByteForByte)
{
    // 2 columns, 1 row; GBK texts; the second cell 300 bytes long.
    QByteArray longText;
    // Each round adds a two-byte GBK character and a digit, giving 300 bytes but 200 characters.
    // The length in the file counts bytes: FF, then 2C 01 for 300. The size checked after loading
    // counts characters.
    for (int i = 0; i < 100; ++i)
        longText += QByteArray("\xC6\xDA") + char('0' + i % 10);  // 期 and a digit
    ASSERT_EQ(longText.size(), 300);
    const QByteArray fixture =
        Bytes()
            .Text("Vkbb-> 1.0")
            .Text("")
            .Text("\xB6\xC1")  // 读
            .Ints({2, 1})
            .Text("\x1b" "B" "\xBA\xCF\xBC\xC6\x01" "zw(1)" "\x01\x01" "5")  // ESC B 合计 | zw(1) | | 5
            .Raw("\xFF\x2C\x01")
            .Raw(longText)
            .Ints({6, 0, 0, 0, 1, 0, /**/ 6, 0, 0, 0, 1, 0})  // a span over both columns
            .Ints({0xFFFFFF, 0xC0C0C0})
            .Ints({-1, 0, 2, 2})
            .Ints({1, 1, 1, 1, 1, 0, /**/ 1, 2, 0, 2, 1, 0})  // 3 x 2 points
            .Ints({0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0, /**/ 0, 0, 0, 0, 0, 0})
            .Ints({300, 200})
            .Ints({80})
            .Ints({100, 125})           // print scale, zoom
            .Ints({1, 0})               // current cell
            .Ints({0, 3, 1, 1, 2})      // edit first, caret, selection mode, text selection
            .Ints({1, 0, 0, 0})         // selection
            .Ints({1, 0, 0, 1, 0})      // one further area
            .Ints({200, 250, 200, 200})
            .Ints({1, 2, 1, 1})
            .Ints({2970, 2100})         // landscape as printed
            .Ints({1, 1})               // column break after the first column
            .Ints({0})
            .Ints({2})                  // landscape, row first
            .Int(1)
            .Text("#m")
            .Text("3")
            .Int(4)
            .Text("\xD4\xC2")  // 月
            .bytes();
    TempDir dir;
    // The lower-case extension here and the upper-case one of the copy below must both be accepted
    // as the report layout.
    const QString path = dir.file(QStringLiteral("fixture.qrx"));
    WriteAll(path, fixture);

    CVkbbData data;
    ASSERT_TRUE(data.LoadFile(path));
    EXPECT_EQ(data.sReadPsd, QStringLiteral("读"));
    ASSERT_EQ(data.arCell.size(), 2);
    EXPECT_EQ(data.arCell[0], QStringLiteral("\x1b" "B合计\x01zw(1)\x01\x01" "5"));
    EXPECT_EQ(data.arCell[1].size(), 200);
    EXPECT_TRUE(data.arCell[1].startsWith(QStringLiteral("期0期1期2")));
    EXPECT_EQ(data.arSpanTo[1], CVkbbPair(1, 0));
    EXPECT_EQ(data.arNumFmt[0], CVkbbPair(-1, 0));
    // Index 3 is the first point of the second row, as two columns make three points per row. Its
    // pair is the fourth in the fixture, {1, 2}.
    EXPECT_EQ(data.arLineStyle[3], CVkbbPair(1, 2));
    EXPECT_EQ(data.arColWidth, QList<std::int32_t>({300, 200}));
    EXPECT_EQ(data.nScrFact, 125);
    EXPECT_EQ(data.nEditCaret, 3);
    EXPECT_EQ(data.arArea, QList<CVkbbRect>({{0, 0, 1, 0}}));
    // The file has 2970 before 2100 because the landscape flag is set, but in memory the short
    // side comes first. Saving has to swap them back for the copy to match.
    EXPECT_EQ(data.sizePaper, CVkbbPair(2100, 2970));
    EXPECT_EQ(data.arColBreak, QList<std::int32_t>({1}));
    EXPECT_TRUE(data.arRowBreak.isEmpty());
    ASSERT_EQ(data.varTab.vars.size(), 1);
    EXPECT_EQ(data.varTab.vars[0], CVkVar(QStringLiteral("#m"), QStringLiteral("3"), 4, QStringLiteral("月")));

    const QString copy = dir.file(QStringLiteral("copy.QRX"));
    ASSERT_TRUE(data.SaveFile(copy));
    // Comparing with the hand-written bytes catches an error that saving and loading share, which
    // a round trip alone would hide.
    EXPECT_EQ(ReadAll(copy), fixture);
}

TEST(VkbbFile, SubTableFileHoldsCountsAndTextsOnly)
{
    CVkbbData data = BalanceSheet();
    // The counts go out as columns, then rows, so 3 and 2 start the file. The six texts assigned
    // next must match that grid.
    data.SetGridSize(3, 2);
    data.arCell = {QStringLiteral("1"), QString(), QStringLiteral("合计"), QStringLiteral("a"),
                   QStringLiteral("b"), QStringLiteral("月")};
    TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("资产")));
    const QString path = dir.file(QStringLiteral("资产/1.QRS"));
    ASSERT_TRUE(data.SaveFile(path));
    EXPECT_EQ(ReadAll(path), Bytes()
                                 .Ints({3, 2})
                                 .Text("1")
                                 .Text("")
                                 .Text("\xBA\xCF\xBC\xC6")
                                 .Text("a")
                                 .Text("b")
                                 .Text("\xD4\xC2")
                                 .bytes());

    // Read into a report of the same size: the texts change, the formats stay.
    CVkbbData same = BalanceSheet();
    same.SetGridSize(3, 2);
    // Taken after the resize, so the comparisons below see only what the load changed.
    const CVkbbData before = same;
    ASSERT_TRUE(same.LoadFile(path));
    EXPECT_EQ(same.arCell, data.arCell);
    EXPECT_EQ(same.arNumFmt, before.arNumFmt);
    EXPECT_EQ(same.sWritePsd, before.sWritePsd);
    EXPECT_EQ(same.arLineStyle, before.arLineStyle);

    // Into an empty object: every per-cell and per-point list takes the grid's size.
    CVkbbData fresh;
    ASSERT_TRUE(fresh.LoadFile(path));
    EXPECT_EQ(fresh.nColNum, 3);
    EXPECT_EQ(fresh.nRowNum, 2);
    EXPECT_EQ(fresh.arCell, data.arCell);
    EXPECT_EQ(fresh.arNumFmt.size(), 6);
    EXPECT_EQ(fresh.arBackColor.size(), 6);
    // Lines are kept per point: (3 + 1) * (2 + 1) = 12, against 6 entries for the per-cell lists.
    EXPECT_EQ(fresh.arLineColor.size(), 12);
    EXPECT_EQ(fresh.arRowHeight.size(), 2);
}

TEST(VkbbFile, HeaderOnlyReadsThePasswords)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("a.QRX"));
    ASSERT_TRUE(BalanceSheet().SaveFile(path));
    CVkbbData data;
    data.SetGridSize(1, 1);
    ASSERT_TRUE(data.LoadFile(path, true));
    EXPECT_EQ(data.sWritePsd, QStringLiteral("改密码"));
    EXPECT_EQ(data.sReadPsd, QStringLiteral("读"));
    // The file holds a 3 x 3 grid, so a count still at 1 shows that the header-only load stopped
    // before the grid.
    EXPECT_EQ(data.nColNum, 1);
    EXPECT_EQ(data.arCell.size(), 1);
}

// A report file of one cell with the given counts of areas, page breaks and variables (and
// none of the items they count).
QByteArray OneCellReport(std::int32_t areas, std::int32_t colBreaks, std::int32_t rowBreaks, std::int32_t variables)
{
    // With all four counts at zero this is a complete file. The order matches the long fixture
    // above, so a change of layout has to be made in both.
    return Bytes()
        .Text("Vkbb-> 1.0")
        .Text("")
        .Text("")
        .Ints({1, 1})
        .Text("x")
        .Ints({0, 0, 0, 0, 0, 0})  // alignment and span
        .Int(0xFFFFFF)
        .Ints({2, 2})
        .Ints({1, 1, 1, 1, 1, 1, 1, 1})  // 2 x 2 points
        .Ints({0, 0, 0, 0, 0, 0, 0, 0})
        .Ints({200, 80})
        .Ints({100, 100, 0, 0})
        .Ints({0, 0, 0, 0, 0})
        .Ints({0, 0, 0, 0})
        .Int(areas)
        .Ints({200, 250, 200, 200})
        .Ints({1, 2, 1, 1})
        .Ints({2100, 2970})
        .Int(colBreaks)
        .Int(rowBreaks)
        .Int(0)
        .Int(variables)
        .bytes();
}

// The extension in the file name matters as much as the bytes, since it selects the layout or
// causes the refusal.
struct Refusal {
    const char* name;
    QString file;       // name of the file in the temporary folder
    QByteArray bytes;   // its content
    QString message;    // what is shown
};

TEST(VkbbFile, RefusedReadsShowWhyAndLeaveTheReport)
{
    const CVkbbData source = BalanceSheet();
    TempDir dir;
    const QString goodPath = dir.file(QStringLiteral("good.QRX"));
    ASSERT_TRUE(source.SaveFile(goodPath));
    const QByteArray good = ReadAll(goodPath);
    const QByteArray head = Bytes().Text("Vkbb-> 1.0").Text("").Text("").bytes();
    {
        // The one-cell report below reads with counts of 0 and 1: its refusals come from the counts.
        const QString path = dir.file(QStringLiteral("one.QRX"));
        WriteAll(path, OneCellReport(0, 0, 0, 0));
        CVkbbData data;
        ASSERT_TRUE(data.LoadFile(path));
        EXPECT_EQ(data.arCell, QStringList({QStringLiteral("x")}));
    }

    // The huge grid is chosen for its product: 0x7FFFFFFF squared leaves 1 in 32 bits and would
    // pass for a single cell. The grid of 1000 x 1000 needs at least a million length bytes. The
    // overlong text escapes twice, FF then FF FF, to a four-byte length of 0x7FFFFFF0 with three
    // bytes behind it.
    QList<Refusal> cases = {
        {"wrong signature", "sig.QRX", Bytes().Text("Vkbb-> 2.0").Text("").Text("").Ints({1, 1}).Text("").bytes(), kNotOurs},
        {"signature in other case", "case.QRX", Bytes().Text("VKBB-> 1.0").bytes(), kNotOurs},
        {"zero columns", "c0.QRX", head + Bytes().Ints({0, 1}).Text("").bytes(), kEmpty},
        {"zero rows", "r0.QRX", head + Bytes().Ints({1, 0}).Text("").bytes(), kEmpty},
        {"negative rows", "rn.QRX", head + Bytes().Ints({1, -3}).bytes(), kEmpty},
        {"zero rows in a sub-table file", "r0.QRS", Bytes().Ints({2, 0}).bytes(), kEmpty},
        {"an empty file", "empty.QRX", QByteArray(), kOpenFailed},
        {"more cells than bytes", "big.QRX", head + Bytes().Ints({1000, 1000}).Text("").bytes(), kOpenFailed},
        {"a grid beyond every report", "huge.QRS", Bytes().Ints({0x7FFFFFFF, 0x7FFFFFFF}).Raw(QByteArray(64, 'x')).bytes(),
         kOpenFailed},
        {"a text longer than the file", "text.QRS", Bytes().Ints({1, 1}).Raw("\xFF\xFF\xFF\xF0\xFF\xFF\x7F" "abc").bytes(),
         kOpenFailed},
        {"a wide-character text", "wide.QRS", Bytes().Ints({1, 1}).Raw("\xFF\xFE\xFF\x02" "a").bytes(), kOpenFailed},
        {"a sub-table file cut in its texts", "cut.QRS", Bytes().Ints({2, 1}).Text("a").bytes(), kOpenFailed},
        {"another extension", "report.txt", good, kOpenFailed},
        {"no such file", "missing.QRX", QByteArray(), kOpenFailed},
    };
    // An area takes 16 bytes, so 0x10000000 of them make 2^32, which is 0 in 32-bit arithmetic;
    // only 56 bytes follow that count. Likewise 1000 column breaks need 4000 bytes where 12 are
    // left.
    cases += {
        {"an area count beyond the file", "areas.QRX", OneCellReport(0x10000000, 0, 0, 0), kOpenFailed},
        {"a column break count beyond the file", "cb.QRX", OneCellReport(0, 1000, 0, 0), kOpenFailed},
        {"a negative row break count", "rb.QRX", OneCellReport(0, 0, -1, 0), kOpenFailed},
        {"a variable count beyond the file", "vars.QRX", OneCellReport(0, 0, 0, 0x7FFFFFFF), kOpenFailed},
    };
    // Cuts at 5, 14 and 20 end inside the signature and the two passwords, and 30 ends right after
    // the first cell's length byte. Forty bytes off the end stops inside the first variable; one
    // byte off splits the last character. The explicit qsizetype gives the list a single element
    // type.
    for (const qsizetype cut : {qsizetype(5), qsizetype(14), qsizetype(20), qsizetype(30), good.size() / 2,
                                good.size() - 40, good.size() - 1}) {
        cases.append({"a file cut short", QStringLiteral("cut%1.QRX").arg(cut), good.left(cut), kOpenFailed});
    }

    for (const Refusal& test : cases) {
        SCOPED_TRACE(test.name + std::string(" ") + test.file.toStdString());
        const QString path = dir.file(test.file);
        // This case needs the file to be absent, so its empty bytes are not written.
        if (test.file != u"missing.QRX")
            WriteAll(path, test.bytes);
        CVkbbData data = source;
        data.varTab = source.varTab;
        PromptScript prompts;
        EXPECT_FALSE(data.LoadFile(path));
        // Exactly one message is expected for each refusal, and then an object unchanged in every
        // compared member, even when the fault lies in the last byte of the file.
        EXPECT_EQ(prompts.messages(), QStringList({test.message}));
        ExpectSameReport(data, source);
    }
}

TEST(VkbbFile, RefusedSavesKeepWhatWasThere)
{
    TempDir dir;
    const CVkbbData report = BalanceSheet();
    const QString other = dir.file(QStringLiteral("report.txt"));
    WriteAll(other, "kept");
    {
        PromptScript prompts;
        EXPECT_FALSE(report.SaveFile(other));
        EXPECT_FALSE(report.SaveFile(dir.file(QStringLiteral("new.doc"))));
        // The extension is refused before anything is written: the existing file keeps its content
        // and no new one appears.
        EXPECT_EQ(prompts.messages(), QStringList({kSaveFailed, kSaveFailed}));
    }
    EXPECT_EQ(ReadAll(other), QByteArray("kept"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("new.doc"))));

    // A write that fails half-way (the file size limit) leaves the old file and no other.
    const QString path = dir.file(QStringLiteral("big.QRX"));
    WriteAll(path, "old");
    CVkbbData big;
    // 4000 cells of 40 characters take 81 bytes each in GBK, length byte included: 324,000 bytes,
    // well over the 65,536 allowed below.
    big.SetGridSize(40, 100);
    for (QString& cell : big.arCell)
        cell = QStringLiteral("期末余额").repeated(10);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limit.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that
    // SaveFile can report, so this must come before the limit is set.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool written = true;
    QStringList messages;
    {
        PromptScript prompts;
        written = big.SaveFile(path);
        messages = prompts.messages();
    }
    // The limit holds for the whole process, so it is lifted before any check runs; the results
    // wait in local variables until then.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(messages, QStringList({kSaveFailed + QStringLiteral("\n文件：") + path + QStringLiteral("\n原因：文件太大")}));
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    // The listing is sorted by name, which fixes the order expected here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("big.QRX"), QStringLiteral("report.txt")}));

    // Without the limit the same report replaces the file.
    ASSERT_TRUE(big.SaveFile(path));
    CVkbbData read;
    ASSERT_TRUE(read.LoadFile(path));
    EXPECT_EQ(read.arCell, big.arCell);
}

// A report saved onto a full disk: the save says so, naming the file and the full disk, and
// the old file stays whole under the name with nothing beside it.
TEST(VkbbFile, ASaveOnAFullDiskSaysWhyAndKeepsTheOldFile)
{
    CVkbbData big;
    big.SetGridSize(40, 100);
    for (QString& cell : big.arCell)
        cell = QStringLiteral("期末余额").repeated(10);
    // Runs the same checks both ways SmallDisk can be set up, with a new folder and disk for each
    // pass.
    for (const bool mount : {true, false}) {
        SCOPED_TRACE(mount ? "mounted where possible" : "injected");
        TempDir dir;
        // Declared after the folder it lies in, so it is destroyed first. The cell texts alone
        // come to 324,000 bytes, more than the 262,144 given here.
        SmallDisk disk(dir.file(QStringLiteral("small")), 256 * 1024, mount);
        const QString path = disk.Folder() + QStringLiteral("/资产负债表.QRX");
        // The old file has to be written before the disk is filled.
        WriteAll(path, "old");
        disk.Fill(8192);
        bool written = true;
        QStringList messages;
        {
            PromptScript prompts;
            written = big.SaveFile(path);
            messages = prompts.messages();
        }
        // Undone before the checks, as the listing below expects the report to be alone in the
        // folder.
        disk.Unfill();
        EXPECT_FALSE(written);
        EXPECT_EQ(messages, QStringList({kSaveFailed + QStringLiteral("\n文件：") + path + QStringLiteral("\n原因：磁盘已满")}));
        EXPECT_EQ(ReadAll(path), QByteArray("old"));
        EXPECT_EQ(QDir(disk.Folder()).entryList(QDir::Files), QStringList({QStringLiteral("资产负债表.QRX")}));
    }
}

} // namespace
