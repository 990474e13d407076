// The ledger module object in the shell: its lists, print setups, defaults of a new file and
// the calendar check.
#include "LedgerTestSupport.h"
#include "data/VkPrintFormat.h"
#include "docview/DocFactory.h"
#include "docview/FormDataType.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwDataType.h"
#include "platform/Prompt.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Relies on the ledger being the first registered module, so RegisterModules must have run before
// the call.
CZwDataType& Ledger(CZwApp& app)
{
    return *dynamic_cast<CZwDataType*>(app.GetModules().at(0));
}

// These tests need a ledger file or the business calendar and take their application from
// LedgerAppTest; what can be checked on the registered module alone uses PlainLedgerTest below.
class ZwDataTypeTest : public LedgerAppTest {};

// The ledger's own registration, without the module that the program puts in its place.
class PlainLedgerApp : public CZwApp {
public:
    // Creates the ledger module alone, which puts it at index 0 where Ledger() looks for it.
    void RegisterModules() override { CreateModule<CZwDataType>(); }
};
// Sets up an application with its identity and modules but opens no ledger file, so its tests see
// just what registration itself provides: lists, templates and entries.
class PlainLedgerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetAppIdentity();
        app.RegisterModules();
    }
    // Declared before app, so it is constructed first and destroyed last; the folders are in place
    // for the application's whole life.
    UserFolders folders;
    PlainLedgerApp app;
};

TEST_F(PlainLedgerTest, ModuleLists)
{
    CZwDataType& ledger = Ledger(app);
    QStringList codes, names;
    ledger.GetFunctionList(codes, names);
    // The order is part of the check: 32 stands between 20 and 21, not at the end.
    EXPECT_EQ(codes, (QStringList{u"01"_s, u"06"_s, u"07"_s, u"08"_s, u"09"_s, u"11"_s, u"12"_s, u"14"_s, u"15"_s,
                                  u"16"_s, u"17"_s, u"18"_s, u"19"_s, u"20"_s, u"32"_s, u"21"_s, u"22"_s, u"23"_s,
                                  u"24"_s, u"25"_s, u"26"_s, u"27"_s, u"28"_s, u"29"_s, u"30"_s, u"31"_s}));
    EXPECT_EQ(names.size(), codes.size());
    app.GetSystemFunctions(codes, names);
    // The application's list puts the module number 01 before the ledger's own code, so 16 becomes
    // 0116. Names are found through the position of the code; a missing code gives index -1 and an
    // empty name, which fails the comparison without a crash.
    EXPECT_EQ(names.value(codes.indexOf(u"0116"_s)), u"凭证制作"_s);
    EXPECT_EQ(names.value(codes.indexOf(u"0132"_s)), u"分录类型"_s);
    EXPECT_EQ(codes.count(u"0002"_s), 1);
    EXPECT_EQ(names.value(codes.indexOf(u"0002"_s)), u"外币账户设置"_s);

    QList<int> numbers;
    names.clear();
    ledger.GetLogOperations(numbers, names);
    EXPECT_EQ(numbers, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(names.first(), u"会计科目设置"_s);
    EXPECT_EQ(names.last(), u"选择在使用凭证生成器"_s);
    // A set drops repeats, so size 12 proves that no two operations share a name.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 12);
    // Both lists are emptied together, because a name belongs to the number at the same position.
    numbers.clear();
    names.clear();
    app.GetSystemLogOperations(numbers, names);
    // 20 is the number at the head of the currency dialog's log notes; it may be listed just once.
    EXPECT_EQ(numbers.count(20), 1);
    EXPECT_EQ(names.value(numbers.indexOf(20)), u"外币账户设置"_s);
    EXPECT_EQ(names.value(numbers.indexOf(21)), u"变量表"_s);

    QStringList tables, columns;
    ledger.GetDependentTables(u"OPR"_s, tables, columns);
    // Tables and columns are read in pairs, so cerdir appears twice, once for opp and once for
    // opn, followed by P0 with opno.
    EXPECT_EQ(tables, (QStringList{u"cerdir"_s, u"cerdir"_s, u"P0"_s}));
    EXPECT_EQ(columns, (QStringList{u"opp"_s, u"opn"_s, u"opno"_s}));
    // Neither key may bring up a dependent table. The lists are cleared for each key so that
    // nothing from the previous call is counted.
    for (const QString& key : {u"SUBT"_s, u"CERDIR_DELETE"_s}) {
        tables.clear();
        columns.clear();
        ledger.GetDependentTables(key, tables, columns);
        EXPECT_TRUE(tables.isEmpty()) << key.toStdString();
    }
    // A voucher deleted from the list empties the month and number of its cards' records:
    // a voucher saved again over itself keeps them.
    tables.clear();
    columns.clear();
    ledger.GetDependentTables(u"CERDIR_UPDATE_CER"_s, tables, columns);
    EXPECT_EQ(tables, QStringList{u"ASTDEP"_s});
    // Both columns stand in one string, which keeps one entry per table here, unlike the repeated
    // cerdir above.
    EXPECT_EQ(columns, QStringList{u"TT,CER"_s});
}

TEST_F(PlainLedgerTest, DocumentTemplatesWithTheirEntries)
{
    // Listed in registration order, which is not the order of the keys: 107 comes before 106 and
    // 110 before 109. Keys 106 and 110 share the right 0106. The position in this table is also
    // the entry index used further down.
    const struct {
        int key;
        int copyable;
        const char* document;
        const char* frame;
        const char* right;
        const char16_t* name;
        const char16_t* title;
        int icon;
    } expected[] = {
        {100, 0, "CVkzwpzDoc", "CFormChildFrm", "0114", u"记账凭证", u"记账凭证", 636},
        {101, 1, "CVkzwpzAllDoc", "CFormChildFrm", "0115", u"记账凭证汇总表", u"记账凭证汇总表", 637},
        {102, 0, "CZwSanLDoc", "CFormChildFrm", "0101", u"会计账簿", u"会计账簿", 633},
        {107, 1, "CMarkyDoc", "CFormChildFrm", "0107", u"分类账记录搜索", u"搜索分类账记录", 634},
        {106, 0, "CZwFaShengEDoc", "CFormChildFrm", "0106", u"账簿余额及发生额表", u"账簿余额及发生额表", 630},
        {108, 1, "CVkxmDoc3", "CFormChildFrm", "0108", u"利息计算表", u"浏览或打印利息计算表", 632},
        {110, 1, "CPzMakerMyDoc", "CFormChildFrm", "0106", u"会计账簿与相关账簿余额对照表",
         u"会计账簿与相关账簿余额对照表", 623},
        {109, 1, "CZwSubtPrnDoc", "CFormChildFrm", "0109", u"账户表", u"浏览或打印账户表", 608},
        {111, 1, "CAstCardDoc", "CAstCardChildFrm", "0129", u"固定资产卡片", u"固定资产卡片", 674},
    };
    QList<CVkDocTemplate*> ledgerTemplates;
    // The cast passes over templates of other types, and module number 1 keeps just the ledger's
    // own.
    for (const auto& t : app.GetDocTemplates())
        if (auto* docTemplate = dynamic_cast<CVkDocTemplate*>(t.get()); docTemplate && docTemplate->m_nModule == 1)
            ledgerTemplates << docTemplate;
    // Stops the test on a wrong count, since the loop and the fixed indexes 0, 7 and 8 below
    // depend on all nine being there.
    ASSERT_EQ(ledgerTemplates.size(), int(std::size(expected)));
    for (int i = 0; i < ledgerTemplates.size(); ++i) {
        const CVkDocTemplate& t = *ledgerTemplates[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.key);
        EXPECT_EQ(t.GetResourceId(), 309);
        EXPECT_EQ(t.m_nFlag, e.key);
        EXPECT_EQ(t.m_bCopyable, e.copyable);
        EXPECT_EQ(t.GetDocClass(), QString::fromLatin1(e.document));
        EXPECT_EQ(t.GetFrameClass(), QString::fromLatin1(e.frame));
        // An assertion and not an expectation, because the next line reads the first entry.
        ASSERT_EQ(t.m_entries.size(), 1);
        const VkDocEntry& entry = t.m_entries[0];
        EXPECT_EQ(entry.nForm, 0);
        EXPECT_EQ(entry.strRight, QString::fromLatin1(e.right));
        EXPECT_EQ(entry.strName, QString::fromUtf16(e.name));
        EXPECT_EQ(entry.strTitle, QString::fromUtf16(e.title));
        EXPECT_EQ(entry.nIconId, e.icon);
        EXPECT_EQ(entry.bOpenOnly, 0);
        EXPECT_EQ(entry.bCopy, 0);
    }
    EXPECT_EQ(ledgerTemplates[0]->GetViewClass(), u"CVkzwpzView"_s);
    EXPECT_EQ(ledgerTemplates[8]->GetViewClass(), u"CAstCardListView"_s);
    // The ledger's module comes first, with its own icon and tab.
    EXPECT_EQ(app.GetModules().at(0)->GetResourceId(), 309);
    EXPECT_EQ(app.GetModules().at(0)->GetLabel(), u"复式账"_s);

    // The ledger is a form module; the log template exists once,
    // for no module, and is not among the ledger's nine entries.
    int logTemplates = 0;
    for (CVkDocTemplate* t : GetAllDocTemplates())
        logTemplates += t->m_nModule == 0 && t->m_nFlag == 990;
    EXPECT_EQ(logTemplates, 1);
    auto* ledger = dynamic_cast<CFormDataType*>(app.GetModules().at(0));
    ASSERT_TRUE(ledger);
    std::int32_t flag = 0;
    VkDocEntry entry;
    // Indexes start at 0, so 8 is the ninth and last entry, the one with key 111, and 9 must be
    // refused.
    EXPECT_TRUE(ledger->GetEntryAt(8, flag, entry));
    EXPECT_EQ(flag, 111);
    EXPECT_FALSE(ledger->GetEntryAt(9, flag, entry));
    // The way back from key to index: 109 with form 0 is the eighth row of the table, index 7.
    EXPECT_EQ(ledger->GetEntryIndex(109, 0), 7);

    // A document whose class no folder has registered yet cannot be made.
    if (!IsDocClassRegistered(u"CZwSubtPrnDoc"_s)) {
        PromptScript script;
        EXPECT_EQ(ledgerTemplates[7]->OpenEntry(ledgerTemplates[7]->m_entries[0], true, false, false), nullptr);
        EXPECT_EQ(script.messages(), QStringList{u"未能创建文档。"_s});
    }
}

TEST_F(ZwDataTypeTest, DefaultPrintSetups)
{
    // Eight columns against fourteen. The wide layout goes with the smaller fonts in the cases
    // below.
    const QList<int> narrow{3, 3, 4, 40, 12, 12, 2, 12};
    const QList<int> wide{3, 3, 4, 36, 12, 12, 12, 12, 12, 12, 2, 12, 12, 12};
    CVkPrintFormat plain;
    // Serves as the yardstick: where the ledger leaves a setting alone, the cases name the plain
    // value instead of repeating a number.
    plain.SetDefaults();
    // Key and mode decide together: mode 3 is wide for 102 but narrow for 106, where mode 4 is the
    // wide one. Mode 10 must be taken as a whole and gets the narrow layout. Key 103 has no column
    // widths and keeps the plain page.
    const struct {
        int key;
        const char* mode;
        QList<int> widths;
        bool landscape;
        int rows, bottom, head, text;
    } cases[] = {
        {100, "0", {30, 40, 12, 12}, true, 22, 450, plain.HeadFont.lfHeight, -14},
        {101, "0", {20, 40, 12, 12}, true, plain.PageRow, plain.PageBottom, plain.HeadFont.lfHeight, plain.TextFont.lfHeight},
        {102, "0", narrow, true, 22, 150, plain.HeadFont.lfHeight, -14},
        {102, "3", wide, true, 22, 150, -12, -10},
        {102, "10", narrow, true, 22, 150, plain.HeadFont.lfHeight, -14},
        {260, "9", narrow, true, 22, 150, plain.HeadFont.lfHeight, -14},
        {105, "2", narrow, true, 22, 150, plain.HeadFont.lfHeight, -14},
        {106, "3", narrow, true, 22, 150, plain.HeadFont.lfHeight, -14},
        {106, "4", wide, true, 22, 150, -12, -10},
        {107, "0", {3, 3, 4, 30, 35, 2, 12}, false, plain.PageRow, plain.PageBottom, plain.HeadFont.lfHeight,
         plain.TextFont.lfHeight},
        {109, "0", {14, 42, 4, 4, 8, 10}, false, plain.PageRow, plain.PageBottom, plain.HeadFont.lfHeight,
         plain.TextFont.lfHeight},
        {103, "0", {}, false, plain.PageRow, plain.PageBottom, plain.HeadFont.lfHeight, plain.TextFont.lfHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.key).arg(QLatin1String(c.mode)).toStdString());
        // A fresh object for each case, so no setting of the previous key can stay behind and pass
        // for a default.
        CVkPrintFormat format;
        format.ResetForView(c.key, QString::fromLatin1(c.mode));
        EXPECT_EQ(format.FieldWidths, c.widths);
        EXPECT_EQ(format.PageRow, c.rows);
        EXPECT_EQ(format.PageBottom, c.bottom);
        EXPECT_EQ(format.HeadFont.lfHeight, c.head);
        // In a Windows font description a negative height measures the characters, so -10 is
        // smaller text than -14.
        EXPECT_EQ(format.TextFont.lfHeight, c.text);
        if (c.landscape) {
            EXPECT_EQ(format.PageWidth, 2970);
            EXPECT_EQ(format.PageLength, 2100);
            EXPECT_EQ(format.PageCopies, 0);
        } else {
            EXPECT_EQ(format.PageWidth, plain.PageWidth);
            EXPECT_EQ(format.PageCopies, plain.PageCopies);
        }
    }
    CVkPrintFormat voucher;
    voucher.ResetForView(100, u"0"_s);
    // The voucher has margins of its own; its bottom margin, 450 instead of the 150 of the account
    // books, is checked in the table above.
    EXPECT_EQ((QList<int>{voucher.PageLeft, voucher.PageTop, voucher.PageRight}), (QList<int>{600, 500, 200}));
}

TEST_F(ZwDataTypeTest, NewFileHoldsVariablesAndPrintFormats)
{
    // The callback adds nothing, so whatever is found below was put there by the creation of the
    // file.
    makeYearFile([](JetDb&) {});
    JetRecordset vars = db().OpenRecordset(u"Select SVAR,SEXP,NTYPE,SNOTE From VKVAR Where nSoft=1 And nNo=0 Order By SVAR"_s);
    QStringList rows;
    for (; !vars.isEOF(); vars.moveNext())
        rows << vars.getText(0) + u'|' + vars.getText(1) + u'|' + vars.getText(2) + u'|' + vars.getText(3);
    EXPECT_EQ(rows, (QStringList{u"#n|pzt(0)|4|凭证年"_s, u"#y|pzt(1)|4|凭证月"_s, u"#z|zw()|5|当前账务数据文件名"_s}));
    // Covers each key from 100 to 109 in mode 0; the stored format must equal what ResetForView
    // gives for the same key.
    for (int key = 100; key <= 109; ++key) {
        CVkPrintFormat stored;
        ASSERT_TRUE(stored.LoadPageSet(db(), key, u"0"_s)) << key;
        CVkPrintFormat expected;
        expected.ResetForView(key, u"0"_s);
        stored.Load(db(), key, u"0"_s);
        // Compare answers 1 for equal formats, not 0 as string comparisons do.
        EXPECT_EQ(stored.Compare(expected), 1) << key;
    }
}

TEST_F(ZwDataTypeTest, CalendarChecksAndTheOpeningRowsMove)
{
    // Row 13 is the year end. Moving it back from 1231 to 1220 is refused for a voucher of 1225,
    // inside the range, and allowed for 1219, before it. Moving it on to 20080131 is allowed
    // although the voucher of 20080115 lies between the dates. For row 1 the vouchers of 0101 and
    // 0102 both block the move, and 0103 does not.
    const struct {
        int row;
        const char* newDate;
        const char* oldDate;
        const char* voucherDate;
        bool allowed;
        const char* openingDate;  // of P0's and PM's opening rows afterwards
    } cases[] = {
        {13, "20080131", "20071231", "20080115", true, "20070101"},   // the year end later: never asks
        {13, "20071220", "20071231", "20071225", false, "20070101"},  // earlier across a voucher
        {13, "20071220", "20071231", "20071219", true, "20070101"},
        {1, "20070102", "20070101", "20070101", false, "20070101"},   // both ends of the range count
        {1, "20070102", "20070101", "20070102", false, "20070101"},
        {1, "20070102", "20070101", "20070103", true, "20070102"},
        {5, "20070502", "20070501", "20070503", true, "20070101"},    // another month moves no opening rows
    };
    // Two opening rows in P0, one with an empty CER and one with four blanks, and one in PM. The
    // row with number 0001 is an ordinary entry that must keep its date.
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"INSERT INTO P0(T,CER,RN,KNO,F,MY,MK,TT) VALUES('20070101','',0,'1001',1,5,'4','01')",
                  "INSERT INTO P0(T,CER,RN,KNO,F,MY,MK,TT) VALUES('20070101','    ',0,'1002',1,5,'4','01')",
                  "INSERT INTO P0(T,CER,RN,KNO,F,MY,MK,TT) VALUES('20070105','0001',1,'1002',1,5,'4','01')",
                  "INSERT INTO PM(T,CER,RN,KNO,F,MY,MK,TT) VALUES('20070101','',0,'1001',1,5,'4','01')"});
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.row).arg(QLatin1String(c.voucherDate)).toStdString());
        // The file is shared by all cases, so each starts with a single voucher in CerDir and with
        // the opening rows back on 20070101, since an allowed case may have moved them.
        db().Execute(u"DELETE FROM CerDir"_s, dbFailOnError);
        db().Execute(u"UPDATE P0 SET T='20070101' WHERE CER=''"_s, dbFailOnError);
        db().Execute(u"UPDATE PM SET T='20070101' WHERE CER=''"_s, dbFailOnError);
        db().Execute(u"INSERT INTO CerDir(T,CER,TT,MK) VALUES(?,'0001','01','4')"_s, {QString::fromLatin1(c.voucherDate)},
                     dbFailOnError);
        PromptScript script;
        const QString n = QString::fromLatin1(c.newDate), o = QString::fromLatin1(c.oldDate);
        const bool allowed = app.CanChangeBusinessMonths(c.row, n, o);
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(script.messages(), allowed ? QStringList() : QStringList{u"在修改的范围内已有会计记录，修改失败!"_s});
        // The change is announced just after it was allowed; a refused case skips this step and
        // must find the opening rows where they were.
        if (allowed)
            app.OnBusinessMonthsChanged(c.row, n, o);
        QStringList dates;
        for (const QString& table : {u"P0"_s, u"PM"_s})
            for (JetRecordset rs = db().OpenRecordset(u"Select T From "_s + table + u" Where CER=''"_s); !rs.isEOF();
                 rs.moveNext())
                dates << rs.getText(0);
        // Three dates are expected, so the test for an empty CER has to find the row with four
        // blanks too, and that row has to move along with the others.
        EXPECT_EQ(dates, QStringList(3, QString::fromLatin1(c.openingDate)));
        // The entry of 20070105 has a number and stays on its date, whichever calendar row was
        // changed.
        JetRecordset voucher = db().OpenRecordset(u"Select T From P0 Where CER='0001'"_s);
        EXPECT_EQ(voucher.getText(0), u"20070105"_s);
    }
}

} // namespace
