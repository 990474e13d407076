#include "ReportFixture.h"
#include "ReportTreeSupport.h"

#include "data/SysCsTab.h"
#include "report/BbExchangeDlg.h"
#include "report/BbInfo7.h"
#include "report/BbTree.h"
#include "support/KeyPress.h"
#include "support/OtherOperatorLock.h"
#include "ui/VkDlg.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class BbExchangeTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        ASSERT_TRUE(app.OpenSettingsDatabase());
        // The temporary databases go where the test can see them.
        oldTemp = qgetenv("TMPDIR");
        temp = folders.path(u"tmp"_s);
        QDir().mkpath(temp);
        qputenv("TMPDIR", temp.toLocal8Bit());

        receiver.Create(folders.path(u"2007b.rwd"_s));
        app.CreateSystemTables(receiver);
        app.InsertSystemDefaults(receiver, 2007);

        SaveReport(db(), 5, u"资产负债表"_s, {u"资产"_s, u"负债"_s, u"年初'数"_s, u"100"_s});
        SaveSubTable(db(), 5, u"1"_s, u"一月"_s, {u"11"_s, u"12"_s, u"13"_s, u"14"_s});
        SaveReport(receiver, 5, u"收方报表"_s, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s});
        SaveSubTable(receiver, 5, u"7"_s, u"老名"_s, {u"x"_s, QString(), QString(), QString()});
        file = folders.path(u"分公司报表数据.bbdata"_s);
    }
    void TearDown() override
    {
        receiver.Close();
        qputenv("TMPDIR", oldTemp);
        ReportTest::TearDown();
    }

    static void SaveReport(JetDb& target, int number, const QString& name, const QStringList& texts)
    {
        CVkbbData model = Model(2, 2, texts, 0);
        model.sNa = model.sTabNa = name;
        ASSERT_TRUE(model.SaveToDb(number, QString(), false, target));
    }
    static void SaveSubTable(JetDb& target, int number, const QString& sub, const QString& name,
                             const QStringList& texts)
    {
        CVkbbData model = Model(2, 2, texts, 0);
        model.sTabNa = name;
        ASSERT_TRUE(model.SaveSubTableToDb(number, sub, true, target));
    }
    // Every row of the list: 上报表号|原表号|原表名|icon.
    static QStringList ListRows(CBbExchangeDlg& dlg)
    {
        QStringList out;
        CBbExchangeList* list = dlg.GetList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            out << QStringList{list->GetItemText(row, 0), list->GetItemText(row, 1), list->GetItemText(row, 2),
                               QString::number(list->RowIcon(row))}
                       .join(u'|');
        return out;
    }
    static QStringList TreeItems(QTreeWidget* tree)
    {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QString(depth * 2, u' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        walk(tree->topLevelItem(0), 0);
        return out;
    }
    static QStringList MenuTexts(QMenu* menu)
    {
        QStringList out;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                out << action->text();
        return out;
    }
    QStringList Catalogue(JetDb& target)
    {
        return Rows(target, u"Select nNo,rtrim(sSubNo),rtrim(sNa),rtrim(srptNo) From bbInfo7 Order By nNo,sSubNo"_s);
    }
    QStringList SubTexts(JetDb& target, int number, const QString& sub)
    {
        return Rows(target, u"Select nx,ny,rtrim(sValue) From bbInfo6 Where nNo=%1 And sSubNo='%2' Order By ny,nx"_s
                                .arg(number)
                                .arg(sub));
    }
    QStringList Tables(JetDb& target)
    {
        QStringList out;
        for (const char* table : {"bbInfo", "bbInfo3", "bbInfo5", "bbInfo6", "bbInfo7", "VKVAR"})
            out << Rows(target, u"Select * From %1"_s.arg(QString::fromLatin1(table)));
        return out;
    }
    QString Setting(int csn)
    {
        CSysCsTab row;
        if (CSysCsTab(app.GetSettingsDatabasePtr()).Read(9010, csn, row) != 1)
            return u"none"_s;
        return row.CsNa.trimmed() + u'=' + row.CsVal.trimmed();
    }
    static QStringList Layer0(const CVkbbData& data)
    {
        QStringList texts;
        data.GetLayerArray(texts, 0);
        return texts;
    }
    QStringList TempEntries() { return QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

    // One table of the sender to export: its report and sub-table numbers, and the 上报表号
    // typed for it (null to keep the catalogue's).
    struct Sent {
        int number;
        QString sub;
        QString reportingNumber;
    };
    // Exports the tables in this order as unit 分公司 into `file`.
    void Export(std::initializer_list<Sent> tables)
    {
        CBbExchangeDlg dlg(0, db());
        dlg.Create();
        for (const Sent& t : tables) {
            ASSERT_TRUE(dlg.GetList()->AddReport(t.number, t.sub));
            if (!t.reportingNumber.isNull()) {
                ASSERT_TRUE(dlg.GetList()->SetReportingNumber(dlg.GetList()->GetItemCount() - 1, t.reportingNumber));
            }
        }
        dlg.SetPath(file);
        dlg.SetUnitName(u"分公司"_s);
        PromptScript script;
        ASSERT_TRUE(dlg.Export());
        ASSERT_EQ(script.messages(), QStringList{u"已成功地将报表卸出到文件：\n\t%1！"_s.arg(file)});
    }
    // Exports report 5 and sub-table 5\1 (its 上报表号 edited).
    void ExportBoth() { Export({{5, QString(), QString()}, {5, u"1"_s, u" 5\\3\\2\\1\t"_s}}); }

    JetDb receiver;
    QString file;
    QString temp;
    QByteArray oldTemp;
};

// The sender's tables travel under the keys the receiver confirms: a report under a new
// number, a sub-table 3\2\1 of report 5 with its missing levels as "此表" and itself named
// after the unit, and onto an existing sub-table, which keeps its name.
TEST_F(BbExchangeTest, ExportThenLoadStoresTablesUnderTheConfirmedKeys)
{
    ExportBoth();
    // The edited reporting number went back into the sender's catalogue; nothing else changed.
    EXPECT_EQ(Catalogue(db()), (QStringList{u"5||资产负债表|"_s, u"5|1|一月|5\\3\\2\\1"_s}));
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(u',').toStdString();

    CBbExchangeDlg dlg(1, receiver);
    dlg.Create();
    {
        PromptScript script;
        ASSERT_TRUE(dlg.OpenFile(file));
        EXPECT_EQ(script.messages(),
                  QStringList{u"已成功打开报表数据文件：\n\t%1，\n请选择要载入的报表！"_s.arg(file)});
    }
    EXPECT_EQ(dlg.GetUnitName(), u"分公司"_s);
    // The sub-table's row carries its own name; an empty 上报表号 cannot be loaded.
    EXPECT_EQ(ListRows(dlg), (QStringList{u"|5|资产负债表|700"_s, u"5\\3\\2\\1|5\\1|一月|625"_s}));

    {
        PromptScript script;
        EXPECT_FALSE(dlg.GetList()->SetReportingNumber(0, u"12\\01"_s));
        EXPECT_EQ(script.messages(), QStringList{u"上报表号中有非法字符！"_s});
    }
    ASSERT_TRUE(dlg.GetList()->SetReportingNumber(0, u"8"_s));
    EXPECT_EQ(ListRows(dlg).first(), u"8|5|资产负债表|625"_s);
    // The tree shows what the load will write: report 5 above its new levels, then the targets.
    EXPECT_EQ(TreeItems(dlg.GetTree()),
              (QStringList{u"我的报表"_s, u"  (5)收方报表"_s, u"    (3)此表"_s, u"      (2)此表"_s, u"        (1)分公司"_s,
                           u"  (8)资产负债表"_s}));

    dlg.SetPath(file);
    {
        PromptScript script;
        ASSERT_TRUE(dlg.Load());
        EXPECT_EQ(script.messages(), QStringList{u"数据载入完毕！"_s});
    }
    EXPECT_EQ(Catalogue(receiver), (QStringList{u"5||收方报表|"_s, u"5|3|此表|"_s, u"5|3\\2|此表|"_s,
                                                u"5|3\\2\\1|分公司|"_s, u"5|7|老名|"_s, u"8||资产负债表|"_s}));
    EXPECT_EQ(SubTexts(receiver, 5, u"3\\2\\1"_s), (QStringList{u"1|1|11"_s, u"2|1|12"_s, u"1|2|13"_s, u"2|2|14"_s}));
    EXPECT_TRUE(SubTexts(receiver, 5, u"3\\2"_s).isEmpty());
    CVkbbData loaded;
    ASSERT_TRUE(loaded.LoadFromDb(8, QString(), false, receiver));
    EXPECT_EQ(Layer0(loaded), (QStringList{u"资产"_s, u"负债"_s, u"年初'数"_s, u"100"_s}));
    // The receiver's own report 5 is untouched.
    ASSERT_TRUE(loaded.LoadFromDb(5, QString(), false, receiver));
    EXPECT_EQ(loaded.sNa, u"收方报表"_s);
    EXPECT_EQ(Layer0(loaded), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s}));

    // Onto an existing sub-table: its texts are replaced, its name stays.
    ASSERT_TRUE(dlg.GetList()->SetReportingNumber(1, u"5\\7"_s));
    PromptScript again;
    ASSERT_TRUE(dlg.Load());
    EXPECT_EQ(Rows(receiver, u"Select rtrim(sNa) From bbInfo7 Where nNo=5 And sSubNo='7'"_s), QStringList{u"老名"_s});
    EXPECT_EQ(SubTexts(receiver, 5, u"7"_s), (QStringList{u"1|1|11"_s, u"2|1|12"_s, u"1|2|13"_s, u"2|2|14"_s}));

    // Closing the dialog removes the temporary database.
    dlg.SendCommand(IDCANCEL);
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(u',').toStdString();
}

// A file holding report 8 and its sub-table 8\5 (the sub-table first) loads both in one press
// into a year file without report 8: the sub-table finds the report loaded with it. A row that
// still cannot be loaded is named with why, so the load does not read as complete.
TEST_F(BbExchangeTest, OneLoadTakesAReportAndItsSubTable)
{
    SaveReport(db(), 8, u"利润表"_s, {u"收入"_s, u"成本"_s, u"利润"_s, u"8"_s});
    SaveSubTable(db(), 8, u"5"_s, u"五月"_s, {u"51"_s, u"52"_s, u"53"_s, u"54"_s});
    Export({{8, u"5"_s, u"8\\5"_s}, {8, QString(), u"8"_s}, {5, QString(), QString()}});
    CBbExchangeDlg dlg(1, receiver);
    dlg.Create();
    dlg.SetPath(file);
    {
        PromptScript script;
        ASSERT_TRUE(dlg.OpenFile(file));
    }
    // The sub-table's row can be loaded: its report comes in the same load.
    EXPECT_EQ(ListRows(dlg), (QStringList{u"8\\5|8\\5|五月|625"_s, u"8|8|利润表|625"_s, u"|5|资产负债表|700"_s}));
    EXPECT_EQ(TreeItems(dlg.GetTree()), (QStringList{u"我的报表"_s, u"  (8)利润表"_s, u"    (5)分公司"_s}));
    {
        PromptScript script;
        ASSERT_TRUE(dlg.Load()) << script.messages().join(u'|').toStdString();
        EXPECT_EQ(script.messages(), QStringList{u"数据载入完毕！\n以下报表未载入：\n5 资产负债表：未填上报表号"_s});
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONWARNING));
    }
    EXPECT_EQ(Catalogue(receiver),
              (QStringList{u"5||收方报表|"_s, u"5|7|老名|"_s, u"8||利润表|"_s, u"8|5|分公司|"_s}));
    EXPECT_EQ(SubTexts(receiver, 8, u"5"_s), (QStringList{u"1|1|51"_s, u"2|1|52"_s, u"1|2|53"_s, u"2|2|54"_s}));
    CVkbbData loaded;
    ASSERT_TRUE(loaded.LoadFromDb(8, QString(), false, receiver));
    EXPECT_EQ(Layer0(loaded), (QStringList{u"收入"_s, u"成本"_s, u"利润"_s, u"8"_s}));

    // Without its report's row the sub-table is left out again, and says why.
    dlg.GetList()->SelectOnly(1);
    dlg.GetList()->OnDelete();
    ASSERT_TRUE(dlg.GetList()->SetReportingNumber(0, u"9\\5"_s));
    EXPECT_EQ(ListRows(dlg), (QStringList{u"9\\5|8\\5|五月|700"_s, u"|5|资产负债表|700"_s}));
    PromptScript script;
    EXPECT_FALSE(dlg.Load());
    EXPECT_EQ(script.messages(), QStringList{u"没有可载入的报表！\n8\\5 五月：本年度没有报表9，也未一同载入\n"
                                             u"5 资产负债表：未填上报表号"_s});
}

// A new sub-table is named after the reporting unit; with the unit left empty it comes in
// under the name it had at the sender, not nameless (the tree drew such a one by its number alone).
TEST_F(BbExchangeTest, ANewSubTableIsNamedAfterTheUnitElseItsOwnName)
{
    ExportBoth();
    const struct {
        const char16_t* unit;
        const char16_t* target;
        const char16_t* name;
    } cases[] = {
        {u"分公司", u"4", u"分公司"},
        {u"", u"6", u"一月"},
    };
    for (const auto& c : cases) {
        const QString unit = QString::fromUtf16(c.unit);
        const QString target = QString::fromUtf16(c.target);
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        CBbExchangeDlg dlg(1, receiver);
        dlg.Create();
        dlg.SetPath(file);
        {
            PromptScript script;
            ASSERT_TRUE(dlg.OpenFile(file));
        }
        dlg.SetUnitName(unit);
        // Only the sub-table's row is loaded.
        dlg.GetList()->SelectOnly(0);
        dlg.GetList()->OnDelete();
        ASSERT_TRUE(dlg.GetList()->SetReportingNumber(0, u"5\\"_s + target));
        EXPECT_EQ(TreeItems(dlg.GetTree()), (QStringList{u"我的报表"_s, u"  (5)收方报表"_s,
                                                         u"    (%1)%2"_s.arg(target, name)}));
        PromptScript script;
        ASSERT_TRUE(dlg.Load());
        EXPECT_EQ(script.messages(), QStringList{u"数据载入完毕！"_s});
        EXPECT_EQ(Rows(receiver, u"Select rtrim(sNa) From bbInfo7 Where nNo=5 And sSubNo='%1'"_s.arg(target)),
                  QStringList{name});
        EXPECT_EQ(SubTexts(receiver, 5, target), (QStringList{u"1|1|11"_s, u"2|1|12"_s, u"1|2|13"_s, u"2|2|14"_s}));
    }
}

TEST_F(BbExchangeTest, CheckRowNeedsMatchingKindsAndTheTargetsReport)
{
    CBbExchangeDlg dlg(1, receiver);
    dlg.Create();
    const struct {
        const char16_t* source;
        const char16_t* target;
        bool loadable;
    } cases[] = {
        {u"5", u"", false},          {u"5", u"9", true},           {u"5", u"5", true},
        {u"5\\1", u"8", false},      {u"5", u"5\\1", false},       {u"5\\1", u"9\\1", false},
        {u"5\\1", u"5\\9\\4", true}, {u"5\\1", u"5\\01", false},   {u"5", u"12\\", false},
        {u"5", u"2147483647", true}, {u"5", u"2147483648", false}, {u"5", u"99999999999", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg.GetList()->CheckRow(QString::fromUtf16(c.source), QString::fromUtf16(c.target)), c.loadable)
            << QString::fromUtf16(c.source).toStdString() << " -> " << QString::fromUtf16(c.target).toStdString();
}

TEST_F(BbExchangeTest, RefusalsChangeNothing)
{
    {
        CBbExchangeDlg dlg(0, db());
        dlg.Create();
        PromptScript script;
        EXPECT_FALSE(dlg.Export());
        dlg.SetPath(file);
        EXPECT_FALSE(dlg.Export());
        // A table not in the catalogue, and one already listed, are not added.
        EXPECT_FALSE(dlg.GetList()->AddReport(9, QString()));
        EXPECT_FALSE(dlg.GetList()->AddReport(5, u"4"_s));
        EXPECT_EQ(script.messages(), (QStringList{u"未指定备份件！"_s, u"未选择源报表！"_s}));
        EXPECT_FALSE(QFile::exists(file));
    }
    ExportBoth();

    CBbExchangeDlg dlg(1, receiver);
    dlg.Create();
    {
        PromptScript script;
        EXPECT_FALSE(dlg.Load());
        dlg.SetPath(file);
        EXPECT_FALSE(dlg.Load());
        EXPECT_EQ(script.messages(), (QStringList{u"未指定备份件！"_s, u"未未打开指定备份件！"_s}));
    }
    {
        PromptScript script;
        ASSERT_TRUE(dlg.OpenFile(file));
        // Nothing loadable: the report row has no 上报表号, and the sub-table is sent onto a report;
        // each is named with why.
        ASSERT_TRUE(dlg.GetList()->SetReportingNumber(1, u"6"_s));
        EXPECT_FALSE(dlg.Load());
        EXPECT_EQ(script.messages().last(), u"没有可载入的报表！\n5 资产负债表：未填上报表号\n"
                                            u"5\\1 一月：报表与子表不能互相载入"_s);
    }
    const QStringList before = Tables(receiver);
    const QStringList rows = ListRows(dlg);

    // A damaged file is refused; the file opened before and its list stay.
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    const QString damaged = folders.path(u"damaged.bbdata"_s);
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() * 2 / 3));
    cut.close();
    {
        PromptScript script;
        EXPECT_FALSE(dlg.OpenFile(damaged));
        EXPECT_EQ(script.messages(), QStringList{u"打开文档失败。\n文件："_s + damaged + u"\n原因：备份件不完整或已损坏"_s});
    }
    EXPECT_TRUE(dlg.IsFileOpen());
    EXPECT_EQ(ListRows(dlg), rows);
    EXPECT_EQ(Tables(receiver), before);
    EXPECT_EQ(TempEntries().size(), 1);

    // The file still loads after the refusal.
    ASSERT_TRUE(dlg.GetList()->SetReportingNumber(0, u"8"_s));
    PromptScript script;
    EXPECT_TRUE(dlg.Load());
    EXPECT_EQ(Rows(receiver, u"Select rtrim(sNa) From bbInfo7 Where nNo=8"_s), QStringList{u"资产负债表"_s});
}

// A load whose second table cannot be stored (a sub-table number beyond its column) loads
// nothing: the report written before it is rolled back with it.
TEST_F(BbExchangeTest, ALoadIsOneTransaction)
{
    ExportBoth();
    const QStringList before = Tables(receiver);
    CBbExchangeDlg dlg(1, receiver);
    dlg.Create();
    dlg.SetPath(file);
    PromptScript script;
    ASSERT_TRUE(dlg.OpenFile(file));
    ASSERT_TRUE(dlg.GetList()->SetReportingNumber(0, u"8"_s));
    ASSERT_TRUE(dlg.GetList()->SetReportingNumber(1, u"5\\1\\2\\3\\4\\5\\6\\7\\8\\9"_s));
    EXPECT_FALSE(dlg.Load());
    EXPECT_NE(script.messages().last(), u"数据载入完毕！"_s);
    EXPECT_EQ(Tables(receiver), before);
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

// 编辑上报表号 opens the editor in the 上报表号 cell; Enter stores a valid key and refuses
// another, keeping what the row held.
TEST_F(BbExchangeTest, ReportingNumberIsEditedInPlace)
{
    CBbExchangeDlg dlg(0, db());
    dlg.Create();
    CBbExchangeList* list = dlg.GetList();
    ASSERT_TRUE(list->AddReport(5, u"1"_s));
    const auto edit = [&](const QString& text) {
        list->SendCommand(VkCmd::Modify);
        auto* editor = list->GetDetailsView()->viewport()->findChild<QLineEdit*>(u"ReportingNumberEdit"_s);
        if (!editor)
            return false;
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QApplication::processEvents();
        return true;
    };
    // The editors still open over the list.
    const auto openEditors = [&] {
        QList<QLineEdit*> open;
        for (QLineEdit* editor : list->GetDetailsView()->viewport()->findChildren<QLineEdit*>())
            if (!editor->isHidden())
                open << editor;
        return open;
    };
    PromptScript script;
    ASSERT_TRUE(edit(u" 7\\2 "_s));
    EXPECT_EQ(list->GetItemText(0, 0), u"7\\2"_s);
    // Enter ended the edit: no editor is left on the row, and none hands an old text back
    // when it loses the focus.
    EXPECT_TRUE(openEditors().isEmpty());
    for (QLineEdit* left : openEditors())
        emit left->editingFinished();
    QApplication::processEvents();
    EXPECT_EQ(list->GetItemText(0, 0), u"7\\2"_s);
    ASSERT_TRUE(edit(u"7\\"_s));
    EXPECT_EQ(list->GetItemText(0, 0), u"7\\2"_s);
    EXPECT_EQ(script.messages(), QStringList{u"上报表号中有非法字符！"_s});
    // The other columns are not edited.
    EXPECT_EQ(list->GetItemText(0, 1), u"5\\1"_s);
}

// The catalogue tree's 导出报表 and 载入报表 open dialog 794 in their modes, with the menus
// and list commands of each; the settings remember the paths and the unit.
TEST_F(BbExchangeTest, TreeCommandsMenusAndSettings)
{
    app.GetYearFile().m_strRights = u"0303 0304"_s;
    app.GetYearFile().m_strUnitName = u"××单位"_s;
    CVkbbTree tree;
    ASSERT_TRUE(tree.Create(nullptr));
    tree.Fill();

    QStringList exportMenu, listMenu, exportTree;
    VkModalScript modal;
    modal.then([&](CVkDlg& shown) {
        auto& dlg = dynamic_cast<CBbExchangeDlg&>(shown);
        EXPECT_EQ(dlg.windowTitle(), u"导出报表"_s);
        // The unit of the year file, there being no stored one.
        EXPECT_EQ(dlg.GetUnitName(), u"××单位"_s);
        exportTree = TreeItems(dlg.GetTree());
        dlg.GetTree()->m_arPath = QStringList{u"5"_s, u"1"_s};
        dlg.GetTree()->SelectPath();
        dlg.GetTree()->UpdateMenuState();
        exportMenu = MenuTexts(dlg.GetTree()->GetContextMenu());
        // 此表导出 adds the selected sub-table; the tree's 修改 does the same, once.
        dlg.GetTree()->SendCommand(VkCmd::Open);
        dlg.GetTree()->SendCommand(VkCmd::Modify);
        EXPECT_EQ(ListRows(dlg), QStringList{u"|5\\1|资产负债表|625"_s});
        listMenu = MenuTexts(dlg.GetList()->GetContextMenu());
        // The file button proposes the default file in the home folder.
        PromptScript script;
        script.answerFile(file);
        dlg.SendCommand(1096);
        EXPECT_EQ(script.shown().at(0).text, QDir::home().filePath(u"××单位报表数据.bbdata"_s));
        EXPECT_EQ(dlg.GetPath(), file);
        dlg.SetUnitName(u"分公司"_s);
        dlg.SendCommand(IDOK);
        // OK exported and left the dialog open.
        EXPECT_EQ(script.messages(), QStringList{u"已成功地将报表卸出到文件：\n\t%1！"_s.arg(file)});
        EXPECT_EQ(dlg.GetResult(), 0);
        dlg.SendCommand(IDCANCEL);
    });
    tree.SendCommand(BbCmd::ExportReports);
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].templateId, 794u);
    EXPECT_EQ(exportTree, (QStringList{u"我的报表"_s, u"  (5)资产负债表"_s, u"    (1)一月"_s}));
    EXPECT_EQ(exportMenu, (QStringList{u"此表导出(&o)\tCtrl+O"_s, u"刷新"_s, u"帮助(&H)\tF1"_s, u"计算器(&B)\tF12"_s}));
    EXPECT_FALSE(listMenu.join(u',').contains(u"剪切"_s));
    EXPECT_TRUE(listMenu.contains(u"编辑上报表号(&M)\tCtrl+M"_s));
    EXPECT_FALSE(listMenu.join(u',').contains(u"新增"_s));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(Setting(0), u"报表数据文件="_s + file);
    EXPECT_EQ(Setting(2), u"上报表单位名称=分公司"_s);

    QStringList loadMenu, afterDelete;
    VkModalScript loadModal;
    loadModal.then([&](CVkDlg& shown) {
        auto& dlg = dynamic_cast<CBbExchangeDlg&>(shown);
        EXPECT_EQ(dlg.windowTitle(), u"载入报表"_s);
        PromptScript script;
        script.answerFile(file);
        dlg.SendCommand(1096);
        EXPECT_EQ(dlg.GetUnitName(), u"分公司"_s);
        dlg.GetTree()->UpdateMenuState();
        loadMenu = MenuTexts(dlg.GetTree()->GetContextMenu());
        ASSERT_TRUE(dlg.GetList()->SetReportingNumber(0, u"5\\4"_s));
        EXPECT_EQ(TreeItems(dlg.GetTree()), (QStringList{u"我的报表"_s, u"  (5)资产负债表"_s, u"    (4)分公司"_s}));
        // A changed 上报表号 selects its tree item; selecting a tree item selects its row.
        EXPECT_EQ(dlg.GetTree()->SelectedKey(), u"5\\4"_s);
        EXPECT_TRUE(dlg.GetList()->GetSelectedItems().isEmpty());
        dlg.GetTree()->SelectKey(u"5"_s);
        dlg.GetTree()->SelectKey(u"5\\4"_s);
        EXPECT_EQ(dlg.GetList()->GetSelectedItems(), QList<int>{0});
        // Deleting the row refills the tree without it.
        dlg.GetList()->SendCommand(VkCmd::Delete);
        EXPECT_EQ(dlg.GetList()->GetItemCount(), 0);
        afterDelete = TreeItems(dlg.GetTree());
        dlg.SendCommand(IDCANCEL);
    });
    tree.SendCommand(BbCmd::ImportReports);
    ASSERT_EQ(loadModal.shown().size(), 1u);
    EXPECT_EQ(loadMenu, (QStringList{u"刷新"_s, u"帮助(&H)\tF1"_s, u"计算器(&B)\tF12"_s}));
    EXPECT_EQ(afterDelete, QStringList{u"我的报表"_s});
    EXPECT_EQ(Setting(1), u"报表数据文件="_s + file);
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(u',').toStdString();

    // In 载入报表 a path typed and Enter reads the file as the browse button does.
    {
        CBbExchangeDlg typed(1, db());
        typed.Create();
        typed.show();
        EXPECT_EQ(typed.GetDlgItemAs<QPushButton>(1096)->text(), u"&B.浏览…"_s);
        auto* path = typed.GetDlgItemAs<QLineEdit>(1045);
        path->setText(file);
        path->setFocus();
        PromptScript script;
        PressUserKey(path, Qt::Key_Return);
        EXPECT_EQ(script.messages(), QStringList{u"已成功打开报表数据文件：\n\t%1，\n请选择要载入的报表！"_s.arg(file)});
        EXPECT_EQ(typed.GetList()->GetItemCount(), 1);
        typed.SendCommand(IDCANCEL);
    }

    // The next export proposes the stored unit; operator 101 may only refresh.
    CBbExchangeDlg dlg(0, db());
    dlg.Create();
    EXPECT_EQ(dlg.GetUnitName(), u"分公司"_s);
    app.GetYearFile().m_strOperatorNo = u"101"_s;
    dlg.GetTree()->m_arPath = QStringList{u"5"_s};
    dlg.GetTree()->SelectPath();
    dlg.GetTree()->SendCommand(VkCmd::Open);
    EXPECT_EQ(dlg.GetList()->GetItemCount(), 0);
}

// Another operator holds the year file alone while the exchange dialogs work: export, load,
// the tree's 刷新 and a unit typed say "数据文件正忙，请稍后再试！" with 重试 and 取消, never the
// engine's text, and 重试 once he has let go does the work.
TEST_F(BbExchangeTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    const BusyWaitTimings timings(150, 600000, &db());
    receiver.SetBusyTimeout(150);
    Export({{5, QString(), QString()}});
    const QString sent = folders.path(u"忙时报表数据.bbdata"_s);
    std::unique_ptr<OtherOperatorLock> held;
    const auto hold = [&](const JetDb& file) {
        held = std::make_unique<OtherOperatorLock>(file.GetName(), "EXCLUSIVE");
        ASSERT_TRUE(held->held());
    };
    const auto opened = [&] {
        auto dlg = std::make_unique<CBbExchangeDlg>(1, receiver);
        dlg->Create();
        dlg->SetPath(file);
        PromptScript quiet;
        EXPECT_TRUE(dlg->OpenFile(file));
        return dlg;
    };
    const auto triggered = [](QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                action->trigger();
    };
    QStringList tree;
    bool treeUsable = false;
    const struct {
        const char* name;
        std::function<void()> run;
        std::function<bool()> done;
    } cases[] = {
        {"导出报表: 确定",
         [&] {
             CBbExchangeDlg dlg(0, db());
             dlg.Create();
             ASSERT_TRUE(dlg.GetList()->AddReport(5, QString()));
             dlg.SetPath(sent);
             hold(db());
             dlg.SendCommand(IDOK);
         },
         [&] { return QFile::exists(sent); }},
        {"载入报表: 确定",
         [&] {
             std::unique_ptr<CBbExchangeDlg> dlg = opened();
             ASSERT_TRUE(dlg->GetList()->SetReportingNumber(0, u"8"_s));
             hold(receiver);
             dlg->SendCommand(IDOK);
         },
         [&] { return Catalogue(receiver).contains(u"8||资产负债表|"_s); }},
        {"载入报表: 刷新",
         [&] {
             std::unique_ptr<CBbExchangeDlg> dlg = opened();
             ASSERT_TRUE(dlg->GetList()->SetReportingNumber(0, u"8"_s));
             dlg->GetTree()->clear();
             dlg->GetTree()->UpdateMenuState();
             hold(receiver);
             triggered(dlg->GetTree()->GetContextMenu(), u"刷新"_s);
             tree = TreeItems(dlg->GetTree());
             treeUsable = dlg->GetTree()->isEnabled();
         },
         [&] { return tree.contains(u"  (8)资产负债表"_s) && treeUsable; }},
        {"载入报表: 上报单位",
         [&] {
             std::unique_ptr<CBbExchangeDlg> dlg = opened();
             ASSERT_TRUE(dlg->GetList()->SetReportingNumber(0, u"8"_s));
             dlg->GetTree()->clear();
             hold(receiver);
             dlg->SetUnitName(u"总公司"_s);
             tree = TreeItems(dlg->GetTree());
             treeUsable = dlg->GetTree()->isEnabled();
         },
         [&] { return tree.contains(u"  (8)资产负债表"_s) && treeUsable; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScript prompts;
        prompts.answer(IDRETRY, [&] { held.reset(); });
        c.run();
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(held == nullptr) << "重试 was never asked";
        held.reset();
        ExpectTheBusyMessageWithRetry(prompts);
        EXPECT_TRUE(c.done()) << "重试 did not do the work: " << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    }
}

}  // namespace
