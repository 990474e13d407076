// The standard interface folder end to end, run through zwtool as support staff run it: a
// generated year of 300 vouchers, with names its readers could take apart, exports and
// imports back equal; a folder that is cut, garbled or out of order is refused before anything
// is replaced, the message naming the file and the line, the year file byte for byte as it
// was; an export never writes through a link; a name longer than the files carry is refused
// where it is typed.
#include "ReportFixture.h"
#include "support/ToolRuns.h"
#include "support/VoucherDocSupport.h"

#include "admin/VkYearFileInfoDlg.h"
#include "data/TypedText.h"
#include "ledger/ZwSubtEditDlg.h"
#include "platform/PasswordHash.h"
#include "platform/TextCodec.h"
#include "report/VkbbSaveDlg.h"
#include "ui/VkDlg.h"
#include "ui/VkEdit.h"
#include "voucher/ZwCerDoc.h"

#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringEncoder>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Names the description's readers (blanks dropped, "[" ending a section, "," splitting a
// report's entry, "key=" searched anywhere) or the tab-separated files could take apart, each
// as long as its edit lets it be typed.
const QString kUnit = u" 华 [东],=\"科'技%20公司"_s;
const QStringList kSubjectNames = {u" 工行,[基本户]"_s, u"建行 = \"一般\"户"_s, u"钢材'甲'"_s,
                                   QString(15, u'某'), u"上海 公司"_s, u"差旅=费"_s, u"办公[费]"_s};
const QStringList kSummaries = {u" 付,[差旅]费"_s, u"收=款 \"甲\""_s, u"购'钢材'"_s, QString(20, u'摘'),
                                u"%20 百分%"_s, u"会计年度=1999"_s};
const QStringList kReports = {u"a,b [节]=\"'%"_s, QString(30, u'报')};

// A year 2007 made by the program with the names above: currencies, subjects of three levels
// (a foreign-currency one and a quantity one), openings, 300 vouchers over the twelve months
// (every tenth not posted, one of those not balancing, as the voucher window lets one be
// saved), three months closed, and two reports with month sub-tables.
class StandardFolderTest : public ReportTest {
protected:
    struct Generated {
        QString source;    // the year file
        QString exported;  // its export by zwtool
        QString root;      // a folder for the tests' own files
    };

    // Made once for the process: the year and its export serve every test.
    const Generated& generated()
    {
        static TempDir dir;
        static std::optional<Generated> made;
        if (!made) {
            Generated g{dir.file(u"2007.rwd"_s), dir.file(u"good"_s), dir.file(u"work"_s)};
            QDir().mkpath(g.exported);
            QDir().mkpath(g.root);
            generate(g.source);
            const QList<ToolRun> run = RunZwtool({{u"export-standard"_s, g.source, g.exported}});
            EXPECT_EQ(run[0].exitCode, 0) << run[0].errors.toStdString();
            made = g;
        }
        return *made;
    }

    void generate(const QString& path)
    {
        JetDb gen;
        gen.Create(path);
        app.CreateSystemTables(gen);
        app.InsertSystemDefaults(gen, 2007);
        const auto exec = [&gen](const QString& sql, const JetValues& values = {}) {
            gen.Execute(sql, values, dbFailOnError);
        };
        {
            JetTransaction transaction(gen);
            exec(u"Update SYSTAB Set NA=?,MM=3"_s, {kUnit});
            for (const char16_t* currency : {u"0001|美元", u"0002|欧元", u"0003|日元", u"0004|港币"}) {
                const QStringList parts = QString::fromUtf16(currency).split(u'|');
                exec(u"Insert Into WBT(WNO,NA,HO) Values(?,?,'')"_s, {parts[0], parts[1]});
            }
            const struct {
                const char* code;
                QString name;
                const char* fz;
                QString fzn;
            } subjects[] = {
                {"1001", u"现金"_s, "0", {}},         {"1002", u"银行存款"_s, "0", {}},
                {"1002-1", kSubjectNames[0], "0", {}}, {"1002-2", kSubjectNames[1], "0", {}},
                {"1003", u"美元户"_s, "2", u"0001"_s}, {"1243", kSubjectNames[2], "1", u"吨"_s},
                {"2121", u"应付账款"_s, "0", {}},     {"2121-1", kSubjectNames[3], "0", {}},
                {"2121-2", kSubjectNames[4], "0", {}}, {"5101", u"收入"_s, "0", {}},
                {"5502", u"费用"_s, "0", {}},         {"5502-1", kSubjectNames[5], "0", {}},
                {"5502-2", kSubjectNames[6], "0", {}},
            };
            for (const auto& s : subjects) {
                const QString code = QString::fromLatin1(s.code);
                exec(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values(?,?,?,'0',?,?,'0',0,0,'','','')"_s,
                     {code, s.name, std::int64_t(code.count(u'-') + 1), QString::fromLatin1(s.fz), s.fzn});
            }
            const struct {
                const char* code;
                int f;
                double my;
                double nu;
            } openings[] = {{"1001", 1, 5000, 0},     {"1002-1", 1, 20000, 0},  {"1003", 1, 7000, 1000},
                            {"1243", 1, 3000, 10},    {"2121-1", -1, 15000, 0}, {"2121-2", -1, 20000, 0}};
            for (const auto& o : openings)
                exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                     u"Values('20070101','',0,'年初余额',?,?,?,?,'4','01','102','0','0')"_s,
                     {QString::fromLatin1(o.code), std::int64_t(o.f), o.my, o.nu});
            for (int k = 1; k <= 300; ++k) {
                const int month = (k - 1) / 25 + 1, number = (k - 1) % 25 + 1;
                const QString tt = u"%1"_s.arg(month, 2, 10, QChar(u'0'));
                const QString cer = u"%1"_s.arg(number, 4, 10, QChar(u'0'));
                const QString date = QDate(2007, month, number).toString(u"yyyyMMdd"_s);
                const bool posted = k % 10 != 0;
                const QString mk = posted ? u"4"_s : u"0"_s;
                const QString summary = kSummaries[k % kSummaries.size()];
                const std::int64_t cents = 10000 + std::int64_t(k) * 7919 % 990000;
                const double amount = double(cents) / 100;
                struct Line {
                    const char* code;
                    int f;
                    double my;
                    double nu;
                };
                QList<Line> lines;
                switch (k % 4) {
                case 0: lines = {{"5502-1", 1, amount, 0}, {"1001", -1, amount, 0}}; break;
                case 1: {
                    const double first = double(cents * 3 / 5) / 100;
                    lines = {{"1002-1", 1, amount, 0}, {"5101", -1, first, 0}, {"2121-2", -1, double(cents - cents * 3 / 5) / 100, 0}};
                    break;
                }
                case 2: lines = {{"1003", 1, amount, double(cents / 7) / 100}, {"1002-2", -1, k == 150 ? amount - 1 : amount, 0}}; break;
                default: lines = {{"1243", 1, amount, double(k % 50 + 1)}, {"2121-1", -1, amount, 0}}; break;
                }
                exec(u"Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values(?,?,'102',?,?,'0',?,?,'0')"_s,
                     {date, cer, posted ? u"103"_s : QString(), std::int64_t(k % 3), mk, tt});
                int rn = 0;
                for (const Line& l : lines)
                    exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(?,?,?,?,?,?,?,?,?,?,'102','0','0')"_s,
                         {date, cer, std::int64_t(++rn), summary, QString::fromLatin1(l.code), std::int64_t(l.f), l.my,
                          l.nu, mk, tt});
            }
            transaction.commit();
        }
        for (int n = 1; n <= kReports.size(); ++n) {
            CVkbbData report = Model(3, 4, {}, 0);
            report.sNa = kReports[n - 1];
            ASSERT_TRUE(report.SaveToDb(n, QString(), false, gen));
            for (int month = 1; month <= 2; ++month) {
                CVkbbData values = report;
                const QStringList texts = {u"甲 乙"_s, u"12.5"_s, u"O'Brien"_s, QString::number(n * 100 + month)};
                for (int i = 0; i < values.arCell.size(); ++i)
                    CVkbbData::SetCellLayer(values.arCell[i], texts[i % texts.size()], 3);
                ASSERT_TRUE(values.SaveToDb(n, QString::number(month), false, gen));
            }
        }
        // Month sub-tables are named as the report window names a new one.
        gen.Execute(u"Update bbInfo7 Set sNa='月' Where sSubNo<>''"_s, dbFailOnError);
    }

    // A year 2007 of texts: the unit's name, currencies 0001.., subjects 3001.., vouchers of two
    // lines (3001 against 3002) with the summaries, and reports with their names and the cells
    // of their month 1 (a grid of 10 × 10 for up to 100 cells, else 60 wide).
    struct TextYear {
        QString unit;
        QStringList currencies, subjects, summaries, reportNames;
        QList<QStringList> reportCells;
    };
    void makeTextYear(const QString& path, const TextYear& texts)
    {
        JetDb gen;
        gen.Create(path);
        app.CreateSystemTables(gen);
        app.InsertSystemDefaults(gen, 2007);
        JetTransaction transaction(gen);
        const auto exec = [&gen](const QString& sql, const JetValues& values = {}) {
            gen.Execute(sql, values, dbFailOnError);
        };
        exec(u"Update SYSTAB Set NA=?"_s, {texts.unit});
        for (int i = 0; i < texts.currencies.size(); ++i)
            exec(u"Insert Into WBT(WNO,NA,HO) Values(?,?,'')"_s, {u"%1"_s.arg(i + 1, 4, 10, QChar(u'0')), texts.currencies[i]});
        for (int i = 0; i < texts.subjects.size(); ++i)
            exec(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values(?,?,1,'0','0','','0',0,0,'','','')"_s,
                 {u"%1"_s.arg(3001 + i), texts.subjects[i]});
        for (int i = 0; i < texts.summaries.size(); i += 2) {
            const QString cer = u"%1"_s.arg(i / 2 + 1, 4, 10, QChar(u'0'));
            exec(u"Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values('20070110',?,'102','103',0,'0','4','01','0')"_s, {cer});
            for (int line = 0; line < 2; ++line)
                exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                     u"Values('20070110',?,?,?,?,?,10,0,'4','01','102','0','0')"_s,
                     {cer, std::int64_t(line + 1), texts.summaries.value(i + line, texts.summaries[i]),
                      u"%1"_s.arg(3001 + line), std::int64_t(line == 0 ? 1 : -1)});
        }
        transaction.commit();
        for (int n = 1; n <= texts.reportNames.size(); ++n) {
            const QStringList cells = texts.reportCells.value(n - 1);
            const bool small = cells.size() <= 100;
            CVkbbData report = Model(small ? 10 : 60, small ? 10 : int((cells.size() + 59) / 60), {}, 0);
            report.sNa = texts.reportNames[n - 1];
            ASSERT_TRUE(report.SaveToDb(n, QString(), false, gen));
            if (cells.isEmpty())
                continue;
            CVkbbData values = report;
            for (int i = 0; i < cells.size(); ++i)
                CVkbbData::SetCellLayer(values.arCell[i], cells[i], 3);
            ASSERT_TRUE(values.SaveToDb(n, u"1"_s, false, gen));
        }
        gen.Execute(u"Update bbInfo7 Set sNa='月' Where sSubNo<>''"_s, dbFailOnError);
    }

    // The window's road for the year `source`: exported from a copy of it opened in the
    // program into `out`, and imported back into that copy, answering 是 to the one question
    // the import asks; the copy's path.
    QString exportAndImportInTheWindow(const QString& source, const QString& root)
    {
        const QString out = QDir(root).filePath(u"window-out"_s);
        const QString copy = QDir(root).filePath(u"window/2007.rwd"_s);
        EXPECT_TRUE(QDir().mkpath(out) && QDir().mkpath(QFileInfo(copy).absolutePath()));
        EXPECT_TRUE(QFile::copy(source, copy));
        db().Close();
        db().Open(copy);
        PromptScript prompts;
        QString failure;
        EXPECT_TRUE(app.ExportStandard(out, &failure)) << failure.toStdString();
        prompts.answer(IDYES);
        EXPECT_TRUE(app.ImportStandard(out)) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(prompts.shown().size(), 2u) << prompts.messages().join(u'|').toStdString();
        EXPECT_TRUE(prompts.messages().value(0).endsWith(u"继续吗？"_s)) << prompts.messages().join(u'|').toStdString();
        EXPECT_TRUE(prompts.messages().value(1).startsWith(u"标准接口数据已导入。"_s)) << prompts.messages().join(u'|').toStdString();
        EXPECT_FALSE(prompts.messages().join(u'|').contains(u"UTF-8"_s)) << prompts.messages().join(u'|').toStdString();
        db().Close();
        return copy;
    }

    // The texts of a year of texts, each copy equal to the source.
    static void ExpectTheSameTexts(const QString& source, const QStringList& copies)
    {
        JetDb before;
        before.Open(source, true);
        for (const QString& path : copies) {
            JetDb copy;
            copy.Open(path, true);
            for (const QString& sql : {u"Select NA From SYSTAB"_s, u"Select WNO,NA From WBT Order By WNO"_s,
                                       u"Select KNO,NA,FZ,FZN From SUBT Order By KNO"_s,
                                       u"Select TT,CER,RN,MRY,KNO,F,MY,NU From P0 Order By TT,CER,RN"_s,
                                       u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s}) {
                const QStringList expected = rowsOf(before, sql);
                EXPECT_FALSE(expected.isEmpty()) << sql.toStdString();
                EXPECT_EQ(rowsOf(copy, sql), expected) << path.toStdString() << ": " << sql.toStdString();
            }
        }
    }

    // The import of `folder` over `year` asks naming each of `said`: the window's question, left
    // at its default 否 (`asked` looks further at it), keeps the year byte for byte, and so does
    // zwtool, refusing with each of `reasons`; told to replace, zwtool imports, and each query
    // of `after` then gives its rows.
    using Rows = std::initializer_list<std::pair<QString, QStringList>>;
    void expectNamedThenReplaced(const QString& folder, const QString& year, const QStringList& said,
                                 const QStringList& reasons, Rows after,
                                 const std::function<void(const QString&)>& asked = {})
    {
        const QByteArray before = ReadBytes(year);
        db().Close();
        db().Open(year);
        {
            PromptScript prompts;
            EXPECT_FALSE(app.ImportStandard(folder));
            ASSERT_EQ(prompts.shown().size(), 2u) << prompts.messages().join(u'|').toStdString();
            for (const QString& text : said)
                EXPECT_TRUE(prompts.messages()[0].contains(text)) << text.toStdString() << "\n" << prompts.messages()[0].toStdString();
            EXPECT_EQ(prompts.messages()[1], u"没有导入任何数据。"_s);
            if (asked)
                asked(prompts.messages()[0]);
        }
        db().Close();
        EXPECT_TRUE(ReadBytes(year) == before);

        const QList<ToolRun> refused = RunZwtool({{u"import-standard"_s, folder, year}});
        EXPECT_EQ(refused[0].exitCode, 1);
        for (const QString& text : said + reasons)
            EXPECT_TRUE(refused[0].errors.contains(text)) << text.toStdString() << "\n" << refused[0].errors.toStdString();
        EXPECT_TRUE(ReadBytes(year) == before);

        const QList<ToolRun> replaced = RunZwtool({{u"import-standard"_s, u"--replace"_s, folder, year}});
        ASSERT_EQ(replaced[0].exitCode, 0) << replaced[0].errors.toStdString();
        JetDb imported;
        imported.Open(year, true);
        for (const auto& [sql, rows] : after)
            EXPECT_EQ(rowsOf(imported, sql), rows) << sql.toStdString();
    }

    // A copy of the generated export to spoil, and a copy of the year file to import into.
    QString copyOfExport(const QString& name)
    {
        const Generated& g = generated();
        const QString folder = QDir(g.root).filePath(name);
        QDir(folder).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(folder));
        for (const QString& file : QDir(g.exported).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(QDir(g.exported).filePath(file), QDir(folder).filePath(file)));
        return folder;
    }
    QString copyOfYear(const QString& name)
    {
        const QString folder = QDir(generated().root).filePath(name + u".year"_s);
        QDir(folder).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(u"2007.rwd"_s);
        EXPECT_TRUE(QFile::copy(generated().source, path));
        return path;
    }

    static QStringList rowsOf(JetDb& db, const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
            QStringList values;
            for (int c = 0; c < rs.columnCount(); ++c)
                values << rs.getText(c);
            out << values.join(u'|');
        }
        return out;
    }
    // Every row of every table of a year file, sorted: the import's backup is the year's content
    // copied by the engine, which need not repeat the file's bytes.
    static QStringList contentOf(const QString& path)
    {
        JetDb db;
        db.Open(path, true);
        QStringList out;
        for (const JetTableInfo& table : db.Tables()) {
            if (table.attributes == dbSystemObject)
                continue;
            QStringList rows = rowsOf(db, u"Select * From "_s + table.name);
            rows.sort();
            out << table.name << rows;
        }
        return out;
    }
    // The values of a report's sub-table as the report model reads them.
    static QStringList reportValues(JetDb& db, int number, const QString& sub)
    {
        CVkbbData model;
        if (!model.LoadFromDb(number, sub, false, db))
            return {u"no report"_s};
        QStringList values;
        model.GetLayerArray(values, 3);
        return values;
    }
};

namespace {

// Every character whose two GB18030 bytes are valid UTF-8 on their own, the first byte C2 to
// DF and the second `firstTrail` to BF: a text of them and ASCII is valid UTF-8 whole.
QString CharactersWhoseBytesAreUtf8(int firstTrail)
{
    QString out;
    for (int lead = 0xc2; lead <= 0xdf; ++lead)
        for (int trail = firstTrail; trail <= 0xbf; ++trail) {
            const QByteArray pair = QByteArray(1, char(lead)) + char(trail);
            const QString ch = FromGb18030(pair);
            if (ch.size() == 1 && ToGb18030(ch) == pair)
                out += ch;
        }
    return out;
}

// Those of the common set (GB2312, second byte A1 on): 学, 毛, 系.
QString CommonCharactersThatAreUtf8()
{
    return CharactersWhoseBytesAreUtf8(0xa1);
}

// All of them (second byte 80 on): 財, 貨, 請, 購 and 聞 too.
QString TwoByteCharactersThatAreUtf8()
{
    return CharactersWhoseBytesAreUtf8(0x80);
}

// The year exported by zwtool into `out` and imported back into `rebuilt`, both with exit 0;
// the files named are valid UTF-8 beyond ASCII, as the GB18030 text they hold is.
void RoundTripThroughZwtool(const QString& source, const QString& out, const QString& rebuilt, const QStringList& utf8Files)
{
    const QList<ToolRun> exported = RunZwtool({{u"export-standard"_s, source, out}});
    ASSERT_EQ(exported[0].exitCode, 0) << exported[0].errors.toStdString();
    for (const QString& file : utf8Files) {
        const QByteArray bytes = ReadBytes(QDir(out).filePath(file));
        QStringDecoder utf8(QStringConverter::Utf8);
        (void)utf8.decode(bytes);
        EXPECT_FALSE(utf8.hasError()) << file.toStdString();
        EXPECT_TRUE(std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) != 0; })) << file.toStdString();
    }
    const QList<ToolRun> imported = RunZwtool({{u"import-standard"_s, out, rebuilt}});
    ASSERT_EQ(imported[0].exitCode, 0) << imported[0].errors.toStdString();
}

// The texts of `all` in pieces of at most `width` characters, the common words first.
QStringList Pieces(const QString& all, int width)
{
    QStringList pieces = {u"学校"_s, u"小学"_s, u"系统"_s, u"毛"_s, u"全权"_s};
    for (qsizetype at = 0; at < all.size(); at += width)
        pieces << all.mid(at, width);
    return pieces;
}

} // namespace

namespace {

// The sentence on 余额.txt counts every row read in one of its parts, so they add up to it;
// the parents' rows, which the export writes too, are said to be rebuilt from their children.
void ExpectBalanceCountsAddUp(const QString& question)
{
    static const QRegularExpression sentence(u"余额.txt：读入(\\d+)行，([^。]*)。"_s);
    const QRegularExpressionMatch match = sentence.match(question);
    ASSERT_TRUE(match.hasMatch()) << question.toStdString();
    EXPECT_TRUE(match.captured(2).contains(u"上级科目的余额"_s) && match.captured(2).contains(u"由其下级科目的余额汇总而成"_s))
        << match.captured(0).toStdString();
    EXPECT_TRUE(match.captured(2).contains(u"余额为零、无须导入"_s)) << match.captured(0).toStdString();
    static const QRegularExpression part(u"(\\d+)[条行]"_s);
    int sum = 0;
    for (auto it = part.globalMatch(match.captured(2)); it.hasNext();)
        sum += it.next().captured(1).toInt();
    EXPECT_EQ(sum, match.captured(1).toInt()) << match.captured(0).toStdString();
}

} // namespace

// The program's own export of the generated year imports back equal, names included: the
// stored rows compare equal, and the export of the imported year is the first export byte
// for byte.
TEST_F(StandardFolderTest, TheProgramsOwnExportImportsBackEqual)
{
    const Generated& g = generated();
    const QString rebuilt = QDir(g.root).filePath(u"rebuilt/2007.rwd"_s);
    const QString second = QDir(g.root).filePath(u"second"_s);
    QDir(QDir(g.root).filePath(u"rebuilt"_s)).removeRecursively();
    QDir().mkpath(QDir(g.root).filePath(u"rebuilt"_s));
    QDir(second).removeRecursively();
    QDir().mkpath(second);
    const QList<ToolRun> import = RunZwtool({{u"import-standard"_s, g.exported, rebuilt}});
    ASSERT_EQ(import[0].exitCode, 0) << import[0].errors.toStdString();
    // The voucher saved without balancing arrives as it was, named.
    EXPECT_TRUE(import[0].errors.contains(u"06月 0025借贷不平：借-贷=1.00（未过账，原样导入）"_s)) << import[0].errors.toStdString();
    // The parents' balance rows the export writes are carried by their children: counted,
    // never listed as lines passed over.
    EXPECT_FALSE(import[0].errors.contains(u"跳过的行"_s)) << import[0].errors.toStdString();
    EXPECT_FALSE(import[0].errors.contains(u"非最低级，"_s)) << import[0].errors.toStdString();
    EXPECT_TRUE(import[0].errors.contains(u"上级科目的余额3条（导入后由其下级科目的余额汇总而成）"_s)) << import[0].errors.toStdString();
    // Into a new year the question says what the folder never carries, and changes nothing else.
    EXPECT_TRUE(import[0].errors.contains(u"接口文件不带以下数据"_s)) << import[0].errors.toStdString();
    EXPECT_FALSE(import[0].errors.contains(u"将被清"_s)) << import[0].errors.toStdString();
    EXPECT_FALSE(import[0].errors.contains(u"删除非最低级"_s)) << import[0].errors.toStdString();
    ExpectBalanceCountsAddUp(import[0].errors);
    const QList<ToolRun> again = RunZwtool({{u"export-standard"_s, rebuilt, second}});
    ASSERT_EQ(again[0].exitCode, 0) << again[0].errors.toStdString();

    JetDb before, after;
    before.Open(g.source, true);
    after.Open(rebuilt, true);
    const struct {
        const char* what;
        QString sql;
        int rows;  // at least
    } tables[] = {
        {"the unit and its closed months", u"Select NA,MM From SYSTAB"_s, 1},
        {"the calendar", u"Select CsN,CsVal From SysCsTab Where Cs=4 Order By CsN"_s, 13},
        {"currencies", u"Select WNO,NA From WBT Order By WNO"_s, 4},
        {"subjects", u"Select KNO,NA,CLAS,FZ,FZN From SUBT Order By KNO"_s, 13},
        {"openings", u"Select KNO,F,MY,NU From P0 Where CER='' Order By KNO"_s, 6},
        {"vouchers", u"Select TT,CER,T,OPP,OPN,PN,MK From CERDIR Order By TT,CER"_s, 300},
        {"lines", u"Select TT,CER,RN,T,MRY,KNO,F,MY,NU,MK From P0 Where CER<>'' Order By TT,CER,RN"_s, 600},
        {"reports", u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s, 6},
    };
    for (const auto& t : tables) {
        const QStringList expected = rowsOf(before, t.sql);
        EXPECT_GE(expected.size(), t.rows) << t.what;
        EXPECT_EQ(rowsOf(after, t.sql), expected) << t.what;
    }
    EXPECT_EQ(rowsOf(after, u"Select NA From SYSTAB"_s), QStringList{kUnit});
    EXPECT_EQ(rowsOf(after, u"Select sNa From bbInfo7 Where sSubNo='' Order By nNo"_s), kReports);
    EXPECT_EQ(rowsOf(after, u"Select Distinct MRY From P0 Where CER<>'' Order By MRY"_s),
              rowsOf(before, u"Select Distinct MRY From P0 Where CER<>'' Order By MRY"_s));
    for (int n = 1; n <= kReports.size(); ++n)
        for (const QString& sub : {u"1"_s, u"2"_s})
            EXPECT_EQ(reportValues(after, n, sub), reportValues(before, n, sub)) << n << " " << sub.toStdString();
    for (const QString& file : QDir(g.exported).entryList(QDir::Files))
        EXPECT_EQ(FromGb18030(ReadBytes(QDir(second).filePath(file))).toStdString(),
                  FromGb18030(ReadBytes(QDir(g.exported).filePath(file))).toStdString())
            << file.toStdString();
}

// Folders that are not whole, or whose description does not say what the data needs, each
// refused through zwtool before anything is asked or replaced: the message names the file and
// the line, and the year file keeps every byte.
TEST_F(StandardFolderTest, AFolderThatIsNotWholeIsRefusedNamingTheFileAndTheLine)
{
    const Generated& g = generated();
    const QByteArray year = ReadBytes(g.source);
    struct Case {
        QString what;
        std::function<void(const QString&)> spoil;
        QStringList reasons;  // each in the messages
    };
    QList<Case> cases;

    // Every data file cut at ten places inside a line, as a copy broken off midway leaves it.
    const auto lineEnds = [](QByteArrayView bytes) {
        int ends = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
                ++ends;
        return ends;
    };
    const QStringList dataFiles = {u"会计科目.txt"_s, u"货币.txt"_s, u"凭证.txt"_s, u"余额.txt"_s, u"报表1.txt"_s,
                                   u"报表2.txt"_s};
    for (const QString& file : dataFiles) {
        const QByteArray bytes = ReadBytes(QDir(g.exported).filePath(file));
        ASSERT_GT(bytes.size(), 40) << file.toStdString();
        for (int place = 1; place <= 10; ++place) {
            qsizetype at = bytes.size() * place / 11;
            while (bytes[at - 1] == '\n' || bytes[at - 1] == '\r')
                ++at;
            const QByteArray kept = bytes.left(at);
            cases.append({u"%1 cut at byte %2"_s.arg(file).arg(at),
                          [file, kept](const QString& f) { WriteBytes(QDir(f).filePath(file), kept); },
                          {u"数据文件“%1”第%2行：行不完整，文件在行中结束（被截断）！"_s.arg(file).arg(lineEnds(kept) + 1)}});
        }
    }

    const QByteArray vouchers = ReadBytes(QDir(g.exported).filePath(u"凭证.txt"_s));
    const QStringList voucherLines = FromGb18030(vouchers).split(u"\r\n"_s);
    // The line (from 1) of 凭证.txt whose fields start so.
    const auto voucherLine = [&](const QString& start) {
        for (int i = 0; i < voucherLines.size(); ++i)
            if (voucherLines[i].startsWith(start))
                return i + 1;
        return 0;
    };
    const auto replaceInFile = [](const QString& name, const QString& from, const QString& to) {
        return [=](const QString& f) {
            const QString path = QDir(f).filePath(name);
            QString text = FromGb18030(ReadBytes(path));
            ASSERT_TRUE(text.contains(from)) << from.toStdString();
            WriteBytes(path, ToGb18030(text.replace(text.indexOf(from), from.size(), to)));
        };
    };
    {
        std::mt19937 random(86);
        QByteArray noise(4096, '\0');
        for (char& byte : noise)
            byte = char(random() & 0xff);
        cases.append({u"凭证.txt of random bytes"_s,
                      [noise](const QString& f) { WriteBytes(QDir(f).filePath(u"凭证.txt"_s), noise); },
                      {u"数据文件“凭证.txt”第"_s}});
    }
    cases.append({u"凭证.txt saved as UTF-16"_s,
                  [&](const QString& f) {
                      QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
                      WriteBytes(QDir(f).filePath(u"凭证.txt"_s), utf16.encode(FromGb18030(vouchers)));
                  },
                  {u"数据文件“凭证.txt”第1行：不是GB18030编码的文本！"_s}});
    // An empty subject file leaves every subject of the balances and vouchers unknown.
    cases.append({u"an empty 会计科目.txt"_s,
                  [](const QString& f) { WriteBytes(QDir(f).filePath(u"会计科目.txt"_s), {}); },
                  {u"数据文件“余额.txt”第1行：科目1001不存在！"_s}});
    for (const QString& file : {u"会计科目.txt"_s, u"凭证.txt"_s, u"余额.txt"_s})
        cases.append({file + u" of empty lines"_s,
                      [file](const QString& f) { WriteBytes(QDir(f).filePath(file), "\r\n\r\n\r\n"); },
                      {u"数据文件“%1”第1行：文件不空，却没有一行数据！"_s.arg(file)}});
    // A posted voucher whose last lines are gone, the file cut just after a line.
    {
        const int first = voucherLine(u"12\t20071224\t\t0024\t"_s);
        ASSERT_GT(first, 0);
        const QByteArray kept = ToGb18030(voucherLines.mid(0, first).join(u"\r\n"_s) + u"\r\n"_s);
        cases.append({u"a posted voucher cut after its first line"_s,
                      [kept](const QString& f) { WriteBytes(QDir(f).filePath(u"凭证.txt"_s), kept); },
                      {u"数据文件“凭证.txt”第%1行：已过账的凭证12月 0024借贷不平"_s.arg(first),
                       u"凭证的行不全或有误！"_s}});
    }
    // A line of month 5 dated in March.
    {
        const int line = voucherLine(u"05\t20070503\t"_s);
        ASSERT_GT(line, 0);
        cases.append({u"a line outside its month"_s,
                      replaceInFile(u"凭证.txt"_s, u"05\t20070503\t"_s, u"05\t20070315\t"_s),
                      {u"数据文件“凭证.txt”第%1行：凭证日期20070315不在第5期间（20070501至20070531）内！"_s.arg(line)}});
    }
    // The description: a calendar out of order, a data file that is the description, two
    // fields in one column, a report's file missing, and a description that is a pipe.
    const QStringList description = FromGb18030(ReadBytes(QDir(g.exported).filePath(u"Format.int"_s))).split(u"\r\n"_s);
    const auto descriptionLine = [&](const QString& start) { return int(description.indexOf(start)) + 1; };
    ASSERT_GT(descriptionLine(u"期间=3,20070301,20070331,1"_s), 0);
    cases.append({u"month 3 starting in January"_s,
                  replaceInFile(u"Format.int"_s, u"期间=3,20070301,"_s, u"期间=3,20070110,"_s),
                  {u"格式文件中的会计期间有误（第%1行）：\n期间=3,20070110,20070331,1\n"
                   u"开始日期20070110不在第2期间的开始日期20070201之后！"_s.arg(descriptionLine(u"期间=3,20070301,20070331,1"_s))}});
    cases.append({u"the subjects' file named Format.int"_s,
                  replaceInFile(u"Format.int"_s, u"文件名=会计科目.txt"_s, u"文件名=Format.int"_s),
                  {u"数据文件“Format.int”第1行：有1个字段，而格式文件[科目]段的字段数为7，文件中没有一行可以读入！"_s}});
    ASSERT_GT(descriptionLine(u"字段=凭证日期,1,2"_s), 0);
    cases.append({u"two fields at position 0"_s,
                  replaceInFile(u"Format.int"_s, u"字段=凭证日期,1,2"_s, u"字段=凭证日期,0,2"_s),
                  {u"格式文件第%1行：[凭证]段的字段“凭证日期”与“期间”同在第0列！"_s.arg(descriptionLine(u"字段=凭证日期,1,2"_s))}});
    cases.append({u"a report's file missing"_s,
                  [](const QString& f) { QFile::remove(QDir(f).filePath(u"报表2.txt"_s)); },
                  {u"[报表]段：格式文件中的数据文件“报表2.txt”不存在，或不是接口文件夹中的文件！"_s}});
    // Values the description gives that the data cannot follow, each refused naming the line.
    const auto descriptionCase = [&](const QString& what, const QString& from, const QString& to, const QString& reason) {
        const int line = descriptionLine(from);
        ASSERT_GT(line, 0) << from.toStdString();
        cases.append({what, replaceInFile(u"Format.int"_s, from, to), {u"格式文件第%1行："_s.arg(line) + reason}});
    };
    descriptionCase(u"a year of fourteen digits"_s, u"会计年度=2007"_s, u"会计年度=20079999999999"_s,
                    u"会计年度“20079999999999”不是年度！"_s);
    descriptionCase(u"a summary at a column the lines do not have"_s, u"字段=摘要,4,2"_s, u"字段=摘要,99,2"_s,
                    u"[凭证]段的字段“摘要”的位置“99”不在0至17之间（字段数=18）！"_s);
    descriptionCase(u"the summary misspelt"_s, u"字段=摘要,4,2"_s, u"字段=摘耍,4,2"_s,
                    u"[凭证]段的字段“摘耍”不是本段的字段（本段的字段有：期间、凭证日期、"_s);
    descriptionCase(u"an opening amount misspelt"_s, u"字段=本位币期初借方余额,17,2"_s, u"字段=本位币期初借方余額,17,2"_s,
                    u"[余额]段的字段“本位币期初借方余額”不是本段的字段"_s);
    // A field the data needs that the list leaves out names the section's line.
    for (const auto& [section, from, to, missing] :
         {std::tuple{u"[凭证]"_s, u"字段=贷方金额,10,2"_s, u"字段=单价,10,2"_s, u"[凭证]段缺少字段“贷方金额”！"_s},
          std::tuple{u"[余额]"_s, u"字段=本位币期初借方余额,17,2"_s, u"字段=原币期初借方余额,17,2"_s,
                     u"[余额]段缺少字段“本位币期初借方余额”！"_s}}) {
        const int line = descriptionLine(section);
        ASSERT_GT(line, 0);
        cases.append({u"a required field left out of "_s + section, replaceInFile(u"Format.int"_s, from, to),
                      {u"格式文件第%1行："_s.arg(line) + missing}});
    }
    ASSERT_GT(descriptionLine(u"科目结构=4,1"_s), 0);
    cases.append({u"a code structure the codes do not fit"_s,
                  replaceInFile(u"Format.int"_s, u"科目级数=2\r\n科目结构=4,1"_s, u"科目级数=6\r\n科目结构=9,9,9,9,9,9"_s),
                  {u"数据文件“会计科目.txt”第1行：科目代码“1001”不合格式文件的科目结构“9,9,9,9,9,9”！"_s}});
    cases.append({u"凭证.txt saved as UTF-8"_s,
                  [&](const QString& f) { WriteBytes(QDir(f).filePath(u"凭证.txt"_s), FromGb18030(vouchers).toUtf8()); },
                  {u"数据文件“凭证.txt”第1行：是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！"_s}});
    // A field named twice would be read from one column and the other left unread: the
    // summaries would turn into the posted marks.
    ASSERT_GT(descriptionLine(u"字段=附单据数,16,2"_s), 0);
    cases.append({u"the summary named twice"_s,
                  replaceInFile(u"Format.int"_s, u"字段=附单据数,16,2"_s, u"字段=摘要,16,2"_s),
                  {u"格式文件第%1行：[凭证]段的字段“摘要”已在第%2行给出，一个字段只能给出一次！"_s.arg(
                      descriptionLine(u"字段=附单据数,16,2"_s)).arg(descriptionLine(u"字段=摘要,4,2"_s))}});
    cases.append({u"凭证.txt saved as UTF-8 without Chinese"_s,
                  [](const QString& f) {
                      const QString path = QDir(f).filePath(u"凭证.txt"_s);
                      QString text = FromGb18030(ReadBytes(path));
                      static const QRegularExpression chinese(u"[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]+"_s);
                      text.replace(chinese, u"Škoda Œuvre €"_s);
                      WriteBytes(path, text.toUtf8());
                  },
                  {u"数据文件“凭证.txt”第"_s, u"行：是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！"_s}});
    cases.append({u"Format.int saved as UTF-8"_s,
                  [](const QString& f) {
                      const QString path = QDir(f).filePath(u"Format.int"_s);
                      WriteBytes(path, FromGb18030(ReadBytes(path)).toUtf8());
                  },
                  {u"格式文件“Format.int”第1行：是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！"_s}});
    cases.append({u"a description that is a pipe"_s,
                  [](const QString& f) {
                      const QString path = QDir(f).filePath(u"Format.int"_s);
                      QFile::remove(path);
                      ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                  },
                  {u"格式文件不能读取（不是普通文件，或无权读取）：\n"_s}});

    QList<QStringList> runs;
    QStringList targets;
    for (int i = 0; i < cases.size(); ++i) {
        const QString folder = copyOfExport(u"case%1"_s.arg(i));
        cases[i].spoil(folder);
        targets << copyOfYear(u"case%1"_s.arg(i));
        runs.append({u"import-standard"_s, folder, targets.back()});
    }
    const QList<ToolRun> results = RunZwtool(runs);
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(results[i].exitCode, 1) << c.what.toStdString() << "\n" << results[i].errors.toStdString();
        for (const QString& reason : c.reasons)
            EXPECT_TRUE(results[i].errors.contains(reason))
                << c.what.toStdString() << ": " << reason.toStdString() << "\n" << results[i].errors.toStdString();
        // Refused before the question, whether the checks of the folder or the reading of
        // its lines found it; nothing is replaced.
        EXPECT_FALSE(results[i].errors.contains(u"继续吗"_s)) << c.what.toStdString();
        EXPECT_TRUE(ReadBytes(targets[i]) == year) << c.what.toStdString();
        EXPECT_FALSE(QFile::exists(targets[i] + u"_vkBackup"_s)) << c.what.toStdString();
    }
}

// A description whose counts, sections or code levels cannot be true is refused before
// anything is read or asked, naming 格式文件, its line or section and why: a report count far
// past the files of the folder (read as it stands, it would run the import for ever), a
// description cut between two sections or right after a section's name, a section given
// twice, and more code levels than a subject code holds or than its structure gives.
TEST_F(StandardFolderTest, AFormatFileWhoseCountsOrSectionsCannotBeTrueIsRefusedNamingIt)
{
    const Generated& g = generated();
    const QByteArray year = ReadBytes(g.source);
    const QString text = FromGb18030(ReadBytes(QDir(g.exported).filePath(u"Format.int"_s)));
    const QStringList lines = text.split(u"\r\n"_s);
    const auto lineOf = [&](const QString& start) { return int(lines.indexOf(start)) + 1; };
    const QString files = QString::number(QDir(g.exported).entryList(QDir::Files).size());
    const qsizetype vouchers = text.indexOf(u"[凭证]"_s), balances = text.indexOf(u"[余额]"_s);
    ASSERT_GT(vouchers, 0);
    ASSERT_GT(balances, vouchers);
    ASSERT_GT(lineOf(u"报表数=2"_s), 0);
    ASSERT_GT(lineOf(u"科目级数=2"_s), 0);
    const QString listed = u"格式段=会计月历,科目,货币,凭证,余额,报表,文件校验"_s;
    ASSERT_GT(lineOf(listed), 0);
    ASSERT_GT(lineOf(u"期间数=12"_s), 0);
    // Another program's description lists no sections of its own.
    const auto anothers = [&](qsizetype cut) { return text.left(cut).remove(listed + u"\r\n"_s); };
    const auto cutBefore = [](const char16_t* section, const char16_t* file) {
        return u"格式文件不完整：\n没有[%1]段，而接口文件夹中有该段的数据文件“%2”，格式文件被截断了！"_s.arg(
            QString::fromUtf16(section), QString::fromUtf16(file));
    };
    const struct {
        const char* what;
        QString description;
        QString reason;
    } cases[] = {
        {"2000000000 reports", QString(text).replace(u"报表数=2\r\n"_s, u"报表数=2000000000\r\n"_s),
         u"格式文件第%1行：[报表]段报表数=2000000000超出了接口文件夹中的文件数（%2个）：每张报表各有一个数据文件！"_s.arg(
             QString::number(lineOf(u"报表数=2"_s)), files)},
        {"cut between [货币] and [凭证]", text.left(vouchers),
         u"格式文件不完整：\n缺少[凭证]段（%1），格式文件在[货币]段之后被截断！"_s.arg(listed)},
        {"cut right after [凭证]", text.left(vouchers) + u"[凭证]\r\n"_s,
         u"格式文件不完整：\n[凭证]段（第%1行）没有内容，格式文件在此被截断！"_s.arg(lineOf(u"[凭证]"_s))},
        {"[凭证] given twice", text + text.mid(vouchers, balances - vouchers),
         u"格式文件第%1行：[凭证]段已在第%2行给出，格式文件中一段只能给出一次！"_s.arg(
             QString::number(lines.size() - 1 + 1), QString::number(lineOf(u"[凭证]"_s)))},
        // A count is held to its lines: more of them than it says is no description to read.
        {"one report counted of two", QString(text).replace(u"报表数=2\r\n"_s, u"报表数=1\r\n"_s),
         u"格式文件第%1行：[报表]段报表数=1，而“报表名=”有2行：两者应相等！"_s.arg(lineOf(u"报表数=2"_s))},
        {"no report counted of two", QString(text).replace(u"报表数=2\r\n"_s, u"报表数=0\r\n"_s),
         u"格式文件第%1行：[报表]段报表数=0，而“报表名=”有2行：两者应相等！"_s.arg(lineOf(u"报表数=2"_s))},
        {"no period counted of twelve", QString(text).replace(u"期间数=12\r\n"_s, u"期间数=0\r\n"_s),
         u"格式文件第%1行：[会计月历]段期间数=0，而“期间=”有12行：两者应相等！"_s.arg(lineOf(u"期间数=12"_s))},
        // Another program's description cut before a section whose file the folder holds.
        {"another program's cut before [科目]", anothers(text.indexOf(u"[科目]"_s)), cutBefore(u"科目", u"会计科目.txt")},
        {"another program's cut before [凭证]", anothers(vouchers), cutBefore(u"凭证", u"凭证.txt")},
        {"another program's cut before [余额]", anothers(balances), cutBefore(u"余额", u"余额.txt")},
        {"99 code levels", QString(text).replace(u"科目级数=2\r\n"_s, u"科目级数=99\r\n"_s),
         u"格式文件第%1行：[科目]段科目级数=99超出了科目代码所能容纳的级数（1至13级：科目代码最长25个字符，"
         u"每级至少一位数字，级间以“-”分隔）！"_s.arg(lineOf(u"科目级数=2"_s))},
        {"3 code levels of a structure of 2", QString(text).replace(u"科目级数=2\r\n"_s, u"科目级数=3\r\n"_s),
         u"格式文件第%1行：[科目]段科目级数=3与科目结构“4,1”的2级不一致！"_s.arg(lineOf(u"科目级数=2"_s))},
    };
    QList<QStringList> runs;
    QStringList targets;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString folder = copyOfExport(u"format%1"_s.arg(i));
        WriteBytes(QDir(folder).filePath(u"Format.int"_s), ToGb18030(cases[i].description));
        targets << copyOfYear(u"format%1"_s.arg(i));
        runs.append({u"import-standard"_s, folder, targets.back()});
    }
    const QList<ToolRun> results = RunZwtool(runs);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(results[i].exitCode, 1) << results[i].errors.toStdString();
        EXPECT_TRUE(results[i].errors.contains(cases[i].reason))
            << cases[i].reason.toStdString() << "\n" << results[i].errors.toStdString();
        EXPECT_FALSE(results[i].errors.contains(u"继续吗"_s));
        EXPECT_TRUE(ReadBytes(targets[i]) == year);
        EXPECT_FALSE(QFile::exists(targets[i] + u"_vkBackup"_s));
    }
}

// A folder that holds less than the year, an empty 凭证.txt or 余额.txt (which an empty year
// exports) or a description of another program without reports, replaces the year only when told to: zwtool
// prints the window's question with what comes in against what is there and refuses, the year
// byte for byte as it was; with --replace it imports, and says where the old year was kept.
TEST_F(StandardFolderTest, AFolderHoldingLessThanTheYearReplacesItOnlyWhenToldTo)
{
    const Generated& g = generated();
    const QByteArray year = ReadBytes(g.source);
    const struct {
        const char* what;
        std::function<void(const QString&)> spoil;
        QStringList counts;  // in the question
        const char* fewer;
    } cases[] = {
        {"an empty 凭证.txt", [](const QString& f) { WriteBytes(QDir(f).filePath(u"凭证.txt"_s), {}); },
         {u"凭证0张（现有300张）"_s, u"分录0行（现有675行）"_s, u"年初余额6条（现有6条）"_s, u"报表2张（现有2张）"_s},
         "凭证、分录"},
        {"an empty 余额.txt", [](const QString& f) { WriteBytes(QDir(f).filePath(u"余额.txt"_s), {}); },
         {u"凭证300张（现有300张）"_s, u"年初余额0条（现有6条）"_s}, "年初余额"},
        {"one report of two listed",
         [](const QString& f) {
             const QString path = QDir(f).filePath(u"Format.int"_s);
             QString text = FromGb18030(ReadBytes(path)).replace(u"报表数=2"_s, u"报表数=1"_s);
             text.remove(QRegularExpression(u"报表名=[^\r]*报表2.txt\r\n"_s));
             WriteBytes(path, ToGb18030(text));
         },
         {u"凭证300张（现有300张）"_s, u"报表1张（现有2张）"_s}, "报表"},
        {"no [报表] section",
         [](const QString& f) {
             const QString path = QDir(f).filePath(u"Format.int"_s);
             QString text = FromGb18030(ReadBytes(path));
             const qsizetype start = text.indexOf(u"[报表]"_s);
             ASSERT_GE(start, 0);
             const qsizetype next = text.indexOf(u"\r\n["_s, start);
             text.remove(start, next < 0 ? text.size() - start : next + 2 - start);
             // The list of sections says so too: a description that names [报表] and lacks it
             // was cut.
             text.replace(u",报表,"_s, u","_s);
             WriteBytes(path, ToGb18030(text));
         },
         {u"凭证300张（现有300张）"_s, u"报表0张（现有2张）"_s}, "报表"},
        {"an unused subject missing",
         [](const QString& f) {
             // Its lines of zeros in 余额.txt go with it.
             for (const QString& file : {u"会计科目.txt"_s, u"余额.txt"_s}) {
                 const QString path = QDir(f).filePath(file);
                 QStringList lines = FromGb18030(ReadBytes(path)).split(u"\r\n"_s);
                 ASSERT_GE(lines.removeIf([](const QString& line) {
                     return line.startsWith(u"55022\t"_s) || line.contains(u"\t55022\t"_s);
                 }), 1) << file.toStdString();
                 WriteBytes(path, ToGb18030(lines.join(u"\r\n"_s)));
             }
         },
         {u"会计科目12个（现有13个）"_s, u"凭证300张（现有300张）"_s, u"报表2张（现有2张）"_s}, "会计科目"},
    };
    QList<QStringList> runs;
    QStringList targets;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString folder = copyOfExport(u"less%1"_s.arg(i));
        cases[i].spoil(folder);
        for (const bool replace : {false, true}) {
            targets << copyOfYear(u"less%1%2"_s.arg(i).arg(replace));
            runs.append(replace ? QStringList{u"import-standard"_s, u"--replace"_s, folder, targets.back()}
                                : QStringList{u"import-standard"_s, folder, targets.back()});
        }
    }
    const QList<ToolRun> results = RunZwtool(runs);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        for (const int r : {2 * i, 2 * i + 1}) {
            const bool replaced = r % 2 == 1;
            const QString& shown = results[r].errors;
            for (const QString& count : c.counts)
                EXPECT_TRUE(shown.contains(count)) << count.toStdString() << "\n" << shown.toStdString();
            EXPECT_TRUE(shown.contains(u"注意：导入后的%1比现有的少！"_s.arg(QString::fromUtf8(c.fewer)))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(u"继续吗"_s));
            if (!replaced) {
                EXPECT_EQ(results[r].exitCode, 1) << shown.toStdString();
                EXPECT_TRUE(shown.contains(u"nothing replaced (--replace replaces the year all the same)"_s));
                EXPECT_TRUE(shown.contains(u"zwtool: message: 没有导入任何数据。"_s)) << shown.toStdString();
                EXPECT_TRUE(ReadBytes(targets[r]) == year);
                EXPECT_FALSE(QFile::exists(targets[r] + u"_vkBackup"_s));
                EXPECT_TRUE(QDir(QFileInfo(targets[r]).absolutePath()).entryList({QFileInfo(targets[r]).fileName() + u"_vkImport*"_s}).isEmpty());
                continue;
            }
            EXPECT_EQ(results[r].exitCode, 0) << shown.toStdString();
            EXPECT_TRUE(shown.contains(u"原数据文件已保存为：\n%1_vkBackup"_s.arg(targets[r]))) << shown.toStdString();
            EXPECT_EQ(contentOf(targets[r] + u"_vkBackup"_s), contentOf(generated().source));
            // The year holds what the question said would come in.
            JetDb imported;
            imported.Open(targets[r], true);
            for (const QString& count : c.counts) {
                const QString sql = count.startsWith(u"凭证"_s)     ? u"Select Count(*) From CERDIR"_s
                                    : count.startsWith(u"年初余额"_s) ? u"Select Count(*) From P0 Where CER=''"_s
                                                                      : QString();
                if (!sql.isEmpty()) {
                    EXPECT_EQ(rowsOf(imported, sql).value(0), count.section(u'（', 0, 0).remove(QRegularExpression(u"\\D"_s)))
                        << count.toStdString();
                }
            }
        }
    }
}

// Names and texts an .arg chain or the tab-separated files could take apart come back equal
// through an export and an import: "%1", "%2", "%%" and "a%2b" in the unit, subject, summary
// and report names, a tab and a line break in a summary, a subject name and a report cell.
TEST_F(StandardFolderTest, PercentSignsTabsAndLineBreaksComeBackEqual)
{
    const QString root = QDir(generated().root).filePath(u"texts"_s);
    QDir(root).removeRecursively();
    for (const char* sub : {"year", "out", "new", "again"})
        ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QString::fromLatin1(sub))));
    const QString source = QDir(root).filePath(u"year/2007.rwd"_s), rebuilt = QDir(root).filePath(u"new/2007.rwd"_s);
    const QStringList names = {u"%1"_s, u"%2"_s, u"%%"_s, u"a%2b"_s, u"甲\t乙"_s, u"第一行\r\n第二行"_s};
    {
        JetDb gen;
        gen.Create(source);
        app.CreateSystemTables(gen);
        app.InsertSystemDefaults(gen, 2007);
        const auto exec = [&gen](const QString& sql, const JetValues& values = {}) {
            gen.Execute(sql, values, dbFailOnError);
        };
        exec(u"Update SYSTAB Set NA=?"_s, {u"a%2b %1%%"_s});
        const QStringList codes = {u"1001"_s, u"1002"_s, u"1003"_s, u"1004"_s, u"1005"_s, u"1006"_s};
        for (int i = 0; i < codes.size(); ++i)
            exec(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values(?,?,1,'0','0','','0',0,0,'','','')"_s,
                 {codes[i], names[i]});
        exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070101','',0,'年初余额','1001',1,100,0,'4','01','102','0','0')"_s);
        for (int k = 0; k < names.size(); ++k) {
            const QString cer = u"%1"_s.arg(k + 1, 4, 10, QChar(u'0'));
            exec(u"Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values('20070110',?,'102','103',0,'0','4','01','0')"_s, {cer});
            for (int rn = 1; rn <= 2; ++rn)
                exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070110',?,?,?,?,?,5,0,'4','01','102','0','0')"_s,
                     {cer, std::int64_t(rn), names[k], codes[rn == 1 ? k : (k + 1) % codes.size()], std::int64_t(rn == 1 ? 1 : -1)});
        }
        for (int n = 1; n <= 2; ++n) {
            CVkbbData report = Model(2, 2, {}, 0);
            report.sNa = n == 1 ? u"%1%2"_s : u"a%2b"_s;
            ASSERT_TRUE(report.SaveToDb(n, QString(), false, gen));
            CVkbbData values = report;
            for (int i = 0; i < values.arCell.size(); ++i)
                CVkbbData::SetCellLayer(values.arCell[i], names[(i + n) % names.size()], 3);
            ASSERT_TRUE(values.SaveToDb(n, u"1"_s, false, gen));
        }
        gen.Execute(u"Update bbInfo7 Set sNa='月' Where sSubNo<>''"_s, dbFailOnError);
    }
    const QList<ToolRun> out = RunZwtool({{u"export-standard"_s, source, QDir(root).filePath(u"out"_s)}});
    ASSERT_EQ(out[0].exitCode, 0) << out[0].errors.toStdString();
    const QList<ToolRun> in = RunZwtool({{u"import-standard"_s, QDir(root).filePath(u"out"_s), rebuilt}});
    ASSERT_EQ(in[0].exitCode, 0) << in[0].errors.toStdString();
    EXPECT_FALSE(in[0].errors.contains(u"跳过的行"_s)) << in[0].errors.toStdString();
    const QList<ToolRun> again = RunZwtool({{u"export-standard"_s, rebuilt, QDir(root).filePath(u"again"_s)}});
    ASSERT_EQ(again[0].exitCode, 0) << again[0].errors.toStdString();

    JetDb before, after;
    before.Open(source, true);
    after.Open(rebuilt, true);
    for (const QString& sql : {u"Select NA From SYSTAB"_s, u"Select KNO,NA From SUBT Order By KNO"_s,
                               u"Select TT,CER,RN,MRY,KNO,F,MY From P0 Order By TT,CER,RN"_s,
                               u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s}) {
        const QStringList expected = rowsOf(before, sql);
        EXPECT_FALSE(expected.isEmpty()) << sql.toStdString();
        EXPECT_EQ(rowsOf(after, sql), expected) << sql.toStdString();
    }
    EXPECT_EQ(rowsOf(after, u"Select NA From SYSTAB"_s), QStringList{u"a%2b %1%%"_s});
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(reportValues(after, n, u"1"_s), reportValues(before, n, u"1"_s)) << n;
    for (const QString& file : QDir(QDir(root).filePath(u"out"_s)).entryList(QDir::Files))
        EXPECT_TRUE(ReadBytes(QDir(root).filePath(u"again/"_s + file)) == ReadBytes(QDir(root).filePath(u"out/"_s + file)))
            << file.toStdString();
}

// A year of reports alone, without a subject (a new year file before its subjects are set):
// its export has no code structure over empty subject, voucher and balance files, and imports
// back whole.
TEST_F(StandardFolderTest, AYearWithoutSubjectsImportsBackItsReports)
{
    const QString root = QDir(generated().root).filePath(u"nosubjects"_s);
    QDir(root).removeRecursively();
    for (const char* sub : {"year", "out", "new"})
        ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QString::fromLatin1(sub))));
    const QString source = QDir(root).filePath(u"year/2007.rwd"_s), rebuilt = QDir(root).filePath(u"new/2007.rwd"_s);
    {
        JetDb gen;
        gen.Create(source);
        app.CreateSystemTables(gen);
        app.InsertSystemDefaults(gen, 2007);
        CVkbbData report = Model(2, 2, {}, 0);
        report.sNa = u"学校"_s;
        ASSERT_TRUE(report.SaveToDb(1, QString(), false, gen));
        CVkbbData values = report;
        const QStringList cells = {u"学校"_s, u"350.75"_s, u"系统"_s, u"毛"_s};
        for (int i = 0; i < values.arCell.size(); ++i)
            CVkbbData::SetCellLayer(values.arCell[i], cells[i % cells.size()], 3);
        ASSERT_TRUE(values.SaveToDb(1, u"4"_s, false, gen));
        gen.Execute(u"Update bbInfo7 Set sNa='月' Where sSubNo<>''"_s, dbFailOnError);
    }
    const QList<ToolRun> out = RunZwtool({{u"export-standard"_s, source, QDir(root).filePath(u"out"_s)}});
    ASSERT_EQ(out[0].exitCode, 0) << out[0].errors.toStdString();
    const QList<ToolRun> in = RunZwtool({{u"import-standard"_s, QDir(root).filePath(u"out"_s), rebuilt}});
    ASSERT_EQ(in[0].exitCode, 0) << in[0].errors.toStdString();
    JetDb before, after;
    before.Open(source, true);
    after.Open(rebuilt, true);
    EXPECT_EQ(rowsOf(after, u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s),
              rowsOf(before, u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s));
    EXPECT_EQ(reportValues(after, 1, u"4"_s), reportValues(before, 1, u"4"_s));
    EXPECT_TRUE(reportValues(after, 1, u"4"_s).contains(u"350.75"_s)) << reportValues(after, 1, u"4"_s).join(u' ').toStdString();
}

// A year whose texts in some files are GB18030 bytes that are valid UTF-8 as well (a report
// cell 摘要 reads as "ժҪ", a currency 尾% as "β%", a report named "/* 注 */") exports and
// imports back equal, through zwtool and through the window: the set is GB18030 as a whole,
// since its description holds bytes that are no UTF-8.
TEST_F(StandardFolderTest, FilesThatAlsoReadAsUtf8ExportAndImportBackEqual)
{
    const QString root = QDir(generated().root).filePath(u"either"_s);
    QDir(root).removeRecursively();
    for (const char* sub : {"year", "out", "new", "window", "window-out"})
        ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QString::fromLatin1(sub))));
    const QString source = QDir(root).filePath(u"year/2007.rwd"_s), rebuilt = QDir(root).filePath(u"new/2007.rwd"_s);
    const QString reportName = u"/* 注 */"_s;
    {
        JetDb gen;
        gen.Create(source);
        app.CreateSystemTables(gen);
        app.InsertSystemDefaults(gen, 2007);
        const auto exec = [&gen](const QString& sql, const JetValues& values = {}) {
            gen.Execute(sql, values, dbFailOnError);
        };
        exec(u"Update SYSTAB Set NA='示范单位'"_s);
        exec(u"Insert Into WBT(WNO,NA,HO) Values('0001','尾%','')"_s);
        exec(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values('1001','现金',1,'0','0','','0',0,0,'','','')"_s);
        exec(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values('1003','外币户',1,'0','2','0001','0',0,0,'','','')"_s);
        exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070101','',0,'年初余额','1001',1,100,0,'4','01','102','0','0')"_s);
        exec(u"Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values('20070110','0001','102','103',0,'0','4','01','0')"_s);
        exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070110','0001',1,'摘要','1003',1,70,10,'4','01','102','0','0')"_s);
        exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070110','0001',2,'摘要','1001',-1,70,0,'4','01','102','0','0')"_s);
        CVkbbData report = Model(2, 2, {}, 0);
        report.sNa = reportName;
        ASSERT_TRUE(report.SaveToDb(1, QString(), false, gen));
        CVkbbData values = report;
        const QStringList texts = {u"摘要"_s, u"12.5"_s, u"摘要"_s, u"3"_s};
        for (int i = 0; i < values.arCell.size(); ++i)
            CVkbbData::SetCellLayer(values.arCell[i], texts[i % texts.size()], 3);
        ASSERT_TRUE(values.SaveToDb(1, u"1"_s, false, gen));
        gen.Execute(u"Update bbInfo7 Set sNa='月' Where sSubNo<>''"_s, dbFailOnError);
    }
    // The files the year makes are the ones that read either way: valid UTF-8 beyond ASCII.
    RoundTripThroughZwtool(source, QDir(root).filePath(u"out"_s), rebuilt, {u"货币.txt"_s, u"报表1.txt"_s});
    if (HasFatalFailure())
        return;

    // The window's road: export from the open year, import back into a copy of it.
    const QString windowOut = QDir(root).filePath(u"window-out"_s);
    const QString windowYear = QDir(root).filePath(u"window/2007.rwd"_s);
    ASSERT_TRUE(QFile::copy(source, windowYear));
    db().Close();
    db().Open(windowYear);
    {
        PromptScript prompts;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1013)->setText(windowOut);
            d.SendCommand(IDOK);
        });
        app.OnExportStandard();
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_TRUE(prompts.messages()[0].startsWith(u"标准接口数据已导出到："_s)) << prompts.messages()[0].toStdString();
    }
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        EXPECT_TRUE(app.ImportStandard(windowOut));
        EXPECT_TRUE(prompts.messages().join(u'|').contains(u"标准接口数据已导入。"_s)) << prompts.messages().join(u'|').toStdString();
        EXPECT_FALSE(prompts.messages().join(u'|').contains(u"UTF-8"_s)) << prompts.messages().join(u'|').toStdString();
    }
    db().Close();

    ExpectTheSameTexts(source, {rebuilt, windowYear});
    JetDb before, after, window;
    before.Open(source, true);
    after.Open(rebuilt, true);
    window.Open(windowYear, true);
    EXPECT_EQ(rowsOf(after, u"Select NA From WBT"_s), QStringList{u"尾%"_s});
    EXPECT_EQ(rowsOf(after, u"Select sNa From bbInfo7 Where sSubNo=''"_s), QStringList{reportName});
    EXPECT_EQ(reportValues(after, 1, u"1"_s), reportValues(before, 1, u"1"_s));
    EXPECT_EQ(reportValues(window, 1, u"1"_s), reportValues(before, 1, u"1"_s));
    EXPECT_TRUE(reportValues(after, 1, u"1"_s).contains(u"摘要"_s));
}

// Ordinary Chinese words whose GB18030 bytes are valid UTF-8 too (学校, 小学, 系统, 毛, 全权),
// and every character of the common set that is so, as report names, report cells, subject
// names, currencies and summaries: the year exports and imports back equal through zwtool
// and through the window, each file read as the GB18030 it was written in.
TEST_F(StandardFolderTest, CommonChineseWordsThatAreValidUtf8ExportAndImportBackEqual)
{
    const QString common = CommonCharactersThatAreUtf8();
    ASSERT_EQ(common.size(), 30 * 31);
    QStringDecoder check(QStringConverter::Utf8);
    (void)check.decode(ToGb18030(common));
    ASSERT_FALSE(check.hasError());

    const QString root = QDir(generated().root).filePath(u"common"_s);
    QDir(root).removeRecursively();
    for (const char* sub : {"year", "out", "new"})
        ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QString::fromLatin1(sub))));
    const QString source = QDir(root).filePath(u"year/2007.rwd"_s), rebuilt = QDir(root).filePath(u"new/2007.rwd"_s);
    const QStringList names = Pieces(common, 30);
    makeTextYear(source, {u"学校"_s, Pieces(common, 5), Pieces(common, 15), Pieces(common, 20), names,
                          {Pieces(common, 10)}});
    if (HasFatalFailure())
        return;
    // The data files are valid UTF-8 beyond ASCII, as GB18030 text of these characters is.
    RoundTripThroughZwtool(source, QDir(root).filePath(u"out"_s), rebuilt,
                           {u"货币.txt"_s, u"会计科目.txt"_s, u"凭证.txt"_s, u"报表1.txt"_s});
    if (HasFatalFailure())
        return;

    // The window's own functions: export from the open year, import back into a copy of it.
    const QString windowYear = exportAndImportInTheWindow(source, root);
    ExpectTheSameTexts(source, {rebuilt, windowYear});
    JetDb before, after, window;
    before.Open(source, true);
    after.Open(rebuilt, true);
    window.Open(windowYear, true);
    // Every character arrived in every role.
    for (const QString& sql : {u"Select NA From WBT"_s, u"Select NA From SUBT"_s, u"Select MRY From P0"_s,
                               u"Select sNa From bbInfo7 Where sSubNo=''"_s})
        EXPECT_EQ(rowsOf(after, sql).join(QString()).size(), Pieces(common, 1000).join(QString()).size()) << sql.toStdString();
    EXPECT_EQ(reportValues(after, 1, u"1"_s), reportValues(before, 1, u"1"_s));
    EXPECT_EQ(reportValues(window, 1, u"1"_s), reportValues(before, 1, u"1"_s));
    EXPECT_TRUE(reportValues(after, 1, u"1"_s).join(QString()).contains(common.left(10)));
}

// A data file saved as UTF-8 in a set of GB18030 files, its texts Western words or lone
// letters and signs, is never imported garbled: one that is no GB18030 ("“quotes” — €") is
// refused as UTF-8 naming the file and the line; one whose bytes read as GB18030 text too
// ("¥ 100" as "楼 100", "Я" as "携", "Škoda") is refused by zwtool with both readings, and
// as UTF-8 with --encoding=utf-8; the window asks with both readings, 否 by default.
TEST_F(StandardFolderTest, AUtf8FileOfWesternTextIsRefusedOrAskedNeverImportedGarbled)
{
    const QString refusedUtf8 = u"是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！"_s;
    const struct {
        const char16_t* file;
        QString text;
        bool either;  // its UTF-8 bytes read as GB18030 text too
    } cases[] = {
        {u"凭证.txt", u"Škoda 5°C"_s, true},   {u"凭证.txt", u"Œuvre"_s, true},        {u"凭证.txt", u"Müller GmbH"_s, true},
        {u"凭证.txt", u"naïve café"_s, true},  {u"凭证.txt", u"Ærø"_s, true},          {u"凭证.txt", u"Москва"_s, true},
        {u"凭证.txt", u"Ελλάδα"_s, true},      {u"凭证.txt", u"“quotes” — €"_s, false},
        {u"凭证.txt", u"Škoda 5°C Œuvre Müller GmbH naïve café Ærø “quotes” — €"_s, false},
        // Lone letters and signs beside no word, in a report's cells.
        {u"报表2.txt", u"¥ 100"_s, true},      {u"报表2.txt", u"± 5"_s, true},         {u"报表2.txt", u"é"_s, true},
        {u"报表2.txt", u"α β γ"_s, true},      {u"报表2.txt", u"Я"_s, true},
    };
    const QByteArray year = ReadBytes(generated().source);
    QList<QStringList> runs;
    QStringList folders;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString folder = copyOfExport(u"western%1"_s.arg(i));
        const QString path = QDir(folder).filePath(QString::fromUtf16(cases[i].file));
        QString text = FromGb18030(ReadBytes(path));
        static const QRegularExpression chinese(u"[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]+"_s);
        ASSERT_TRUE(text.contains(chinese));
        text.replace(chinese, cases[i].text);
        WriteBytes(path, text.toUtf8());
        folders << folder;
        runs.append({u"import-standard"_s, folder, copyOfYear(u"western%1"_s.arg(i))});
        runs.append({u"import-standard"_s, u"--encoding=utf-8"_s, folder, copyOfYear(u"western%1u"_s.arg(i))});
    }
    const QList<ToolRun> results = RunZwtool(runs);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].text.toStdString());
        const QString place = u"数据文件“%1”第"_s.arg(QString::fromUtf16(cases[i].file));
        for (const int r : {2 * i, 2 * i + 1}) {
            const QString& shown = results[r].errors;
            EXPECT_EQ(results[r].exitCode, 1) << shown.toStdString();
            EXPECT_TRUE(shown.contains(u"zwtool: refused: "_s + place) || shown.contains(u"zwtool: message: "_s + place))
                << shown.toStdString();
            const bool asUtf8 = !cases[i].either || r % 2 == 1;
            EXPECT_EQ(shown.contains(refusedUtf8), asUtf8) << shown.toStdString();
            EXPECT_EQ(shown.contains(u"既可按UTF-8读作"_s), !asUtf8) << shown.toStdString();
            if (!asUtf8) {
                EXPECT_TRUE(shown.contains(cases[i].text)) << shown.toStdString();
                EXPECT_TRUE(shown.contains(FromGb18030(cases[i].text.toUtf8()))) << shown.toStdString();
                EXPECT_TRUE(shown.contains(u"--encoding=gb18030"_s)) << shown.toStdString();
            }
            EXPECT_FALSE(shown.contains(u"继续吗"_s)) << shown.toStdString();
            EXPECT_TRUE(ReadBytes(runs[r].back()) == year);
        }
        // The window: refused naming the file, or asked with both readings and 否 by default.
        const QString windowYear = copyOfYear(u"western%1w"_s.arg(i));
        db().Close();
        db().Open(windowYear);
        PromptScript prompts;
        EXPECT_FALSE(app.ImportStandard(folders[i]));
        ASSERT_FALSE(prompts.shown().empty());
        const QString first = prompts.shown()[0].text;
        EXPECT_TRUE(first.startsWith(place)) << first.toStdString();
        if (cases[i].either) {
            EXPECT_TRUE(first.contains(u"既可按UTF-8读作"_s) && first.contains(cases[i].text)) << first.toStdString();
            EXPECT_EQ(prompts.shown()[0].style & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
        } else {
            EXPECT_TRUE(first.endsWith(refusedUtf8)) << first.toStdString();
        }
        EXPECT_FALSE(prompts.messages().join(u'|').contains(u"继续吗"_s));
        db().Close();
        EXPECT_TRUE(ReadBytes(windowYear) == year);
    }
}


// An import removes what its files do not bring back and makes every voucher 102's and
// 103's: the question names each kind it removes by what it holds, with its count (asset
// cards and their depreciation, rates, units, the reports' layouts, an operator swapped for
// another though their number is equal) and the vouchers whose operators change. zwtool refuses such an import unless told to replace, the year keeping every byte;
// replaced, the year holds what the question said.
TEST_F(StandardFolderTest, TheImportsQuestionNamesWhatItRemovesAndTheOperatorsItSets)
{
    const QString year = copyOfYear(u"removes"_s);
    {
        JetDb db;
        db.Open(year);
        for (const char* card : {"1601-1", "1601-2"})
            db.Execute(u"Insert Into AST(KNO,MO,ZO,uy,nu) Values(?,'1602','6602',1000,1)"_s, {QString::fromLatin1(card)},
                       dbFailOnError);
        db.Execute(u"Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20070101',7.8,7.8)"_s, dbFailOnError);
        db.Execute(u"Insert Into CKDW(KNO,Na,Path) Values('0001','分厂','')"_s, dbFailOnError);
        for (const char* month : {"01", "02", "03"})
            db.Execute(u"Insert Into ASTDEP(KNO,TT,CER,MY) Values('1601-1',?,'0001',12.5)"_s, {QString::fromLatin1(month)},
                       dbFailOnError);
        // As many operators as the rebuilt year has, one of them another: 104 in place of 103.
        db.Execute(u"Delete From OPR Where OPNO='103'"_s, dbFailOnError);
        db.Execute(u"Insert Into OPR(OPNO,NA,PSD) Values('104','赵六','')"_s, dbFailOnError);
        // The version stamp a year gets at its first login, which the rebuilt year gets at its own.
        db.Execute(u"Delete From SYSCSTAB Where CS=9133"_s, dbFailOnError);
        db.Execute(u"Insert Into SYSCSTAB(CS,CSN,CSNA,CSVAL) Values(9133,1,'0','5')"_s, dbFailOnError);
        db.Execute(u"Insert Into SYSCSTAB(CS,CSN,CSNA,CSVAL) Values(9133,2,'','某软件（标准版）')"_s, dbFailOnError);
        // 12-0024 is posted: made by 101, reviewed by 102.
        db.Execute(u"Update CERDIR Set OPP='101',OPN='102' Where TT='12' And CER='0024'"_s, dbFailOnError);
        ASSERT_EQ(rowsOf(db, u"Select MK From CERDIR Where TT='12' And CER='0024'"_s), QStringList{u"4"_s});
    }
    const QString folder = QDir(generated().root).filePath(u"removes-out"_s);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QList<ToolRun> out = RunZwtool({{u"export-standard"_s, year, folder}});
    ASSERT_EQ(out[0].exitCode, 0) << out[0].errors.toStdString();
    const QStringList said = {
        u"注意：导入的文件中没有以下数据，导入后将被删除："_s,
        u"固定资产卡片2张"_s,
        u"外币汇率1条"_s,
        u"单位1个"_s,
        u"固定资产折旧记录3条"_s,
        u"操作员1个"_s,
        u"报表的格式"_s,
        u"注意：凭证.txt中有1张凭证的制单人或审核人不是102、103，导入后每张凭证的制单人都将记为102、"
        u"已审核凭证的审核人都将记为103，原来的制单人和审核人不保留。"_s,
    };
    expectNamedThenReplaced(
        folder, year, said,
        {u"zwtool: the import removes what its files do not bring back: "_s,
         u"zwtool: the import changes the data as it comes: "_s},
        {
            {u"Select Count(*) From AST"_s, {u"0"_s}},
            {u"Select Count(*) From WBR"_s, {u"0"_s}},
            {u"Select Count(*) From CKDW"_s, {u"0"_s}},
            {u"Select OPP,OPN From CERDIR Where TT='12' And CER='0024'"_s, {u"102|103"_s}},
            {u"Select Count(*) From CERDIR Where OPP<>'102'"_s, {u"0"_s}},
        },
        [](const QString& question) {
            // Every table is named by what it holds; the version stamp is none of the year's data.
            const QString removals = question.section(u"导入后将被删除："_s, 1).section(u'！', 0, 0);
            EXPECT_FALSE(removals.isEmpty()) << question.toStdString();
            EXPECT_FALSE(question.contains(u"数据表"_s)) << question.toStdString();
            EXPECT_FALSE(removals.contains(u"系统设置"_s)) << question.toStdString();
            ExpectBalanceCountsAddUp(question);
        });
}

// A link in the backup's place, to a file outside or to nothing, is replaced by the backup
// through zwtool as through the window: the outside file keeps its bytes and the import works.
TEST_F(StandardFolderTest, ALinkInTheBackupsPlaceIsReplacedNeverFollowed)
{
    const Generated& g = generated();
    const QString outside = QDir(g.root).filePath(u"outside-backup.rwd"_s);
    WriteBytes(outside, "kept outside");
    QList<QStringList> runs;
    QStringList targets;
    for (const QString& to : {outside, QDir(g.root).filePath(u"nowhere/at-all.rwd"_s)}) {
        targets << copyOfYear(u"backup-link%1"_s.arg(targets.size()));
        ASSERT_TRUE(QFile::link(to, targets.back() + u"_vkBackup"_s));
        // The reports' layouts stay behind: the import is told to replace all the same.
        runs.append({u"import-standard"_s, u"--replace"_s, g.exported, targets.back()});
    }
    const QList<ToolRun> results = RunZwtool(runs);
    for (int i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].exitCode, 0) << results[i].errors.toStdString();
        EXPECT_FALSE(QFileInfo(targets[i] + u"_vkBackup"_s).isSymLink()) << i;
        EXPECT_EQ(contentOf(targets[i] + u"_vkBackup"_s), contentOf(g.source)) << i;
    }
    EXPECT_EQ(ReadBytes(outside), QByteArray("kept outside"));
    EXPECT_FALSE(QFileInfo::exists(QDir(g.root).filePath(u"nowhere"_s)));
}

// The window's import asks with what it read and the counts, No by default, and tells
// nothing before it: what comes in is part of the question ("将导入…"). Left at its default
// the question keeps the year byte for byte, and the import ends saying nothing came in.
TEST_F(StandardFolderTest, TheWindowsQuestionNamesTheCountsAndKeepsTheYearByDefault)
{
    const struct {
        const char* what;
        bool emptyVouchers;
        QStringList said;  // in the question
    } cases[] = {
        {"the whole export", false,
         {u"余额.txt：读入"_s, u"将导入年初余额6条"_s, u"凭证.txt：读入675行，将导入凭证300张、分录675行。"_s,
          u"导入的凭证，制单人都记为102，已审核凭证的审核人都记为103。"_s,
          u"导入后：\n会计科目13个（现有13个）\n凭证300张（现有300张）\n分录675行（现有675行）\n"
          u"年初余额6条（现有6条）\n报表2张（现有2张）\n\n"_s}},
        {"an empty 凭证.txt", true,
         {u"导入后：\n会计科目13个（现有13个）\n凭证0张（现有300张）\n分录0行（现有675行）\n"
          u"年初余额6条（现有6条）\n报表2张（现有2张）\n\n注意：导入后的凭证、分录比现有的少！"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = c.emptyVouchers ? u"window-empty"_s : u"window-whole"_s;
        const QString folder = copyOfExport(name);
        if (c.emptyVouchers)
            WriteBytes(QDir(folder).filePath(u"凭证.txt"_s), {});
        const QString target = copyOfYear(name);
        db().Close();
        db().Open(target);
        db().Close();
        const QByteArray before = ReadBytes(target);
        db().Open(target);

        PromptScript prompts;  // no answer: each message takes its default button
        {
            VkModalScript script;
            script.then([&](CVkDlg& d) {
                d.GetDlgItemAs<QLineEdit>(1013)->setText(folder);
                d.SendCommand(IDOK);
            });
            app.OnImportStandard();
        }
        const std::vector<PromptRecord>& shown = prompts.shown();
        ASSERT_EQ(shown.size(), 2u) << prompts.messages().join(u'|').toStdString();
        const PromptRecord& question = shown[0];
        EXPECT_TRUE(question.text.endsWith(u"继续吗？"_s)) << question.text.toStdString();
        for (const QString& said : c.said)
            EXPECT_TRUE(question.text.contains(said)) << said.toStdString() << "\n" << question.text.toStdString();
        EXPECT_EQ(question.style, unsigned(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
        EXPECT_EQ(question.answer, IDNO);
        EXPECT_EQ(shown[1].text, u"没有导入任何数据。"_s);
        EXPECT_EQ(shown[1].style & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
        EXPECT_TRUE(db().IsOpen());
        EXPECT_EQ(rowsOf(db(), u"Select Count(*) From CERDIR"_s), QStringList{u"300"_s});
        db().Close();
        EXPECT_TRUE(ReadBytes(target) == before);
        EXPECT_FALSE(QFile::exists(target + u"_vkBackup"_s));
        EXPECT_TRUE(QDir(QFileInfo(target).absolutePath()).entryList({QFileInfo(target).fileName() + u"_vkImport*"_s}).isEmpty());
    }
}

// The window's import refuses a cut folder as zwtool does: the message names the file and the
// line, nothing is asked and the open year file keeps every byte.
TEST_F(StandardFolderTest, TheWindowsImportRefusesACutFolder)
{
    const QString folder = copyOfExport(u"window"_s);
    const QString voucherFile = QDir(folder).filePath(u"凭证.txt"_s);
    const QByteArray bytes = ReadBytes(voucherFile);
    qsizetype at = bytes.size() / 3;
    while (bytes[at - 1] == '\n' || bytes[at - 1] == '\r')
        ++at;
    WriteBytes(voucherFile, bytes.left(at));
    const QString target = copyOfYear(u"window"_s);
    db().Close();
    db().Open(target);
    const QByteArray before = ReadBytes(target);

    PromptScript prompts;
    {
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1013)->setText(folder);
            d.SendCommand(IDOK);
        });
        app.OnImportStandard();
    }
    ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join(u'|').toStdString();
    EXPECT_TRUE(prompts.messages()[0].startsWith(u"数据文件“凭证.txt”第"_s)) << prompts.messages()[0].toStdString();
    EXPECT_TRUE(prompts.messages()[0].endsWith(u"行：行不完整，文件在行中结束（被截断）！"_s));
    EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_TRUE(db().IsOpen());
    db().Close();
    EXPECT_TRUE(ReadBytes(target) == before);
}

// The export into a folder holding a link named 凭证.txt replaces the link with the file and
// leaves the file it pointed to as it was.
TEST_F(StandardFolderTest, TheExportReplacesALinkAndLeavesItsTargetAlone)
{
    const Generated& g = generated();
    const QString folder = QDir(g.root).filePath(u"linked"_s);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString outside = QDir(g.root).filePath(u"outside.txt"_s);
    WriteBytes(outside, "the target of the link\r\n");
    ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath(u"凭证.txt"_s)));
    const QList<ToolRun> run = RunZwtool({{u"export-standard"_s, g.source, folder}});
    EXPECT_EQ(run[0].exitCode, 0) << run[0].errors.toStdString();
    EXPECT_EQ(ReadBytes(outside), QByteArray("the target of the link\r\n"));
    EXPECT_FALSE(QFileInfo(QDir(folder).filePath(u"凭证.txt"_s)).isSymLink());
    EXPECT_TRUE(ReadBytes(QDir(folder).filePath(u"凭证.txt"_s)) == ReadBytes(QDir(g.exported).filePath(u"凭证.txt"_s)));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(u"Format.int"_s)));
}

// A name longer than the interface files carry cannot be typed: the unit name (40 bytes), a
// subject's name (30 bytes), a summary (40 bytes); a report name of 30 Chinese characters (60
// bytes) can, and comes back equal above. Brackets are refused where they are typed.
TEST_F(StandardFolderTest, NamesLongerThanTheFilesCarryAreRefusedWhereTyped)
{
    PromptScript prompts;  // a message would fail the test below, never wait for an answer
    const auto accepts = [](CVkDlg& dialog, int id, const QStringList& texts) {
        QList<bool> result;
        auto* edit = dialog.GetDlgItemAs<CVkEdit>(id);
        EXPECT_NE(edit, nullptr) << id;
        // Text the edit refuses goes back to what it held (pasted or typed alike).
        for (const QString& text : texts) {
            if (!edit)
                break;
            edit->clear();
            edit->setText(text);
            result << (edit->text() == text);
        }
        return result;
    };
    const struct {
        const char* what;
        std::function<int()> run;  // runs the dialog, the script below looking at it
        int id;
        QStringList texts;
        QList<bool> accepted;
    } cases[] = {
        {"the unit name", [&] { return CVkYearFileInfoDlg(app.GetYearFile()).DoModal(); }, 1105,
         {QString(20, u'华'), QString(21, u'华'), kUnit.left(4)}, {true, false, false}},
        {"a subject's name", [&] { return CZwSubtEditDlg(1, db(), QString(), QString(), 1).DoModal(); }, 1024,
         {QString(15, u'某'), QString(16, u'某'), kSubjectNames[1]}, {true, false, true}},
        {"a report's name", [&] { return CVkbbSaveDlg(0, 0, QString(), db()).DoModal(); }, 1046,
         {kReports[1], kReports[1] + u'报', u"a,b"_s}, {true, false, true}},
    };
    for (const auto& c : cases) {
        QList<bool> accepted;
        {
            VkModalScript script;
            script.then([&](CVkDlg& d) {
                accepted = accepts(d, c.id, c.texts);
                d.SendCommand(IDCANCEL);
            });
            c.run();
        }
        EXPECT_EQ(accepted, c.accepted) << c.what;
    }
    // The summary cell of the voucher window, by the type and width its document gives the
    // typed text.
    login(u"101"_s);
    const std::unique_ptr<CVkzwpzDoc> voucher = NewVoucherDoc();
    ASSERT_TRUE(voucher);
    const int column = voucher->GetDataColumnIndex(VC_SUMMARY);
    ASSERT_GE(column, 0);
    QString text, type;
    int width = 0, decimals = 0;
    voucher->GetCellText(0, column, u"TEXT"_s, text, type, width, decimals);
    EXPECT_NE(ValidateTypedText(QString(20, u'摘'), QString(), 0, type, width, decimals), 0);
    EXPECT_EQ(ValidateTypedText(QString(21, u'摘'), QString(), 0, type, width, decimals), 0);
    EXPECT_EQ(ValidateTypedText(u"[摘]"_s, QString(), 0, type, width, decimals), 0);
    for (const QString& summary : {kSummaries[1], kSummaries[4], kSummaries[5]})
        EXPECT_NE(ValidateTypedText(summary, QString(), 0, type, width, decimals), 0) << summary.toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
}

namespace {

// Every character of GB18030 beyond ASCII, one code point after another: each from U+0080 to
// U+10FFFF but the surrogates, that the codec maps there and back.
QList<char32_t> EveryGb18030Character()
{
    QList<char32_t> out;
    constexpr char32_t kBlock = 4096;
    for (char32_t from = 0x80; from <= 0x10ffff; from += kBlock) {
        QList<char32_t> block;
        for (char32_t c = from; c < from + kBlock && c <= 0x10ffff; ++c)
            if (c < 0xd800 || c > 0xdfff)
                block << c;
        const QString text = QString::fromUcs4(block.constData(), block.size());
        if (FromGb18030(ToGb18030(text)) == text) {
            out << block;
            continue;
        }
        for (const char32_t c : block)
            if (const QString one = QString::fromUcs4(&c, 1); FromGb18030(ToGb18030(one)) == one)
                out << c;
    }
    return out;
}

// Code points in texts of at most `width` of them.
QStringList CodePointPieces(const QList<char32_t>& all, qsizetype width)
{
    QStringList pieces;
    for (qsizetype at = 0; at < all.size(); at += width)
        pieces << QString::fromUcs4(all.constData() + at, std::min(width, all.size() - at));
    return pieces;
}

QList<char32_t> CodePoints(const QString& text)
{
    QList<char32_t> out;
    for (const uint c : text.toUcs4())
        out << char32_t(c);
    return out;
}

} // namespace

// Every character of GB18030 exports and imports back equal, through zwtool and through the
// window, without a question: a report of 財貨 1200.50 請購 300 alone, one of "5毛" and "1毛2",
// one of every character whose two bytes are valid UTF-8 too (in subjects, currencies and
// summaries as well), and one of every character there is. Their files are valid UTF-8 beyond
// ASCII, and read as the GB18030 the export wrote, which the description names.
TEST_F(StandardFolderTest, EveryGb18030CharacterExportsAndImportsBackWithoutAQuestion)
{
    const QList<char32_t> alike = CodePoints(TwoByteCharactersThatAreUtf8());
    ASSERT_GT(alike.size(), 1900);
    for (const char16_t* word : {u"財貨", u"請購", u"毛", u"聞", u"小学"})
        for (const char32_t c : CodePoints(QString::fromUtf16(word)))
            ASSERT_TRUE(alike.contains(c)) << QString::fromUtf16(word).toStdString();
    const QList<char32_t> every = EveryGb18030Character();
    // Every code point but a handful the codec does not map back.
    ASSERT_GT(every.size(), 0x10ffff - 0x80 - 0x800 - 100);

    const QString root = QDir(generated().root).filePath(u"every"_s);
    QDir(root).removeRecursively();
    for (const char* sub : {"year", "out", "new"})
        ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QString::fromLatin1(sub))));
    const QString source = QDir(root).filePath(u"year/2007.rwd"_s), rebuilt = QDir(root).filePath(u"new/2007.rwd"_s);
    const QList<QStringList> reportCells = {
        {u"財貨"_s, u"1200.50"_s, u"請購"_s, u"300"_s},
        {u"5毛"_s, u"1毛2"_s},
        CodePointPieces(alike, 10),
        CodePointPieces(every, 60),
    };
    makeTextYear(source, {u"財貨請購"_s, CodePointPieces(alike, 5), CodePointPieces(alike, 15), CodePointPieces(alike, 20),
                          {u"財貨"_s, u"毛"_s, u"請購"_s, u"聞"_s}, reportCells});
    if (HasFatalFailure())
        return;
    // The files of texts whose bytes are all valid UTF-8, as the GB18030 of these characters is.
    RoundTripThroughZwtool(source, QDir(root).filePath(u"out"_s), rebuilt,
                           {u"货币.txt"_s, u"凭证.txt"_s, u"报表1.txt"_s, u"报表2.txt"_s, u"报表3.txt"_s});
    if (HasFatalFailure())
        return;

    // The window's road: export from the open year, import back into a copy of it, asked only
    // whether to replace the year; its export is zwtool's byte for byte.
    const QString windowYear = exportAndImportInTheWindow(source, root);
    const QString windowOut = QDir(root).filePath(u"window-out"_s);
    for (const QString& file : QDir(windowOut).entryList(QDir::Files))
        EXPECT_TRUE(ReadBytes(QDir(windowOut).filePath(file)) == ReadBytes(QDir(root).filePath(u"out/"_s + file)))
            << file.toStdString();
    ExpectTheSameTexts(source, {rebuilt, windowYear});
    JetDb before, after, window;
    before.Open(source, true);
    after.Open(rebuilt, true);
    window.Open(windowYear, true);
    for (int n = 1; n <= reportCells.size(); ++n) {
        const QStringList values = reportValues(before, n, u"1"_s);
        EXPECT_EQ(values.mid(0, reportCells[n - 1].size()), reportCells[n - 1]) << n;
        EXPECT_TRUE(reportValues(after, n, u"1"_s) == values) << n;
        EXPECT_TRUE(reportValues(window, n, u"1"_s) == values) << n;
    }
}

// Counts of the description written with leading zeros are read as the numbers they write:
// 期间数=0000000012 brings the twelve periods (three months closed), 报表数=0000000000002 both
// reports.
TEST_F(StandardFolderTest, CountsWithLeadingZerosAreReadAsWritten)
{
    const QString folder = copyOfExport(u"zeros"_s);
    const QString path = QDir(folder).filePath(u"Format.int"_s);
    const QString text = FromGb18030(ReadBytes(path));
    ASSERT_TRUE(text.contains(u"期间数=12\r\n"_s) && text.contains(u"报表数=2\r\n"_s));
    WriteBytes(path, ToGb18030(QString(text)
                                   .replace(u"期间数=12\r\n"_s, u"期间数=0000000012\r\n"_s)
                                   .replace(u"报表数=2\r\n"_s, u"报表数=0000000000002\r\n"_s)));
    const QString target = QDir(generated().root).filePath(u"zeros-year/2007.rwd"_s);
    QDir(QFileInfo(target).absolutePath()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    const QList<ToolRun> run = RunZwtool({{u"import-standard"_s, folder, target}});
    ASSERT_EQ(run[0].exitCode, 0) << run[0].errors.toStdString();
    JetDb before, after;
    before.Open(generated().source, true);
    after.Open(target, true);
    for (const QString& sql : {u"Select MM From SYSTAB"_s, u"Select CsN,CsVal From SysCsTab Where Cs=4 Order By CsN"_s,
                               u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s})
        EXPECT_EQ(rowsOf(after, sql), rowsOf(before, sql)) << sql.toStdString();
    EXPECT_EQ(rowsOf(after, u"Select MM From SYSTAB"_s), QStringList{u"3"_s});
}

// An import over a year that holds what the folder does not carry names each thing it changes
// before anything is done: the unit name, an operator renamed with a password, a subject's
// split and multi-column settings, a currency's exchange-gain subject, a report's password,
// sub-tables that arrive as months or not at all, vouchers numbered anew. zwtool refuses it
// unless told to replace; the window's 否 leaves the year byte for byte. Into a new year the
// question still says what the folder never carries.
TEST_F(StandardFolderTest, TheImportsQuestionNamesWhatItChangesOfTheYear)
{
    const QString year = copyOfYear(u"changes"_s);
    {
        JetDb db;
        db.Open(year);
        db.Execute(u"Update OPR Set NA='张会计',PSD=? Where OPNO='102'"_s, {HashPassword(u"abc"_s)}, dbFailOnError);
        for (const QString& sql : {
                 u"Update SUBT Set OP='a',K0='1',DW='1' Where KNO='1001'"_s,
                 u"Update SUBT Set DL='1',DLF=1,DLW=12 Where KNO='5101'"_s,
                 u"Update WBT Set HO='5101' Where WNO='0001'"_s,
                 u"Update bbInfo Set sWritePsd='x' Where nNo=1"_s,
                 // Report 1's months become unit sub-tables; report 2 gets a thirteenth and a quarter.
                 u"Update bbInfo7 Set sSubNo='0'+sSubNo Where nNo=1 And sSubNo<>''"_s,
                 u"Update bbInfo6 Set sSubNo='0'+sSubNo Where nNo=1 And sSubNo<>''"_s,
                 u"Update bbInfo7 Set sNa='北京分公司' Where nNo=1 And sSubNo='01'"_s,
                 u"Update bbInfo7 Set sNa='上海分公司' Where nNo=1 And sSubNo='02'"_s,
                 u"Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(2,'13','十三','')"_s,
                 u"Update bbInfo7 Set sNa='季' Where nNo=2 And sSubNo='2'"_s,
                 // Voucher 0001 of January numbered within its class.
                 u"Update CERDIR Set CER='0101' Where TT='01' And CER='0001'"_s,
                 u"Update P0 Set CER='0101' Where TT='01' And CER='0001'"_s,
             })
            db.Execute(sql, dbFailOnError);
    }
    const QString folder = QDir(generated().root).filePath(u"changes-out"_s);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QList<ToolRun> out = RunZwtool({{u"export-standard"_s, year, folder}});
    ASSERT_EQ(out[0].exitCode, 0) << out[0].errors.toStdString();
    {
        JetDb db;
        db.Open(year);
        db.Execute(u"Update SYSTAB Set NA='甲公司'"_s, dbFailOnError);
    }
    const QStringList said = {
        u"注意：单位名称将由“甲公司”变为“%1”。"_s.arg(kUnit),
        u"注意：操作员102“张会计”的名字将变为“×××”、口令将被清空（导入后不用口令即可登录）。"_s,
        u"注意：以下科目的项目和单位核算设置将被清除：1001 现金。"_s,
        u"注意：以下科目的多栏账设置将被清除：5101 收入。"_s,
        u"注意：以下外币的汇兑损益科目将被清除：0001 美元（5101）。"_s,
        u"注意：以下报表的口令将被清除：“%1”。"_s.arg(kReports[0]),
        u"注意：报表“%1”的表页“01 北京分公司”将成为“1 月”、“02 上海分公司”将成为“2 月”"_s.arg(kReports[0]),
        u"注意：报表“%1”的表页“2 季”将成为“2 月”"_s.arg(kReports[1]),
        u"注意：报表“%1”的表页“13 十三”导入后将没有"_s.arg(kReports[1]),
        // Numbered in the order of their numbers, 0101 last.
        u"注意：凭证.txt中有25张凭证导入后将按月重新编号：01月0002号改为0001号、"_s,
        u"等25张。"_s,
        u"接口文件不带以下数据"_s,
    };
    expectNamedThenReplaced(folder, year, said, {u"zwtool: the import changes the data as it comes: "_s},
                            {
                                {u"Select NA From SYSTAB"_s, {kUnit}},
                                {u"Select NA From OPR Where OPNO='102'"_s, {u"×××"_s}},
                                {u"Select OP,K0,DW From SUBT Where KNO='1001'"_s, {u"0||"_s}},
                                {u"Select HO From WBT Where WNO='0001'"_s, {QString()}},
                                {u"Select sWritePsd From bbInfo Where nNo=1"_s, {QString()}},
                                {u"Select sSubNo,sNa From bbInfo7 Where nNo=1 And sSubNo<>'' Order By sSubNo"_s,
                                 {u"1|月"_s, u"2|月"_s}},
                                {u"Select sSubNo,sNa From bbInfo7 Where nNo=2 And sSubNo<>'' Order By sSubNo"_s,
                                 {u"1|月"_s, u"2|月"_s}},
                                {u"Select Count(*) From CERDIR Where TT='01' And CER='0101'"_s, {u"0"_s}},
                            });

    // Into a new year nothing is changed, and the question still says what stays behind.
    const QString fresh = QDir(generated().root).filePath(u"changes-fresh/2007.rwd"_s);
    QDir(QFileInfo(fresh).absolutePath()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fresh).absolutePath()));
    const QList<ToolRun> into = RunZwtool({{u"import-standard"_s, u"--replace"_s, folder, fresh}});
    ASSERT_EQ(into[0].exitCode, 0) << into[0].errors.toStdString();
    for (const QString& kind : {u"固定资产卡片"_s, u"项目、单位的分录"_s, u"单式账科目"_s, u"单式账账簿记录"_s, u"报表的口令"_s,
                                u"科目的项目和单位核算设置与多栏账设置"_s, u"操作员；操作权限"_s})
        EXPECT_TRUE(into[0].errors.contains(kind)) << kind.toStdString() << "\n" << into[0].errors.toStdString();
    EXPECT_FALSE(into[0].errors.contains(u"将被清除"_s)) << into[0].errors.toStdString();
}

} // namespace
