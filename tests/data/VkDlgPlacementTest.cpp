/*
 * Checks how dialog placements are kept: in memory as ids with rectangles, and in SysCsTab as rows
 * under Cs 9001, with the id in CsN and four numbers in CsVal. Load replaces what memory holds,
 * Remember changes memory only, and Save writes moved and new places back. Restore puts a window
 * at its remembered corner. The last test keeps the file locked during a Save to show that the
 * failure loses no place.
 */
#include "data/VkDlgPlacement.h"

#include "data/SysCsTab.h"
#include "platform/db/JetError.h"
#include "support/JetFixture.h"
#include "support/OtherOperatorLock.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

using Rect = CVkDlgPlacement::Rect;

class VkDlgPlacementTest : public JetFileTest {
protected:
    // Writes the row without going through CVkDlgPlacement, so a test can set up stored rows or
    // those of another run.
    void stored(int id, const QString& value)
    {
        CSysCsTab row;
        row.Set(9001, id, QString(), value);
        CSysCsTab(&db).Insert(row, nullptr, dbFailOnError);
    }
    QString valueOf(int id) { return CSysCsTab(&db).GetValue(9001, id); }
};

TEST_F(VkDlgPlacementTest, LoadReadsRowsLikePercentD)
{
    // Reading stops at the first thing that is not a number and leaves the rest 0: "7 x 9 9" gives
    // 7 0 0 0, and three numbers leave the bottom 0.
    stored(814, u"10 20 300 400"_s);
    stored(819, u"-5 -6 100"_s);
    stored(821, u"7 x 9 9"_s);
    CVkDlgPlacement memory;
    // This place is not in the file, so it must be gone after Load.
    memory.Remember(999, Rect{1, 1, 2, 2});
    EXPECT_EQ(memory.Load(db), 3);
    Rect r;
    EXPECT_EQ(memory.Find(999, r), -1);
    EXPECT_EQ(memory.Find(814, r), 0);
    EXPECT_EQ(r, (Rect{10, 20, 300, 400}));
    memory.Find(819, r);
    EXPECT_EQ(r, (Rect{-5, -6, 100, 0}));
    memory.Find(821, r);
    EXPECT_EQ(r, (Rect{7, 0, 0, 0}));

    // A closed database gives 0 and leaves the three loaded places untouched.
    JetDb closed;
    EXPECT_EQ(memory.Load(closed), 0);
    EXPECT_EQ(memory.m_ids.size(), 3);
}

TEST_F(VkDlgPlacementTest, SaveUpdatesMovedCornersInsertsNewAndKeepsOthers)
{
    stored(814, u"10 20 300 400"_s);
    stored(819, u"50 60 200 200"_s);
    stored(860, u"1 2 3 4"_s);
    CVkDlgPlacement memory;
    memory.Load(db);
    memory.Remember(814, Rect{11, 20, 301, 400});  // moved
    memory.Remember(819, Rect{50, 60, 900, 900});  // resized only: not rewritten
    memory.Remember(875, Rect{5, 5, 105, 85});     // new
    stored(900, u"9 9 9 9"_s);                     // written by another run meanwhile
    memory.Save(db);
    EXPECT_EQ(valueOf(814), u"11 20 301 400"_s);
    EXPECT_EQ(valueOf(819), u"50 60 200 200"_s);
    EXPECT_EQ(valueOf(875), u"5 5 105 85"_s);
    EXPECT_EQ(valueOf(860), u"1 2 3 4"_s);
    EXPECT_EQ(valueOf(900), u"9 9 9 9"_s);
    // The five are 814, 819, 860, 875 and 900.
    EXPECT_EQ(text(u"Select Count(*) From SysCsTab Where Cs=9001"_s), u"5"_s);
    EXPECT_EQ(memory.m_ids, (QList<std::int32_t>{900}));  // the stored rows this run did not hold
}

TEST_F(VkDlgPlacementTest, RememberAndRestoreAWindowsCorner)
{
    CVkDlgPlacement memory;
    memory.Remember(814, static_cast<const QWidget*>(nullptr));
    EXPECT_TRUE(memory.m_ids.isEmpty());
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    window.show();
    memory.Remember(814, &window);
    Rect r;
    ASSERT_EQ(memory.Find(814, r), 0);
    // The right edge is the left one plus the full frame width, so it lies one past the last
    // pixel, unlike QRect::right().
    EXPECT_EQ(r.right - r.left, window.frameGeometry().width());
    memory.Remember(814, Rect{40, 50, 60, 70});
    EXPECT_EQ(memory.m_ids.size(), 1);

    EXPECT_FALSE(memory.Restore(815, &window));
    EXPECT_FALSE(memory.Restore(814, nullptr));
    EXPECT_TRUE(memory.Restore(814, &window));
    // Only the corner is applied: the remembered 20 by 20 rectangle does not resize the window.
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(40, 50));
    EXPECT_EQ(window.size(), QSize(300, 200));
}

// Another copy of the program writing the settings file while the places are saved: the save
// raises the busy error, and the places stay in memory, so that saving again once the other
// is done stores them all, whichever write the hold stopped.
TEST_F(VkDlgPlacementTest, ASaveStoppedByABusyFileKeepsThePlacesForTheNextSave)
{
    db.SetBusyTimeout(150);
    const struct {
        const char* name;
        const char* lock;  // the other's hold: his write stops ours, his exclusive hold our read
    } cases[] = {{"his write", "IMMEDIATE"}, {"his exclusive hold", "EXCLUSIVE"}};
    // Raised before each use, so the cases work with 801 and 901, then 802 and 902, and do not
    // share a row.
    int id = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stored(++id, u"10 20 300 400"_s);
        CVkDlgPlacement memory;
        memory.Load(db);
        memory.Remember(id, Rect{11, 20, 301, 400});  // moved
        memory.Remember(id + 100, Rect{5, 5, 105, 85});  // new
        {
            // The hold lasts to the end of this block, and the second Save has to come after it.
            OtherOperatorLock other(db.GetName(), c.lock);
            ASSERT_TRUE(other.held());
            try {
                memory.Save(db);
                ADD_FAILURE() << "the save went through a held file";
            } catch (const JetError& error) {
                EXPECT_EQ(error.kind(), JetErrorClass::Locked);
            }
        }
        Rect r;
        ASSERT_GE(memory.Find(id + 100, r), 0) << "the new place was lost";
        EXPECT_EQ(r, (Rect{5, 5, 105, 85}));
        memory.Save(db);
        EXPECT_EQ(valueOf(id), u"11 20 301 400"_s);
        EXPECT_EQ(valueOf(id + 100), u"5 5 105 85"_s);
    }
}

} // namespace
