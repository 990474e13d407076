/*
 * Runs a list's find dialog through a scripted modal session and checks both its outcome and the
 * search history it leaves in the per-user registry. Find opens the dialog over an owner window
 * and returns what it offered, showed and ended with; StoredHistory then reads back the key that
 * belongs to the owner's caption. The history grows from one run to the next within a test, so the
 * order of the runs matters.
 */
#include "data/RegKey.h"
#include "support/UserFolders.h"
#include "ui/VkListFindDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QSettings>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"Software\\ZiRurad\\VkListCtrl\\科目列表"_s;

// A key that cannot be opened gives an empty list, so a history that was never written looks the
// same as an empty one.
QStringList StoredHistory(const QString& key = kKey)
{
    CVkRegKey reg;
    QStringList values, names;
    if (reg.Open(RegRoot::CurrentUser, key) == RegSuccess)
        reg.EnumValues(values, names, QString());
    return values;
}

// Runs the find dialog of a list in the owner window, types the text and confirms.
struct FindRun {
    int result = 0;
    bool leftOpen = false;
    QString note;
    QStringList offered;
    QString target;
};

FindRun Find(QWidget* owner, int column, const QString& typed)
{
    FindRun run;
    VkModalScript script;
    script.then([&run, typed](CVkDlg& dlg) {
        run.note = dlg.GetDlgItemAs<QLabel>(1003)->text();
        auto* combo = dlg.GetDlgItemAs<QComboBox>(1000);
        // The entries are collected before the text is typed and confirmed, so they show the
        // history as it was before this run.
        for (int i = 0; i < combo->count(); ++i)
            run.offered << combo->itemText(i);
        combo->setEditText(typed);
        dlg.SendCommand(IDOK);
    });
    CVkListFindDlg dlg(column, owner);
    run.result = dlg.DoModal();
    run.leftOpen = script.shown().at(0).leftOpen;
    run.target = dlg.m_strTarget;
    return run;
}

} // namespace

TEST(VkListFindDlgTest, ShowsTheColumnAndKeepsNewTargetsInTheOwnersHistory)
{
    UserFolders folders;
    QWidget owner;
    owner.setWindowTitle(u"科目列表"_s);

    FindRun first = Find(&owner, 2, u"现金"_s);
    EXPECT_EQ(first.result, IDOK);
    // Columns count from 0, so column 2 is shown as 3.
    EXPECT_EQ(first.note, u"注：在第 3 栏中查找"_s);
    EXPECT_EQ(first.target, u"现金"_s);
    EXPECT_EQ(StoredHistory(), QStringList{u"现金"_s});

    FindRun second = Find(&owner, 0, u"Bank"_s);
    EXPECT_EQ(second.offered, QStringList{u"现金"_s});
    Find(&owner, 0, u"bank"_s);  // the same text in other letter case is not stored again
    EXPECT_EQ(StoredHistory(), (QStringList{u"现金"_s, u"Bank"_s}));

    // The value names are the numbers.
    QSettings settings(u"ZiRurad"_s, u"VkListCtrl"_s);
    settings.beginGroup(u"科目列表"_s);
    // The first search took number 1 and the repeated "bank" took none, so "Bank" stands under 2
    // in its first spelling.
    EXPECT_EQ(settings.value(u"2"_s).toString(), u"Bank"_s);

    // Another owner keeps its own history; an owner without caption uses the shared name.
    QWidget other;
    other.setWindowTitle(u"往来单位"_s);
    EXPECT_TRUE(Find(&other, 0, u"北京"_s).offered.isEmpty());
    QWidget untitled;
    Find(&untitled, 0, u"上海"_s);
    EXPECT_EQ(StoredHistory(u"Software\\ZiRurad\\VkListCtrl\\Zelquin列表框"_s), QStringList{u"上海"_s});
}

TEST(VkListFindDlgTest, AnEmptyTargetKeepsTheDialogOpen)
{
    UserFolders folders;
    QWidget owner;
    owner.setWindowTitle(u"科目列表"_s);
    FindRun run = Find(&owner, 0, QString());
    EXPECT_TRUE(run.leftOpen);
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_TRUE(StoredHistory().isEmpty());
}

TEST(VkListFindDlgTest, TheHistoryKeepsTheFirstFiftyTexts)
{
    UserFolders folders;
    QWidget owner;
    owner.setWindowTitle(u"科目列表"_s);
    {
        const auto settings = OpenRegistrySettings(kKey);
        // The names 1 to 50 follow the dialog's own numbering, so the history is already full when
        // it opens.
        for (int i = 1; i <= 50; ++i)
            settings->setValue(QString::number(i), u"目标%1"_s.arg(i));
    }
    FindRun run = Find(&owner, 0, u"第五十一"_s);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.target, u"第五十一"_s);  // searched
    EXPECT_EQ(run.offered.size(), 50);
    const QStringList stored = StoredHistory();
    EXPECT_EQ(stored.size(), 50);
    EXPECT_FALSE(stored.contains(u"第五十一"_s));  // but not kept
    EXPECT_EQ(stored.last(), u"目标50"_s);
}
