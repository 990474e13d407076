// Voucher references in the inventory file, through the voucher document's save and the
// voucher directory's delete with the generator installed.
#include "generator/PzMakerService.h"
#include "platform/Prompt.h"
#include "support/CrashingVfs.h"
#include "support/InventoryFixture.h"
#include "support/OtherOperatorLock.h"
#include "support/VoucherDocSupport.h"
#include "support/VoucherInvariants.h"
#include "ui/VkEdit.h"
#include "voucher/ZwCerCls.h"
#include "voucher/ZwCerClsDlg.h"
#include "voucher/ZwCerDir.h"
#include "voucher/ZwCerDirDlg.h"
#include "voucher/ZwCerDoc.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <QSet>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One voucher row as plain text, before generated() writes it into the document's cells. An amount
// stays a string, and an empty one is written as it is, so {"2121", "", "270"} gives a row with
// nothing on the debit side. The texts pass through QString::fromLatin1, so they must stay within
// Latin-1.
struct Line {
    const char* subject;
    const char* debit;
    const char* credit;
};

// Reads the whole file, so that comparing two readings shows whether a refused operation changed a
// single byte. A file that can't be opened reads as empty.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps two databases in view: the ledger from the base fixture and the inventory file through
// inv. A test builds a document with generated(), saves it or removes it with deleteVouchers(),
// compares refs() with an exact list and asks disagreements() whether the files still match. The
// exact list catches a mark on the wrong row; the cross-check catches a reference without its
// voucher, or the reverse.
class PzMakerRefsTest : public InventoryFixture {
protected:
    // The base SetUp has to run first, because the year file and the paths used here belong to it.
    // The generator is installed last, so the cost voucher goes into the ledger through plain
    // inserts without it. A failed ASSERT leaves early; GoogleTest then skips the test body but
    // still runs TearDown.
    void SetUp() override
    {
        InventoryFixture::SetUp();
        startLog();
        CVkYearFile& year = app.GetYearFile();
        year.m_strOperatorNo = QStringLiteral("201");
        year.m_strRights = QStringLiteral("01140116011701180115");
        inv.Open(inventoryPath);
        // A second purchase with two lines, and the fixture's cost voucher 01_0005 (kind
        // character '2') made real in the ledger, so that both files agree from the start.
        inv.Execute(QStringLiteral("Insert Into GdDir(Yw,GNo,PTT,PT,TT,Cer,STT,SCer,FNo) "
                                   "Values('0','000007','01','20070112','','','','','1')"),
                    dbFailOnError);
        // The rows differ in RN alone and show up in refs() as "P3 0/000007/1" and "P3
        // 0/000007/2". With two of them a test can tell a mark on the whole document from a mark
        // on its first line.
        for (int rn : {1, 2})
            inv.Execute(QStringLiteral("Insert Into P3(YW,GNO,PTT,TT,CER,FNO,CNO,KNO,F,MY,MYS,TAX,RN) "
                                       "Values('0','000007','01','','','1','01','1-2',1,10,0,0,?)"),
                        {std::int64_t(rn)}, dbFailOnError);
        // The key "01_0005" is the one the fixture's inventory rows already carry. Its LY of "2"
        // is what disagreements() works out for them: document "1/000002" gives 1 + 1, and slot 1
        // gives 1 + 1.
        CZwCerDir cost;
        cost.T = QStringLiteral("20070131");
        cost.TT = QStringLiteral("01");
        cost.CER = QStringLiteral("0005");
        cost.OPP = QStringLiteral("201");
        cost.LY = QStringLiteral("2");
        CZwP0 debit, credit;
        debit.MRY = credit.MRY = QStringLiteral("销售成本");
        debit.KNO = QStringLiteral("5401");
        credit.KNO = QStringLiteral("1243-1");
        debit.F = 1;
        credit.F = -1;
        debit.MY = credit.MY = 50;
        // Header and entries share one transaction, so that a failure of the second insert doesn't
        // commit a header without its rows.
        JetTransaction transaction(ledger());
        ASSERT_TRUE(CZwCerDir::Insert(cost, ledger()));
        CZwP0Array lines;
        lines << debit << credit;
        ASSERT_TRUE(InsertVoucherEntries(cost, lines, ledger()));
        transaction.commit();
        // The registered pointer refers to a member of this fixture, so it must be withdrawn
        // before the fixture is destroyed. TearDown does that.
        SetVoucherGenerator(&service);
    }
    // Undoes SetUp in reverse order. Setting the generator to null also withdraws one that a test
    // has installed in place of service, and inv is closed before the base fixture tears down its
    // own part.
    void TearDown() override
    {
        SetVoucherGenerator(nullptr);
        inv.Close();
        InventoryFixture::TearDown();
    }

    // Builds a generated voucher that isn't saved yet. The kind and the mark stay on the document
    // until SaveData hands them to the installed generator. A mark can join several six-digit
    // document numbers: "000001000007" stands for 000001 and 000007. Returns null when no new
    // document can be made, so callers assert on the result before using it or rely on the
    // fixture.
    std::unique_ptr<CVkzwpzDoc> generated(int kind, const QString& mark, std::initializer_list<Line> lines,
                                          const QString& month = QStringLiteral("01"))
    {
        auto doc = NewVoucherDoc();
        if (!doc)
            return nullptr;
        note(*doc, QStringLiteral("制证月")) = month;
        // Counts up on every call, whether or not the document is ever saved: the first call gives
        // "0011", the next "0012". Tests that need the month's next free number overwrite this
        // note afterwards.
        note(*doc, QStringLiteral("凭证号")) = QStringLiteral("%1").arg(++lastNumber, 4, 10, QLatin1Char('0'));
        // Rows and row states are parallel lists, so both are emptied together before the rows of
        // this voucher are appended.
        doc->m_rows.clear();
        doc->m_rowStates.clear();
        for (const Line& l : lines) {
            doc->AppendEmptyRow();
            const int i = doc->GetRowCount() - 1;
            doc->SetRowCell(i, VC_SUMMARY, QStringLiteral("生成"));
            doc->SetRowCell(i, VC_SUBJECT, QString::fromLatin1(l.subject));
            doc->SetRowCell(i, VC_DEBIT, QString::fromLatin1(l.debit));
            doc->SetRowCell(i, VC_CREDIT, QString::fromLatin1(l.credit));
        }
        doc->m_nGeneratorKind = kind;
        doc->m_strGeneratorMark = mark;
        return doc;
    }
    static std::unique_ptr<CVkzwpzDoc> opened(const QString& key) { return OpenVoucherDoc(key); }
    static QString& note(CVkzwpzDoc& doc, const QString& name) { return VoucherNote(doc, name); }
    // The voucher directory's conditions: every voucher of the year.
    static QStringList directoryParams()
    {
        QStringList params(14, QString());
        for (int i : {3, 4, 9, 10})
            params[i] = QStringLiteral("0");
        return params;
    }
    // Deletes through the directory window as an operator would: select the rows by their key
    // text, such as "01_0005", and send the delete command. The prompt script must exist before
    // the dialog does anything, because it answers the questions the command raises.
    void deleteVouchers(const QStringList& keys)
    {
        PromptScript prompts;
        // A busy file's message is given up on (取消), which ends the deletion.
        prompts.answer(IDYES).answer(IDCANCEL);
        QStringList params = directoryParams();
        CZwCerDirDlg dialog(params, ledger(), 0);
        dialog.Create();
        dialog.GetList()->ClearSelection();
        dialog.GetList()->SelectItemsByText(keys);
        dialog.GetList()->SendCommand(VkCmd::Delete);
        // The first message is the confirmation question, so it is dropped. What is left is empty
        // after a delete that reported nothing, which is why callers check refs() as well as this
        // list.
        deleteMessages = prompts.messages().mid(1);
    }

    // Every reference the inventory file holds, as "what: voucher", sorted.
    QStringList refs()
    {
        // Turns rows of several tables into lines of one shape, for example "P3 0/000007/2:
        // 01_0011". disagreements() takes these lines apart again at the spaces and slashes, so a
        // change of the format has to be made in both places.
        QStringList out;
        // Each query returns the document's identity first and the voucher key second, and skips
        // rows that carry no month. GdDir is read twice because one document can hold two
        // references at once, in TT/Cer and in STT/SCer; the second is reported as "GdDir.S".
        const struct {
            const char* sql;
            const char* what;
        } sources[] = {
            {"Select Yw+'/'+GNo, TT+'_'+Cer From GdDir Where TT<>''", "GdDir"},
            {"Select Yw+'/'+GNo+'/'+Str(RN), TT+'_'+Cer From P3 Where TT<>'' And GNo<>''", "P3"},
            {"Select Yw+'/'+GNo, STT+'_'+SCer From GdDir Where STT<>''", "GdDir.S"},
            {"Select Yw+'/'+JNo, TT+'_'+Cer From MoneySheetDir Where TT<>''", "MoneySheetDir"},
            {"Select Yw+'/'+JNo, TT+'_'+Cer From MoneySheet Where TT<>''", "MoneySheet"},
        };
        // Str() puts a blank in front of a positive number, so the identity would read "0/000007/
        // 1". Removing blanks keeps it one word, which the splitting at spaces in disagreements()
        // depends on.
        for (const auto& s : sources)
            for (JetRecordset rs = inv.OpenRecordset(QString::fromLatin1(s.sql)); !rs.isEOF(); rs.moveNext())
                out << QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(s.what), rs.getText(0).remove(u' '), rs.getText(1));
        // CsNa packs four slots of seven characters, the length of a key such as "01_0005". Slot 3
        // begins at character 14. A blank slot trims to nothing, and mid() past the end of a short
        // text is empty, so neither is reported.
        for (JetRecordset rs = inv.OpenRecordset(QStringLiteral("Select CsN,CsNa From SysCsTab Where Cs=6")); !rs.isEOF();
             rs.moveNext())
            for (int k = 0; k < 4; ++k)
                if (const QString slot = rs.getText(1).mid(7 * k, 7).trimmed(); !slot.isEmpty())
                    out << QStringLiteral("slot %1/%2: %3").arg(rs.getText(0)).arg(k + 1).arg(slot);
        // The queries ask for no order, so sorting is what makes the result comparable with lists
        // from With().
        out.sort();
        return out;
    }
    // Ledger and inventory file agree: every reference names a voucher of the matching kind
    // character, and every generated voucher is referenced.
    QStringList disagreements()
    {
        // Maps each voucher whose LY isn't '0' to its LY. A reference to a voucher that is absent
        // from the ledger, or has LY '0', then looks up an empty string, which matches no expected
        // value and is reported.
        QHash<QString, QString> vouchers;
        for (JetRecordset rs = ledger().OpenRecordset(QStringLiteral("Select TT+'_'+CER,LY From CERDIR Where LY<>'0'"));
             !rs.isEOF(); rs.moveNext())
            vouchers[rs.getText(0)] = rs.getText(1);
        QStringList problems;
        QSet<QString> referenced;
        for (const QString& ref : refs()) {
            // For "slot 1/3: 01_0011" this gives "slot" and "01_0011". The voucher is always the
            // last word and the source the first, whichever table the line came from.
            const QString what = ref.section(u' ', 0, 0);
            const QString voucher = ref.section(u' ', -1);
            referenced.insert(voucher);
            QString expected;
            // Derives the LY a reference calls for from the line itself. "slot 1/3: ..." takes the
            // 3 after the slash and expects "4"; "GdDir 3/000004: ..." takes its leading 3 and
            // also expects "4". Documents under 0/ and 5/ both expect "1", so they are tested
            // before the general rule of first digit plus one.
            if (what == u"GdDir.S")
                expected = QStringLiteral("6");
            else if (what.startsWith(u"Money"))
                expected = QStringLiteral("7");
            else if (what == u"slot")
                expected = QString::number(ref.section(u'/', 1, 1).left(1).toInt() + 1);
            else if (ref.section(u' ', 1, 1).startsWith(u"0/") || ref.section(u' ', 1, 1).startsWith(u"5/"))
                expected = QStringLiteral("1");
            else
                expected = QString::number(ref.section(u' ', 1, 1).left(1).toInt() + 1);
            if (vouchers.value(voucher) != expected)
                problems << ref + QStringLiteral(" but the ledger has LY '%1'").arg(vouchers.value(voucher));
        }
        // The other direction: a voucher in the map that no reference named was stored without
        // marking its source, or lost its marks while it stayed in the ledger.
        for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it)
            if (!referenced.contains(it.key()))
                problems << it.key() + QStringLiteral(" is referenced nowhere");
        return problems;
    }

    CPzMakerService service;
    // The last number generated() has given out. Starting at 10 keeps its vouchers, from 0011 on,
    // clear of the cost voucher 0005.
    int lastNumber = 10;
    JetDb inv;
    // What the latest deleteVouchers() showed after its confirmation. It keeps its content until
    // the next delete or an explicit clear.
    QStringList deleteMessages;
};

// The three places that point at the cost voucher before a test does anything. They are written in
// sorted order, so the list can be compared with refs() directly.
const QStringList kFixtureRefs{QStringLiteral("GdDir 1/000002: 01_0005"), QStringLiteral("P3 1/000002/1: 01_0005"),
                               QStringLiteral("slot 1/1: 01_0005")};

// Takes the first list by value, so kFixtureRefs stays unchanged, and sorts the result the way
// refs() does.
QStringList With(QStringList list, const QStringList& more)
{
    list << more;
    list.sort();
    return list;
}

// Follows one voucher made from two purchases through save, refusal of a second use, renumbering
// and deletion. The amount of 270 is the 250 that other tests use for 000001 plus two lines of 10
// for 000007.
TEST_F(PzMakerRefsTest, APurchaseVoucherMarksItsDocumentsFollowsRenumberingAndIsClearedOnDelete)
{
    ASSERT_EQ(refs(), kFixtureRefs);
    ASSERT_EQ(disagreements(), QStringList());
    VoucherInvariants checker(ledger());
    auto doc = generated(0, QStringLiteral("000001000007"), {{"1243-1", "270", ""}, {"2121", "", "270"}});
    ASSERT_TRUE(doc);
    PromptScript script;
    ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
    const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
    EXPECT_EQ(doc->m_current.LY, QStringLiteral("1"));
    EXPECT_EQ(refs(), With(kFixtureRefs, {u"GdDir 0/000001: "_s + key, u"P3 0/000001/1: "_s + key,
                                          u"GdDir 0/000007: "_s + key, u"P3 0/000007/1: "_s + key,
                                          u"P3 0/000007/2: "_s + key}));
    EXPECT_EQ(disagreements(), QStringList());
    EXPECT_VOUCHER_INVARIANTS(checker);

    // A second voucher from one of the same documents is refused before anything is written.
    const QByteArray ledgerBefore = FileBytes(yearPath), invBefore = FileBytes(inventoryPath);
    // This document gets number 0012, so it can't collide with the stored voucher by number; the
    // shared source 000007 is the reason for the refusal. It also shows that a mark made for two
    // documents blocks each of them singly.
    auto again = generated(0, QStringLiteral("000007"), {{"1243-1", "20", ""}, {"2121", "", "20"}});
    PromptScript refused;
    EXPECT_FALSE(again->SaveData(false));
    EXPECT_EQ(refused.messages(), QStringList{u"单据：“000007”已生成凭证！,"_s});
    // The refusal comes before the document takes on its generated LY, so the value is still the
    // one of an ordinary voucher.
    EXPECT_EQ(again->m_current.LY, QStringLiteral("0"));
    EXPECT_EQ(FileBytes(yearPath), ledgerBefore);
    EXPECT_EQ(FileBytes(inventoryPath), invBefore);

    // Renumbering moves every reference; the cost voucher's rows stay.
    auto reopened = opened(key);
    ASSERT_TRUE(reopened);
    // Number and month change together, so both halves of the key have to move in the inventory
    // file: 01_0011 becomes 02_0077.
    note(*reopened, QStringLiteral("凭证号")) = QStringLiteral("0077");
    note(*reopened, QStringLiteral("制证月")) = QStringLiteral("02");
    PromptScript renumber;
    ASSERT_TRUE(reopened->SaveData(false)) << renumber.messages().join(u'|').toStdString();
    EXPECT_EQ(refs(), With(kFixtureRefs, {u"GdDir 0/000001: 02_0077"_s, u"P3 0/000001/1: 02_0077"_s,
                                          u"GdDir 0/000007: 02_0077"_s, u"P3 0/000007/1: 02_0077"_s,
                                          u"P3 0/000007/2: 02_0077"_s}));
    EXPECT_EQ(disagreements(), QStringList());

    // Deleting it clears them; the documents can be generated again.
    deleteVouchers({QStringLiteral("02_0077")});
    EXPECT_EQ(deleteMessages, QStringList());
    EXPECT_EQ(refs(), kFixtureRefs);
    EXPECT_EQ(disagreements(), QStringList());
    EXPECT_VOUCHER_INVARIANTS(checker);
}

// Runs the same cycle for other kinds: save, compare the marks, refuse the same source again,
// delete. Deleting brings refs() back to the fixture's list, so each case starts from the same
// state. The sales case uses document 1/000002, whose TT/Cer already names the cost voucher; its
// mark must land in STT/SCer beside it.
TEST_F(PzMakerRefsTest, EachKindMarksItsOwnRowsAndDeleteClearsOnlyThose)
{
    const struct {
        const char* name;
        int kind;
        const char* mark;
        Line debit, credit;
        QStringList marked;  // "%1" stands for the voucher
        // The LY expected in the saved header. It isn't simply the kind: kinds 7 and 8 both give
        // '7', kind 3 gives '4', and kind 5 gives '1' like a purchase.
        char ly;
    } cases[] = {
        {"sales revenue keeps the cost reference", 6, "000002", {"1131", "93.6", ""}, {"5101", "", "93.6"},
         {"GdDir.S 1/000002: %1"}, '6'},
        {"payment", 7, "000001", {"2121", "292.5", ""}, {"1001", "", "292.5"},
         {"MoneySheetDir 0/000001: %1", "MoneySheet 0/000001: %1"}, '7'},
        {"receipt", 8, "000002", {"1002", "93.6", ""}, {"1131", "", "93.6"},
         {"MoneySheetDir 1/000002: %1", "MoneySheet 1/000002: %1"}, '7'},
        {"transfer cost, third slot of a seven-character sheet", 3, "01", {"5401", "6", ""}, {"1243-2", "", "6"},
         {"GdDir 3/000004: %1", "P3 3/000004/1: %1", "slot 1/3: %1"}, '4'},
        {"loss and gain", 5, "000006", {"1243-2", "5", ""}, {"1243-2", "", "5"},
         {"GdDir 5/000006: %1", "P3 5/000006/1: %1"}, '1'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoucherInvariants checker(ledger());
        auto doc = generated(c.kind, QString::fromLatin1(c.mark), {c.debit, c.credit});
        ASSERT_TRUE(doc);
        PromptScript script;
        ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
        EXPECT_EQ(doc->m_current.LY, QString(QChar::fromLatin1(c.ly)));
        const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
        QStringList expected;
        for (const QString& m : c.marked)
            expected << m.arg(key);
        EXPECT_EQ(refs(), With(kFixtureRefs, expected));
        EXPECT_EQ(disagreements(), QStringList());
        if (c.kind == 3) {
            JetRecordset rs = inv.OpenRecordset(QStringLiteral("Select CsNa From SysCsTab Where Cs=6 And CsN=1"));
            // A slot is known by its position, so the empty second slot must remain as seven
            // blanks. The whole text is 7 + 7 + 7 = 21 characters, with the new key starting at
            // character 14.
            EXPECT_EQ(rs.getText(0), u"01_0005       "_s + key);
        }
        // The same source a second time is refused.
        auto again = generated(c.kind, QString::fromLatin1(c.mark), {c.debit, c.credit});
        PromptScript refused;
        EXPECT_FALSE(again->SaveData(false));
        // The count alone is checked here, since the case table holds no wording for the refusal
        // of each kind.
        EXPECT_EQ(refused.messages().size(), 1);
        deleteVouchers({key});
        EXPECT_EQ(deleteMessages, QStringList());
        EXPECT_EQ(refs(), kFixtureRefs);
        EXPECT_EQ(disagreements(), QStringList());
        EXPECT_VOUCHER_INVARIANTS(checker);
    }
}

// Each case arms one failure with inject, then run tries a save or a delete and returns whether it
// succeeded. The loop expects false, the right message and both files byte for byte as before, and
// then removes the failure so that the next case meets a clean pair.
TEST_F(PzMakerRefsTest, AFailureInEitherFileLeavesBothAsTheyWere)
{
    // A stored generated voucher to renumber, and a document still free to generate from.
    auto first = generated(0, QStringLiteral("000001"), {{"1243-1", "250", ""}, {"2121", "", "250"}});
    PromptScript setup;
    ASSERT_TRUE(first->SaveData(false));
    const QString key = first->m_current.TT + u'_' + first->m_current.CER;
    // Shared by the cases through capture by reference. Non-null means a foreign connection is
    // open, and the loop closes it after its checks.
    sqlite3* holder = nullptr;
    // Another program's connection to the inventory file, reading it until the case ends.
    const auto readInventory = [&] {
        sqlite3_open_v2(QFile::encodeName(inventoryPath).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr);
        // A plain BEGIN takes no lock; the SELECT takes a shared one, and the open transaction
        // keeps it. Others can still read and prepare changes, so the conflict appears when the
        // changes are to be committed.
        sqlite3_exec(holder, "BEGIN; SELECT count(*) FROM GdDir", nullptr, nullptr, nullptr);
    };
    // Each save takes the month's next number, as the window proposes it: a number past it is
    // asked about before anything is tried, which is not what these cases are about.
    const auto saveFrom7 = [&] {
        auto doc = generated(0, QStringLiteral("000007"), {{"1243-1", "20", ""}, {"2121", "", "20"}});
        // Refused saves use up numbers of generated() without storing them, so its counter runs
        // ahead of the ledger from case to case. The number is therefore taken afresh from the
        // ledger.
        note(*doc, QStringLiteral("凭证号")) = NextMaxVoucherNumber(QString(), QStringLiteral("01"), ledger());
        return doc->SaveData(false);
    };
    // The stored voucher renumbered to the first free number of its month, below its own: no gap.
    const QString renumbered = QStringLiteral("0006");
    const QString saveFailed = u"存盘失败，凭证和相关数据文件都没有改动：\n"_s;
    const QString deleteFailed = u"01月份 0005号凭证无法被删除！\n凭证和相关数据文件都没有改动："_s;
    // Another program holding the inventory file is the busy message, never the engine's text.
    const QString busy = u"数据文件“"_s + QFileInfo(inventoryPath).fileName() + u"”正忙，请稍后再试！"_s;
    // A save given up on at that message says the voucher was not saved.
    const QString unsaved = u"凭证没有存盘：数据文件“"_s + QFileInfo(inventoryPath).fileName() + u"”正忙。"_s;
    const struct {
        const char* name;
        std::function<void()> inject;
        std::function<bool()> run;
        QString message;  // what the window shows
    } cases[] = {
        {"inventory lines refuse the mark",
         [&] {
             // RAISE(ABORT) fails the statement as a constraint violation. The window is expected
             // to show its own wording for that, not the trigger's text.
             inv.ExecuteNative(u"CREATE TRIGGER t_fail BEFORE UPDATE ON P3 BEGIN SELECT RAISE(ABORT,'refused by test'); END"_s);
         },
         saveFrom7, saveFailed + u"数据不符合数据表的要求！"_s},
        {"ledger refuses the renumbered header after the references moved",
         [&] {
             // The WHEN clause limits the failure to a header inserted under 0006, so other header
             // inserts pass.
             ledger().ExecuteNative(
                 u"CREATE TRIGGER t_fail BEFORE INSERT ON CERDIR WHEN NEW.CER='"_s + renumbered
                 + u"' BEGIN SELECT RAISE(ABORT,'refused by test'); END"_s);
         },
         [&] {
             auto doc = opened(key);
             note(*doc, QStringLiteral("凭证号")) = renumbered;
             return doc->SaveData(false);
         },
         saveFailed + u"数据不符合数据表的要求！"_s},
        {"inventory file held by another program at the mark",
         [&] {
             sqlite3_open_v2(QFile::encodeName(inventoryPath).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr);
             // BEGIN IMMEDIATE takes the write lock at once, so the save is stopped at its first
             // write to the inventory file rather than at the commit.
             sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
         },
         saveFrom7, busy},
        // The year file is written first at the commit; the inventory file's lock fails it.
        {"inventory file read by another program at the commit of a save", readInventory, saveFrom7, busy},
        {"inventory file read by another program at the commit of a renumbering", readInventory,
         [&] {
             auto doc = opened(key);
             note(*doc, QStringLiteral("凭证号")) = renumbered;
             return doc->SaveData(false);
         },
         busy},
        {"inventory file read by another program at the commit of a delete", readInventory,
         [&] {
             deleteVouchers({QStringLiteral("01_0005")});
             return deleteMessages.isEmpty();
         },
         busy},
        // Last: the cleared cost slot stays for the rest of the test.
        {"cost slot missing on delete",
         [&] { inv.Execute(u"Update SysCsTab Set CsNa='' Where Cs=6"_s, dbFailOnError); },
         [&] {
             deleteVouchers({QStringLiteral("01_0005")});
             return deleteMessages.isEmpty();
         },
         deleteFailed + u"在存货数据文件中找不到成本凭证记录！"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the snapshots: triggers and the emptied slot change the files
        // themselves, and those changes must not count as damage done by run.
        c.inject();
        VoucherInvariants checker(ledger());
        const QByteArray ledgerBefore = FileBytes(yearPath), invBefore = FileBytes(inventoryPath);
        const QStringList refsBefore = refs();
        PromptScript script;
        script.answer(IDCANCEL);  // 取消 on a busy file's message
        EXPECT_FALSE(c.run());
        EXPECT_FALSE(script.messages().isEmpty() && deleteMessages.isEmpty());
        // A delete collects its messages in its own script inside deleteVouchers(), so a filled
        // deleteMessages marks the case as a delete; otherwise the messages are those of the save.
        const QStringList told = deleteMessages.isEmpty() ? script.messages() : deleteMessages;
        // The busy message names the inventory file, after whatever work met it.
        if (c.message == busy) {
            // A save says it did not happen; the directory's delete goes on to the next voucher.
            const QStringList after = deleteMessages.isEmpty() ? QStringList{unsaved} : QStringList();
            // A save gives two messages, the busy one and then the statement that nothing was
            // saved. A delete gives the busy one alone, so the expected size is 1 + 1 or 1 + 0.
            EXPECT_TRUE(told.size() == 1 + after.size() && IsBusyMessage(told[0], inventoryPath) && told.mid(1) == after)
                << told.join(u" / "_s).toStdString();
        } else
            EXPECT_EQ(told, QStringList{c.message});
        EXPECT_EQ(FileBytes(yearPath), ledgerBefore);
        EXPECT_EQ(FileBytes(inventoryPath), invBefore);
        EXPECT_EQ(refs(), refsBefore);
        EXPECT_VOUCHER_INVARIANTS(checker);
        // The foreign lock must go first, because dropping a trigger writes to the file and would
        // itself run into that lock.
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
            holder = nullptr;
        }
        // A case doesn't record which file got its trigger, so the drop is tried in both, and IF
        // EXISTS lets it pass where there is none.
        inv.ExecuteNative(u"DROP TRIGGER IF EXISTS t_fail"_s);
        ledger().ExecuteNative(u"DROP TRIGGER IF EXISTS t_fail"_s);
        // Without this, the next save would be taken for a delete and judged by old messages.
        deleteMessages.clear();
    }
}

// Another operator marks the document between this save's check and its mark.
class RacingGenerator : public CPzMakerService {
public:
    explicit RacingGenerator(const QString& path) : m_path(path) {}
    // Runs the real check while the document is still free, then marks it, and returns the earlier
    // result. The save goes on as if the source were free, so the later marking step has to notice
    // the change itself.
    bool CheckBeforeSave(int kind, const QString& mark, QString& ly, JetDb& db) override
    {
        const bool ok = CPzMakerService::CheckBeforeSave(kind, mark, ly, db);
        // A connection of its own makes the mark a separate change that is committed at once,
        // independent of the save in progress.
        JetDb other;
        other.Open(m_path);
        // Marks GdDir but leaves P3 alone. The test can then read P3 to see whether the refused
        // save left a mark of its own there.
        other.Execute(u"Update GdDir Set TT='01',Cer='0042' Where Yw='0' And GNo='000001'"_s, dbFailOnError);
        other.Close();
        return ok;
    }
    QString m_path;
};

// Doesn't call disagreements(), because the foreign mark names 01_0042, which isn't in this
// ledger.
TEST_F(PzMakerRefsTest, ASourceMarkedByAnotherSaveMeanwhileRefusesThisOne)
{
    RacingGenerator racing(inventoryPath);
    SetVoucherGenerator(&racing);
    VoucherInvariants checker(ledger());
    const auto ledgerBefore = DumpVoucherTables(ledger());
    auto doc = generated(0, QStringLiteral("000001"), {{"1243-1", "250", ""}, {"2121", "", "250"}});
    note(*doc, QStringLiteral("凭证号")) = NextMaxVoucherNumber(QString(), QStringLiteral("01"), ledger());
    PromptScript script;
    EXPECT_FALSE(doc->SaveData(false));
    // The failed-save heading tells this refusal from the one in the check, which shows the
    // sentence about the document by itself. Here the save had already begun.
    EXPECT_EQ(script.messages(), QStringList{u"存盘失败，凭证和相关数据文件都没有改动：\n单据：“000001”已生成凭证！,"_s});
    EXPECT_EQ(DumpVoucherTables(ledger()), ledgerBefore);
    // An unmarked row reads as "_", an empty month and an empty number around the separator. The
    // document has one line, so one such entry is expected.
    EXPECT_EQ(column(inv, u"Select TT+'_'+Cer From P3 Where Yw='0' And GNo='000001'"_s), QStringList{u"_"_s});
    EXPECT_VOUCHER_INVARIANTS(checker);
}

// Emptying a stored voucher and saving it amounts to deleting it. The renumbered case matters
// because the references still stand under the stored key while the document already carries 0077.
TEST_F(PzMakerRefsTest, AGeneratedVoucherSavedWithoutLinesFreesItsSourceDocuments)
{
    const struct {
        const char* name;
        const char* number;  // the number it is saved under, "" for its own
    } cases[] = {{"same number", ""}, {"renumbered as it is emptied", "0077"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoucherInvariants checker(ledger());
        auto doc = generated(0, QStringLiteral("000007"), {{"1243-1", "20", ""}, {"2121", "", "20"}});
        PromptScript script;
        ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
        const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
        // Makes sure the save did mark something; otherwise the later return to the fixture's list
        // would prove nothing.
        ASSERT_NE(refs(), kFixtureRefs);
        auto reopened = opened(key);
        ASSERT_TRUE(reopened);
        reopened->m_rows.clear();
        reopened->m_rowStates.clear();
        if (*c.number)
            note(*reopened, QStringLiteral("凭证号")) = QString::fromLatin1(c.number);
        // The save of an emptied stored voucher asks before it deletes it.
        script.answer(IDYES);
        ASSERT_TRUE(reopened->SaveData(false)) << script.messages().join(u'|').toStdString();
        // Counts generated vouchers under any number but the cost voucher's, so a header left
        // under either the old or the new number would be found.
        EXPECT_EQ(column(ledger(), u"Select Count(*) From CerDir Where LY<>'0' And CER<>'0005'"_s), QStringList{u"0"_s});
        EXPECT_EQ(refs(), kFixtureRefs);
        EXPECT_EQ(disagreements(), QStringList());
        EXPECT_VOUCHER_INVARIANTS(checker);
        // The documents can be generated again.
        auto again = generated(0, QStringLiteral("000007"), {{"1243-1", "20", ""}, {"2121", "", "20"}});
        ASSERT_TRUE(again->SaveData(false)) << script.messages().join(u'|').toStdString();
        deleteVouchers({again->m_current.TT + u'_' + again->m_current.CER});
        EXPECT_EQ(deleteMessages, QStringList());
        EXPECT_EQ(refs(), kFixtureRefs);
    }
}

// The blocked delete comes first and the successful one second, both on the same voucher. The
// second case therefore also shows that the failed attempt left the voucher fit to be deleted.
TEST_F(PzMakerRefsTest, ADirectoryDeleteClearsTheReferencesRefreshesTheListAndIsLoggedOnlyWhenDone)
{
    sqlite3* holder = nullptr;
    const struct {
        const char* name;
        bool readAtCommit;  // another program reads the inventory file while the delete commits
    } cases[] = {{"inventory file read at the commit", true}, {"done", false}};
    auto doc = generated(0, QStringLiteral("000001"), {{"1243-1", "250", ""}, {"2121", "", "250"}});
    PromptScript script;
    ASSERT_TRUE(doc->SaveData(false));
    const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
    const QStringList withVoucher = refs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readAtCommit) {
            sqlite3_open_v2(QFile::encodeName(inventoryPath).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(holder, "BEGIN; SELECT count(*) FROM GdDir", nullptr, nullptr, nullptr);
        }
        PromptScript prompts;
        // 取消 on a busy file's message.
        prompts.answer(IDYES).answer(IDCANCEL);
        QStringList params = directoryParams();
        CZwCerDirDlg dialog(params, ledger(), 0);
        dialog.Create();
        CZwCerDirList* list = dialog.GetList();
        // Reads the first column of the list as it is shown at the moment of the call, so the same
        // helper serves before and after the delete.
        const auto rows = [list] {
            QStringList texts;
            for (int r = 0; r < list->GetItemCount(); ++r)
                texts << list->GetItemText(r, 0);
            return texts;
        };
        ASSERT_TRUE(rows().contains(key));
        list->ClearSelection();
        list->SelectItemsByText({key});
        list->SendCommand(VkCmd::Delete);
        const QStringList shown = prompts.messages().mid(1);
        // The log keeps growing through the test. Finding exactly one entry in the second case
        // also confirms that the blocked attempt wrote none.
        const QStringList logged = logNotes(105).filter(u"删除凭证："_s);
        if (c.readAtCommit) {
            // Another program reading the file is the busy message, never the engine's text.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(IsBusyMessage(shown[0])) << shown[0].toStdString();
            EXPECT_EQ(refs(), withVoucher);
            EXPECT_TRUE(rows().contains(key));
            EXPECT_EQ(logged, QStringList());
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        } else {
            EXPECT_EQ(shown, QStringList());
            EXPECT_EQ(refs(), kFixtureRefs);
            EXPECT_FALSE(rows().contains(key));
            EXPECT_EQ(logged, QStringList{u"删除凭证："_s + key});
        }
        EXPECT_EQ(disagreements(), QStringList());
    }
}

// The first character of a voucher number is its class, so renaming class 0 to A changes the keys
// of its vouchers: 0005 becomes A005. The cost voucher belongs to the class too, and its slot has
// to follow.
TEST_F(PzMakerRefsTest, AClassRenameMovesTheReferencesOfGeneratedVouchersInTheSameCommit)
{
    // One class "0", so that the fixture's numbers belong to it.
    ledger().Execute(u"Delete From CerCls"_s, dbFailOnError);
    ledger().Execute(u"Insert Into CerCls(CNO,NA) Values('0','记账')"_s, dbFailOnError);
    auto doc = generated(0, QStringLiteral("000001"), {{"1243-1", "250", ""}, {"2121", "", "250"}});
    PromptScript script;
    ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
    const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
    // Opens the edit window on class 0, puts "A" into control 1011 and sends command 1010. The
    // script has to be set up before DoModal, which doesn't return until the window closes; its
    // result tells a completed rename from an abandoned one.
    const auto rename = [&] {
        VkModalScript modal;
        modal.then([](CVkDlg& d) {
            d.GetDlgItemAs<CVkEdit>(1011)->setText(u"A"_s);
            d.SendCommand(1010);
        });
        CZwCerCls cls;
        cls.CNO = u"0"_s;
        cls.NA = u"记账"_s;
        CZwCerClsEditDlg dialog(ledger(), cls, false);
        return dialog.DoModal();
    };

    // Refused at the commit: neither file changes, and the window says so.
    sqlite3* holder = nullptr;
    sqlite3_open_v2(QFile::encodeName(inventoryPath).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(holder, "BEGIN; SELECT count(*) FROM GdDir", nullptr, nullptr, nullptr);
    const QByteArray ledgerBefore = FileBytes(yearPath), invBefore = FileBytes(inventoryPath);
    const QStringList refsBefore = refs();
    {
        PromptScript refused;
        refused.answer(IDCANCEL);  // 取消 on the busy file's message
        EXPECT_EQ(rename(), IDCANCEL);
        ASSERT_EQ(refused.messages().size(), 1);
        EXPECT_TRUE(IsBusyMessage(refused.messages()[0])) << refused.messages()[0].toStdString();
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(FileBytes(yearPath), ledgerBefore);
    EXPECT_EQ(FileBytes(inventoryPath), invBefore);
    EXPECT_EQ(refs(), refsBefore);

    VoucherInvariants checker(ledger());
    EXPECT_EQ(rename(), IDOK);
    // Replaces the character at index 3, just after "01_": 01_0011 becomes 01_A011.
    const QString moved = key.left(3) + u'A' + key.mid(4);
    EXPECT_EQ(refs(), With({u"GdDir 1/000002: 01_A005"_s, u"P3 1/000002/1: 01_A005"_s, u"slot 1/1: 01_A005"_s},
                           {u"GdDir 0/000001: "_s + moved, u"P3 0/000001/1: "_s + moved}));
    EXPECT_EQ(disagreements(), QStringList());
    EXPECT_VOUCHER_INVARIANTS(checker);
    // The renumbered cost voucher can be deleted and its month generated again.
    deleteVouchers({u"01_A005"_s, moved});
    EXPECT_EQ(deleteMessages, QStringList());
    // Both the cost voucher and the generated one are gone here, so not even the fixture's
    // references remain.
    EXPECT_EQ(refs(), QStringList());
    EXPECT_EQ(disagreements(), QStringList());
}

// The files are opened through the crashing layer, so a child can be killed at each step.
class PzMakerCrashTest : public PzMakerRefsTest {
protected:
    // The suite hook runs before any SetUp, so the layer is in place when the fixture opens its
    // files, and it is removed after the last TearDown.
    static void SetUpTestSuite() { crashing_vfs::Install(); }
    static void TearDownTestSuite() { crashing_vfs::Uninstall(); }
};

// Repeats one save, killing it a step later each time, until a run gets through without being
// killed. After each run the references and the ledger header must tell the same story: neither is
// there, or both are.
TEST_F(PzMakerCrashTest, AKillAtAnyStepOfAGeneratedSaveLeavesBothFilesBeforeOrBothAfter)
{
    const QStringList before = refs();
    // Fixed before the loop. generated() raises lastNumber in the child, so the parent's counter
    // stays at 10 and every step saves under 0011.
    const QString cer = u"%1"_s.arg(lastNumber + 1, 4, 10, QLatin1Char('0'));
    const QString key = u"01_"_s + cer;
    const QStringList after =
        With(kFixtureRefs, {u"GdDir 0/000007: "_s + key, u"P3 0/000007/1: "_s + key, u"P3 0/000007/2: "_s + key});
    int killedBefore = 0, killedAfter = 0;
    bool finished = false;
    // The limit of 2000 keeps the loop from running on if no run ever completes; the check of
    // finished after it then reports that.
    for (int step = 1; step < 2000 && !finished; ++step) {
        const crashing_vfs::Outcome outcome = crashing_vfs::RunKilledAt(step, [&] {
            PromptScript quiet;
            return generated(0, QStringLiteral("000007"), {{"1243-1", "20", ""}, {"2121", "", "20"}})->SaveData(false);
        });
        ASSERT_NE(outcome, crashing_vfs::Outcome::Failed) << "step " << step;
        finished = outcome == crashing_vfs::Outcome::Finished;
        // Reading each file as the next run would rolls back what the kill left half done.
        const QStringList now = refs();
        EXPECT_EQ(disagreements(), QStringList()) << "step " << step;
        CZwCerDir header;
        const bool stored = CZwCerDir::Load(u"01"_s, cer, header, ledger());
        if (now == before) {
            EXPECT_FALSE(stored) << "step " << step;
            // A run that completed must have left its marks, so finding the old state after it is
            // an error.
            EXPECT_FALSE(finished);
            ++killedBefore;
        } else if (now == after) {
            EXPECT_TRUE(stored) << "step " << step;
            // The completed run also ends in the new state, but it wasn't killed and so doesn't
            // count.
            killedAfter += finished ? 0 : 1;
            PromptScript quiet;
            // Takes the stored voucher away again so that the next step starts from the same
            // state. The following check confirms that its references went with it.
            ASSERT_TRUE(CZwCerDir::Delete(u"01"_s, cer, ledger(), true));
            ASSERT_EQ(refs(), before);
        } else {
            ADD_FAILURE() << "step " << step << ": " << now.join(u'|').toStdString();
        }
    }
    EXPECT_TRUE(finished);
    // Both counters must have moved. Otherwise the kills all fell on one side of the point where
    // the save takes effect, and the test would say little about that point.
    EXPECT_GT(killedBefore, 0);
    EXPECT_GT(killedAfter, 0);
}

} // namespace
