#include "AdminTestSupport.h"

#include "admin/VkzwFileDlg.h"
#include "support/OtherOperatorLock.h"
#include "support/WidgetEvents.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDate>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace {

// Keeps the text each cell of a list was last painted with, by its place on the screen: what
// the person sees in that place until it is painted again.
class PaintedCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shown(option);
        initStyleOption(&shown, index);
        cells[{option.rect.top(), index.column()}] = shown.text;
        QStyledItemDelegate::paint(painter, option, index);
    }
    mutable QMap<QPair<int, int>, QString> cells;
};

// Runs the event loop until `done` holds, for at most `ms` milliseconds; whether it held.
bool RunUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A click, or a double-click, of the left button at a place of the list, as the mouse gives it.
void ClickList(QTreeView* list, const QPoint& at, bool twice)
{
    QList<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (twice)
        types << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
    for (const QEvent::Type type : types) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
}

// Waits for the list's word that the folder shown has been read and sorted, then lets the
// paints that follow run, as between two of a person's looks at the screen.
bool WaitForTheListing(const CVkzwFileDlg& dlg)
{
    if (!RunUntil([&] { return !dlg.GetShownFolder().isEmpty() && dlg.GetListedFolder() == dlg.GetShownFolder(); }))
        return false;
    Settle();
    return true;
}

class VkzwFileDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        a2007 = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s,
                             {{u"101"_s, u"管理员"_s, {}}, {u"103"_s, u"李四"_s, {}}, {u"102"_s, u"张三"_s, u"zs1"_s}});
        b2009 = makeYearFile(u"B/2009.rwd"_s, 2009, u"乙公司"_s, {{u"101"_s, u"管理员"_s, {}}});
        notDatabase = setsRoot() + u"/A/2011.rwd"_s;
        QFile text(notDatabase);
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("no database");
    }
    static const QString& filter()
    {
        static const QString f = u"Zelquin财务数据文件(*.rwd)|*.rwd||"_s;
        return f;
    }
    static QStringList operators(CVkDlg& d)
    {
        QStringList out;
        auto* list = d.GetDlgItemAs<QComboBox>(1001);
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    // Runs the dialog, handing `steps` the dialog, its list and the list's files; what the
    // dialog returned.
    static int runOnTheList(CVkzwFileDlg& dialog,
                            const std::function<void(CVkzwFileDlg&, QTreeView*, QFileSystemModel*)>& steps)
    {
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dlg = static_cast<CVkzwFileDlg&>(d);
            auto* model = qobject_cast<QFileSystemModel*>(dlg.GetFileList()->model());
            ASSERT_NE(model, nullptr);
            steps(dlg, dlg.GetFileList(), model);
        });
        return dialog.DoModal();
    }

    QString a2007, b2009, notDatabase;
};

TEST_F(VkzwFileDlgTest, ChoosingAFileFillsTheOperators)
{
    CVkzwFileDlg dialog(QString(), true, u"rwd"_s, a2007, 0, filter());
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CVkzwFileDlg&>(d);
        EXPECT_EQ(d.windowTitle(), u"打开Zelquin财务数据文件"_s);
        EXPECT_EQ(d.GetDlgItemAs<QPushButton>(IDOK)->text(), u"确定"_s);
        EXPECT_EQ(d.GetDlgItemAs<QPushButton>(IDCANCEL)->text(), u"放弃"_s);
        EXPECT_TRUE(d.GetDlgItemAs<QLineEdit>(1152)->isReadOnly());
        const QDate today = QDate::currentDate();
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1136)->text(),
                  QStringLiteral("%1 年 %2 月 %3 日").arg(today.year()).arg(today.month()).arg(today.day()));

        // A mnemonic label shows no "&": it leads to its field.
        QStringList mnemonics;
        for (QLabel* label : d.findChildren<QLabel*>()) {
            if (!label->text().contains(u'&'))
                continue;
            mnemonics << label->text();
            EXPECT_TRUE(label->buddy() && label->buddy()->isEnabled()) << qPrintable(label->text());
        }
        EXPECT_EQ(mnemonics.size(), 3);
        for (QLabel* label : d.findChildren<QLabel*>()) {
            if (label->text() == u"文件名(&N):"_s) {
                EXPECT_EQ(label->buddy(), d.GetDlgItem(1152));
            }
        }

        // In number order, the first after the supervisor chosen.
        EXPECT_EQ(operators(d), (QStringList{u"101  管理员"_s, u"102  张三"_s, u"103  李四"_s}));
        EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1001)->currentText(), u"102  张三"_s);
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1134)->text(), u"甲公司"_s);
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1139)->text(), u"2007"_s);

        // The chosen file's folder is listed; "上一级" and a double-click move between folders.
        EXPECT_EQ(dlg.GetShownFolder(), setsRoot() + u"/A"_s);
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1137)->text(), setsRoot() + u"/A"_s);
        d.SendCommand(1088);
        EXPECT_EQ(dlg.GetShownFolder(), setsRoot());
        auto* model = qobject_cast<QFileSystemModel*>(dlg.GetFileList()->model());
        ASSERT_NE(model, nullptr);
        emit dlg.GetFileList()->doubleClicked(model->index(setsRoot() + u"/B"_s));
        EXPECT_EQ(dlg.GetShownFolder(), setsRoot() + u"/B"_s);
        // Moving about chooses nothing, and a folder without the chosen file shows no choice.
        EXPECT_EQ(dlg.GetYearFile().GetPathName(), a2007);
        EXPECT_TRUE(operators(d).isEmpty());
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());

        // A file of the right name that is no year file is told, naming it; it stays the
        // file chosen, with nothing to log into: 确定 greyed and refused.
        {
            PromptScript prompts;
            dlg.OnFileNameChange(notDatabase);
            ASSERT_EQ(prompts.messages().size(), 1);
            EXPECT_TRUE(prompts.messages()[0].startsWith(u"“"_s + QDir::toNativeSeparators(notDatabase) + u"”："_s))
                << prompts.messages()[0].toStdString();
            // A file that cannot be used: the one icon of its kind, as on the command line.
            EXPECT_EQ(MessageBoxIconKind(prompts.shown()[0].style), unsigned(MB_ICONERROR));
            EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1152)->text(), notDatabase);
            EXPECT_EQ(dlg.GetYearFile().GetPathName(), notDatabase);
            EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
            EXPECT_TRUE(operators(d).isEmpty());
            EXPECT_TRUE(d.GetDlgItemAs<QLabel>(1134)->text().isEmpty());
            d.SendCommand(IDOK);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(prompts.messages().size(), 1);
        }

        // Only the supervisor: nothing chosen, and OK says so.
        dlg.OnFileNameChange(b2009);
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1152)->text(), b2009);
        EXPECT_EQ(operators(d), QStringList{u"101  管理员"_s});
        EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1001)->currentIndex(), -1);
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1134)->text(), u"乙公司"_s);
        PromptScript prompts;
        d.SendCommand(IDOK);
        EXPECT_EQ(prompts.messages(), QStringList{u"没有选择操作员！"_s});
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(VkzwFileDlgTest, OkChecksPasswordAndVersionAndSetsTheNextDialog)
{
    const struct {
        const char* name;
        QString version;
        QString typed;
        bool tick;
        bool accepted;
        QStringList messages;
    } cases[] = {
        {"the next login by file", u"5"_s, u"zs1"_s, false, true, {}},
        {"the next login by account set", u"5"_s, u"zs1"_s, true, true, {}},
        {"wrong password", u"5"_s, u"zs9"_s, false, false, {u"操作员口令不正确！"_s}},
        {"a newer file", u"6"_s, u"zs1"_s, false, false,
         {u"这是高版本软件“Zelquin财务软件（测试版）”创建的数据文件,不能打开！"_s}},
    };
    for (const auto& c : cases) {
        {
            JetDb db;
            db.Open(a2007);
            stampVersion(db, u"0"_s, c.version, u"Zelquin财务软件（测试版）"_s);
        }
        CVkzwFileDlg dialog(u"102"_s, true, u"rwd"_s, a2007, 0, filter());
        PromptScript prompts;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QCheckBox>(1056)->setChecked(c.tick);
            d.GetDlgItemAs<QLineEdit>(1105)->setText(c.typed);
            d.SendCommand(IDOK);
        });
        EXPECT_EQ(dialog.DoModal() == IDOK, c.accepted) << c.name;
        EXPECT_EQ(prompts.messages(), c.messages) << c.name;
        EXPECT_FALSE(dialog.GetYearFile().m_database.IsOpen());
        if (c.accepted) {
            EXPECT_EQ(dialog.GetYearFile().GetPathName(), a2007);
            EXPECT_EQ(dialog.GetYearFile().GetOperatorNo(), u"102"_s);
            EXPECT_EQ(dialog.GetYearFile().m_nDialogMode, c.tick ? 0 : 1) << c.name;
        }
    }
}

// Opened on a file, the dialog waits in the password of the operator it proposes; Enter after
// the password goes to 确定 and a second Enter logs in. Tab goes the same way, and on from 确定
// to 放弃, the check box and the panel's buttons.
TEST_F(VkzwFileDlgTest, EnterAfterThePasswordReaches确定)
{
    CVkzwFileDlg dialog(u"102"_s, true, u"rwd"_s, a2007, 0, filter());
    PromptScript prompts;
    const auto [result, focus] = LogInByKeys(dialog, u"zs1"_s);
    EXPECT_EQ(result, IDOK) << focus.join(u' ').toStdString();
    EXPECT_EQ(focus, (QStringList{u"1105"_s, u"1"_s, u"closed"_s}));
    EXPECT_EQ(dialog.GetYearFile().GetOperatorNo(), u"102"_s);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();

    CVkzwFileDlg again(u"102"_s, true, u"rwd"_s, a2007, 0, filter());
    EXPECT_EQ(TabOrderFrom(again, 1105, 5), (QStringList{u"1"_s, u"2"_s, u"1056"_s, u"1141"_s, u"1075"_s}));
}

// An operator without a password logs in with one Enter in the empty field; Alt with a key
// (Alt+1, the window's command to log in again) types nothing into it.
TEST_F(VkzwFileDlgTest, EnterInAnEmptyPasswordLogsInAtOnceAndAltKeysTypeNothing)
{
    ExpectAnEmptyPasswordLogsInAtOnce(
        [&] { return std::make_unique<CVkzwFileDlg>(u"101"_s, true, u"rwd"_s, a2007, 0, filter()); }, 1105);
}

// Opened on a file another operator holds (his exclusive hold, or his long write once it has
// reached the file), the dialog cannot read the operators; 确定 then tells the busy file with
// 重试, never "没有选择操作员！", and 重试 once he has let go reads them and logs in.
TEST_F(VkzwFileDlgTest, ALoginBesideAnotherOperatorsHoldIsBusyAndRetryLogsIn)
{
    const BusyWaitTimings timings(300, 1000);
    auto other = std::make_unique<OtherOperatorLock>(a2007, "EXCLUSIVE");
    ASSERT_TRUE(other->held());
    CVkzwFileDlg dialog(u"103"_s, true, u"rwd"_s, a2007, 0, filter());
    PromptScript prompts;
    prompts.answer(IDRETRY).answer(IDRETRY, [&] { other.reset(); });
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        EXPECT_TRUE(operators(d).isEmpty());
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(prompts.messages().size(), 2);
    for (const QString& message : prompts.messages())
        EXPECT_TRUE(IsBusyMessage(message, u"2007.rwd"_s)) << message.toStdString();
    for (const PromptRecord& shown : prompts.shown())
        EXPECT_EQ(shown.style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
    EXPECT_EQ(dialog.GetYearFile().GetOperatorNo(), u"103"_s);
}

// After 上一级 over many account-set folders the list is read and sorted in the background:
// every row shows its own folder's name, type and date as the person sees them, and a
// double-click opens the folder the row shows. Tried several times, as the order the rows
// arrive in and the moment they are sorted vary.
TEST_F(VkzwFileDlgTest, AfterUpOneLevelEachRowShowsItsOwnFolderAndOpensIt)
{
    const QStringList companies = {u"甲公司"_s, u"乙公司"_s, u"丙公司"_s, u"丁公司"_s, u"戊公司"_s,
                                   u"己公司"_s, u"庚公司"_s, u"辛公司"_s, u"壬公司"_s, u"癸公司"_s};
    QStringList files;
    for (const QString& company : companies)
        files << makeYearFile(u"P/"_s + company + u"/2007.rwd"_s, 2007, company, {{u"101"_s, u"管理员"_s, {}}});
    for (int i = 0; i < companies.size(); ++i) {
        // Dates apart, so that a date shown on another folder's row is seen.
        std::error_code failed;
        std::filesystem::last_write_time(std::filesystem::path((setsRoot() + u"/P/"_s + companies[i]).toStdU16String()),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * (30 - i)),
                                         failed);
        ASSERT_FALSE(failed) << failed.message();
    }
    const QString parent = setsRoot() + u"/P"_s;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString start = files[(3 * attempt + 1) % files.size()];
        SCOPED_TRACE(start.toStdString());
        CVkzwFileDlg dialog(u"101"_s, true, u"rwd"_s, start, 0, filter());
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dlg = static_cast<CVkzwFileDlg&>(d);
            QTreeView* list = dlg.GetFileList();
            auto* model = qobject_cast<QFileSystemModel*>(list->model());
            ASSERT_NE(model, nullptr);
            auto* painted = new PaintedCells(list);
            list->setItemDelegate(painted);
            ASSERT_TRUE(WaitForTheListing(dlg));
            ASSERT_EQ(model->rowCount(list->rootIndex()), 1);
            d.SendCommand(1088);
            ASSERT_EQ(dlg.GetShownFolder(), parent);
            ASSERT_TRUE(WaitForTheListing(dlg));
            ASSERT_EQ(model->rowCount(list->rootIndex()), companies.size());
            // What each row shows, column by column, against its folder.
            QMap<QString, int> shownAt;  // folder name shown -> the row's top
            for (int row = 0; row < companies.size(); ++row) {
                const QModelIndex name = model->index(row, 0, list->rootIndex());
                const QFileInfo info(model->filePath(name));
                const int top = list->visualRect(name).top();
                SCOPED_TRACE(info.fileName().toStdString());
                EXPECT_EQ(painted->cells.value({top, 0}), info.fileName());
                EXPECT_EQ(painted->cells.value({top, 2}), model->type(name));
                EXPECT_EQ(painted->cells.value({top, 3}), QLocale().toString(info.lastModified(), QLocale::ShortFormat));
                shownAt[painted->cells.value({top, 0})] = top;
            }
            // A double-click on the row that shows 乙公司 opens 乙公司.
            ASSERT_TRUE(shownAt.contains(u"乙公司"_s));
            ClickList(list, QPoint(20, shownAt[u"乙公司"_s] + 2), true);
            EXPECT_EQ(dlg.GetShownFolder(), parent + u"/乙公司"_s);
            d.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

// 确定 opens the file marked in the folder shown. After 上一级, and in a folder entered by a
// double-click that does not hold the chosen file, nothing is chosen: 文件名, 单位名 and 年度
// are empty and 确定 greyed (Enter does nothing). Back in the chosen file's folder it is marked
// and chosen again; a file clicked elsewhere is the one 确定 opens.
// A folder of more years than the list shows at once: with the scroll bar in, the date column
// still shows its whole text inside the list (the name column gives up the room), never cut to
// "01···".
TEST_F(VkzwFileDlgTest, TheDateColumnIsWholeWhenTheScrollBarShows)
{
    const QString chosen = makeYearFile(u"C/2020.rwd"_s, 2020, u"丙公司"_s, {{u"101"_s, u"管理员"_s, {}}});
    for (int year = 1981; year < 2020; ++year) {
        QFile file(setsRoot() + u"/C/%1.rwd"_s.arg(year));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CVkzwFileDlg dialog(QString(), true, u"rwd"_s, chosen, 0, filter());
    runOnTheList(dialog, [&](CVkzwFileDlg& dlg, QTreeView* list, QFileSystemModel* model) {
        ASSERT_TRUE(WaitForTheListing(dlg));
        ASSERT_TRUE(RunUntil([&] { return model->rowCount(list->rootIndex()) == 40; }))
            << model->rowCount(list->rootIndex());
        ASSERT_TRUE(RunUntil([&] { return list->verticalScrollBar()->isVisible(); }));
        Settle();
        constexpr int kDate = 3;
        const QHeaderView* header = list->header();
        for (int row : {0, 39}) {
            const QString date = model->index(row, kDate, list->rootIndex()).data().toString();
            ASSERT_FALSE(date.isEmpty());
            EXPECT_GE(header->sectionSize(kDate), list->fontMetrics().horizontalAdvance(date)) << date.toStdString();
        }
        EXPECT_LE(header->sectionViewportPosition(kDate) + header->sectionSize(kDate), list->viewport()->width());
        dlg.SendCommand(IDCANCEL);
    });
}

TEST_F(VkzwFileDlgTest, OkOpensOnlyTheFileMarkedInTheFolderShown)
{
    CVkzwFileDlg dialog(u"101"_s, true, u"rwd"_s, a2007, 0, filter());
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CVkzwFileDlg&>(d);
        QTreeView* list = dlg.GetFileList();
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_NE(model, nullptr);
        const auto choice = [&] {
            return QStringList{d.GetDlgItemAs<QLineEdit>(1152)->text(), d.GetDlgItemAs<QLabel>(1134)->text(),
                               d.GetDlgItemAs<QLabel>(1139)->text()};
        };
        const auto doubleClick = [&](const QString& path) {
            const QModelIndex row = model->index(path);
            ASSERT_TRUE(row.isValid());
            list->scrollTo(row);
            ClickList(list, list->visualRect(row).center(), true);
            Settle();
        };
        ASSERT_TRUE(WaitForTheListing(dlg));
        EXPECT_EQ(choice(), (QStringList{a2007, u"甲公司"_s, u"2007"_s}));
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());

        d.SendCommand(1088);  // 上一级
        ASSERT_EQ(dlg.GetShownFolder(), setsRoot());
        ASSERT_TRUE(WaitForTheListing(dlg));
        EXPECT_EQ(choice(), (QStringList{QString(), QString(), QString()}));
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());

        doubleClick(setsRoot() + u"/B"_s);
        ASSERT_EQ(dlg.GetShownFolder(), setsRoot() + u"/B"_s);
        ASSERT_TRUE(WaitForTheListing(dlg));
        EXPECT_EQ(choice(), (QStringList{QString(), QString(), QString()}));
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        PressEnter(d.GetDlgItem(1105));
        d.SendCommand(IDOK);
        ASSERT_TRUE(d.isVisible());

        // Back where the chosen file lies: marked and chosen as before.
        d.SendCommand(1088);
        ASSERT_TRUE(WaitForTheListing(dlg));
        doubleClick(setsRoot() + u"/A"_s);
        ASSERT_TRUE(WaitForTheListing(dlg));
        EXPECT_EQ(choice(), (QStringList{a2007, u"甲公司"_s, u"2007"_s}));
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        QStringList marked;
        for (const QModelIndex& row : list->selectionModel()->selectedRows())
            marked << model->filePath(row);
        EXPECT_EQ(marked, QStringList{a2007});

        // A file clicked in another folder is the one 确定 opens.
        d.SendCommand(1088);
        ASSERT_TRUE(WaitForTheListing(dlg));
        doubleClick(setsRoot() + u"/B"_s);
        ASSERT_TRUE(WaitForTheListing(dlg));
        const QModelIndex b = model->index(b2009);
        ClickList(list, list->visualRect(b).center(), false);
        Settle();
        EXPECT_EQ(choice(), (QStringList{b2009, u"乙公司"_s, u"2009"_s}));
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(QFileInfo(dialog.GetYearFile().GetPathName()).absoluteFilePath(), b2009);
}

// The list is walked by the keyboard alone: Down onto a folder and Enter opens it, as a
// double-click does; Down onto a year file there chooses it.
TEST_F(VkzwFileDlgTest, EnterOnAFolderInTheListOpensIt)
{
    CVkzwFileDlg dialog(u"101"_s, true, u"rwd"_s, a2007, 0, filter());
    const int result = runOnTheList(dialog, [&](CVkzwFileDlg& dlg, QTreeView* list, QFileSystemModel* model) {
        const auto press = [&](Qt::Key key) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(list, &event);
            Settle();
        };
        ASSERT_TRUE(WaitForTheListing(dlg));
        dlg.SendCommand(1088);  // 上一级
        ASSERT_TRUE(WaitForTheListing(dlg));
        list->setFocus();
        for (int presses = 0; presses < 4 && model->filePath(list->currentIndex()) != setsRoot() + u"/B"_s; ++presses)
            press(Qt::Key_Down);
        ASSERT_EQ(model->filePath(list->currentIndex()), setsRoot() + u"/B"_s);
        PressEnter(list);
        EXPECT_EQ(dlg.GetShownFolder(), setsRoot() + u"/B"_s);
        ASSERT_TRUE(WaitForTheListing(dlg));
        EXPECT_EQ(dlg.focusWidget(), list);
        press(Qt::Key_Down);
        EXPECT_EQ(dlg.GetDlgItemAs<QLineEdit>(1152)->text(), b2009);
        EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(1134)->text(), u"乙公司"_s);
        dlg.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// A folder named like a year file is no year: a click on it leaves the highlight on the file
// 确定 opens, and that file stays in 文件名 and 年度; a double-click enters it.
TEST_F(VkzwFileDlgTest, AFolderNamedLikeAYearIsNeverTheHighlightedChoice)
{
    const QString folder = setsRoot() + u"/A/2005.rwd"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    CVkzwFileDlg dialog(u"102"_s, true, u"rwd"_s, a2007, 0, filter());
    const int result = runOnTheList(dialog, [&](CVkzwFileDlg& dlg, QTreeView* list, QFileSystemModel* model) {
        ASSERT_TRUE(WaitForTheListing(dlg));
        ASSERT_EQ(model->rowCount(list->rootIndex()), 3);
        const auto highlighted = [&] {
            QStringList out;
            for (const QModelIndex& row : list->selectionModel()->selectedRows())
                out << model->filePath(row);
            return out;
        };
        EXPECT_EQ(highlighted(), QStringList{a2007});
        const auto mouse = [&](const QModelIndex& index, bool twice) {
            list->scrollTo(index);
            ClickList(list, list->visualRect(index).center(), twice);
            Settle();
        };
        mouse(model->index(folder), false);
        EXPECT_EQ(highlighted(), QStringList{a2007});
        EXPECT_EQ(dlg.GetDlgItemAs<QLineEdit>(1152)->text(), a2007);
        EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(1139)->text(), u"2007"_s);
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
        // Down the list by key onto the folder: the same.
        list->setFocus();
        list->setCurrentIndex(model->index(folder));
        Settle();
        EXPECT_EQ(highlighted(), QStringList{a2007});
        // A double-click enters it.
        mouse(model->index(folder), true);
        EXPECT_EQ(dlg.GetShownFolder(), folder);
        EXPECT_TRUE(highlighted().isEmpty());
        // Inside it the chosen file is not shown, so nothing is there to open; back where the
        // file lies it is the choice again.
        EXPECT_EQ(dlg.GetDlgItemAs<QLineEdit>(1152)->text(), QString());
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
        dlg.SendCommand(1088);
        EXPECT_EQ(dlg.GetDlgItemAs<QLineEdit>(1152)->text(), a2007);
        dlg.GetDlgItemAs<QLineEdit>(1105)->setText(u"zs1"_s);
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetYearFile().GetPathName(), a2007);
}

// A file clicked while another operator holds it: the busy message with 重试 and 取消. 重试 once
// he has let go reads the clicked file; 取消 leaves it chosen but unread. Either way the
// highlight, the 文件名 field and the file 确定 opens are the clicked one, never the file
// chosen before, and 确定 is greyed while it is unread.
TEST_F(VkzwFileDlgTest, AHeldFileClickedStaysTheChosenOne)
{
    const BusyWaitTimings timings(300, 1000);
    const QString a2008 = makeYearFile(u"A/2008.rwd"_s, 2008, u"甲公司"_s,
                                       {{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, u"zs1"_s}});
    const QString busy = u"打开年度文件：数据文件“2008.rwd”正忙，请稍后再试！"_s;
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        auto other = std::make_unique<OtherOperatorLock>(a2008, "EXCLUSIVE");
        ASSERT_TRUE(other->held());
        CVkzwFileDlg dialog(u"102"_s, true, u"rwd"_s, a2007, 0, filter());
        PromptScript prompts;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dlg = static_cast<CVkzwFileDlg&>(d);
            auto* model = qobject_cast<QFileSystemModel*>(dlg.GetFileList()->model());
            ASSERT_NE(model, nullptr);
            // While the message shows: the row marked, nothing of 2007 left to log into.
            QStringList whileShown;
            const auto look = [&] {
                const QModelIndexList marked = dlg.GetFileList()->selectionModel()->selectedRows();
                whileShown << (marked.size() == 1 ? model->filePath(marked[0]) : u"?"_s)
                           << (d.GetDlgItem(IDOK)->isEnabled() ? u"确定"_s : u"greyed"_s)
                           << d.GetDlgItemAs<QLabel>(1139)->text();
            };
            if (answer == IDRETRY)
                prompts.answer(IDRETRY, [&] {
                    look();
                    other.reset();
                });
            else
                prompts.answer(IDCANCEL, look);
            // As a mouse press does: the row is made current before it is selected.
            dlg.GetFileList()->selectionModel()->setCurrentIndex(model->index(a2008), QItemSelectionModel::NoUpdate);
            EXPECT_EQ(whileShown, (QStringList{a2008, u"greyed"_s, QString()}));
            EXPECT_EQ(prompts.messages(), QStringList{busy});
            ASSERT_FALSE(prompts.shown().empty());
            EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
            EXPECT_EQ(model->filePath(dlg.GetFileList()->currentIndex()), a2008);
            EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1152)->text(), a2008);
            EXPECT_EQ(dlg.GetYearFile().GetPathName(), a2008);
            EXPECT_EQ(d.GetDlgItem(IDOK)->isEnabled(), answer == IDRETRY);
            if (answer == IDRETRY) {
                EXPECT_EQ(d.GetDlgItemAs<QLabel>(1139)->text(), u"2008"_s);
                d.GetDlgItemAs<QLineEdit>(1105)->setText(u"zs1"_s);
            } else {
                EXPECT_TRUE(operators(d).isEmpty());
                EXPECT_TRUE(d.GetDlgItemAs<QLabel>(1139)->text().isEmpty());
            }
            d.SendCommand(IDOK);
            if (d.isVisible())
                d.SendCommand(IDCANCEL);
        });
        const int result = dialog.DoModal();
        EXPECT_EQ(result, answer == IDRETRY ? IDOK : IDCANCEL);
        if (result == IDOK) {
            EXPECT_EQ(dialog.GetYearFile().GetPathName(), a2008);
        }
        EXPECT_EQ(prompts.messages(), QStringList{busy});
    }
}

// After 取消 at the busy message the file stays chosen, unread; once the other operator has let
// it go, a click on its row reads it, as the first click would have: the row is current
// already, so only the press itself can tell.
TEST_F(VkzwFileDlgTest, AClickOnTheChosenFileUnreadReadsItAgain)
{
    const BusyWaitTimings timings(300, 1000);
    const QString a2008 = makeYearFile(u"A/2008.rwd"_s, 2008, u"甲公司"_s, {{u"101"_s, u"管理员"_s, {}}});
    auto other = std::make_unique<OtherOperatorLock>(a2008, "EXCLUSIVE");
    ASSERT_TRUE(other->held());
    CVkzwFileDlg dialog(u"101"_s, true, u"rwd"_s, a2007, 0, filter());
    PromptScript prompts;
    prompts.answer(IDCANCEL);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CVkzwFileDlg&>(d);
        QTreeView* list = dlg.GetFileList();
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_NE(model, nullptr);
        list->selectionModel()->setCurrentIndex(model->index(a2008), QItemSelectionModel::NoUpdate);
        ASSERT_EQ(prompts.messages().size(), 1);
        ASSERT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        other.reset();
        list->scrollTo(model->index(a2008));
        const QPoint at = list->visualRect(model->index(a2008)).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &event);
        }
        QApplication::processEvents();
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1152)->text(), a2008);
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1139)->text(), u"2008"_s);
        EXPECT_EQ(operators(d), QStringList{u"101  管理员"_s});
        EXPECT_EQ(prompts.messages().size(), 1);
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetYearFile().GetPathName(), a2008);
}

// The dialog whose operator read meets another operator: he takes the file alone after the
// file has opened and just before its operators are read.
class OperatorReadBehindAHold : public CVkzwFileDlg {
public:
    using CVkzwFileDlg::CVkzwFileDlg;
    std::function<void()> beforeRead;

protected:
    QStringList ReadOperators(JetDb& db) override
    {
        if (beforeRead)
            std::exchange(beforeRead, {})();
        return CVkzwFileDlg::ReadOperators(db);
    }
};

// The operator read itself behind another operator's hold: the busy message with 重试, never a
// list left empty as if the file had no operators. 重试 once he is done fills it; after 取消,
// 确定 asks again with 重试 rather than saying no operator was chosen.
TEST_F(VkzwFileDlgTest, TheOperatorReadBehindAnotherOperatorsHoldIsBusyWithRetry)
{
    const BusyWaitTimings timings(300, 5000);
    const auto busy = [](const QString& message) { return IsBusyMessage(message, u"2007.rwd"_s); };
    const QStringList all{u"101  管理员"_s, u"102  张三"_s, u"103  李四"_s};
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        std::unique_ptr<OtherOperatorLock> other;
        OperatorReadBehindAHold dialog(u"103"_s, true, u"rwd"_s, a2007, 0, filter());
        dialog.beforeRead = [&] {
            other = std::make_unique<OtherOperatorLock>(a2007, "EXCLUSIVE");
            EXPECT_TRUE(other->held());
        };
        PromptScript prompts;
        prompts.answer(answer, [&] { other.reset(); });
        if (answer == IDCANCEL)
            prompts.answer(IDRETRY);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            EXPECT_EQ(operators(d), answer == IDRETRY ? all : QStringList{});
            d.SendCommand(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_FALSE(dialog.beforeRead) << "the hold was never taken";
        EXPECT_EQ(prompts.messages().size(), answer == IDRETRY ? 1 : 2);
        const QStringList messages = prompts.messages();
        EXPECT_TRUE(std::all_of(messages.begin(), messages.end(), busy)) << messages.join(u" / "_s).toStdString();
        for (const PromptRecord& shown : prompts.shown())
            EXPECT_EQ(shown.style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(operators(dialog), all);
        EXPECT_EQ(dialog.GetYearFile().GetOperatorNo(), u"103"_s);
    }
}

} // namespace
