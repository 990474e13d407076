// Typing, deleting and the caret in a shown report pane, driven by key and input-method events.
#include "reportedit/ViewSheet.h"

#include "support/KeyPress.h"
#include "ui/VkQueryCancel.h"

#include <QImage>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

TEST(VkbbViewEdit, TypingIsOneUndoStepUntilAKeyClosesIt)
{
    Sheet s;
    s.Type(u"abc"_s);
    EXPECT_EQ(s.Cell(0, 0), u"abc"_s);
    EXPECT_EQ(s.Kinds(), QList<int>({1}));
    EXPECT_EQ(s.Caret(), 3);

    // Left closes the group: the next letter starts a second entry.
    s.Key(Qt::Key_Left);
    EXPECT_EQ(s.Caret(), 2);
    s.Type(u"x"_s);
    EXPECT_EQ(s.Cell(0, 0), u"abxc"_s);
    EXPECT_EQ(s.Kinds(), QList<int>({0, 1}));

    s.view->OnEditUndo();
    EXPECT_EQ(s.Cell(0, 0), u"abc"_s);
    EXPECT_EQ(s.Caret(), 2);
    s.view->OnEditUndo();
    EXPECT_EQ(s.Cell(0, 0), QString());
    EXPECT_EQ(s.Caret(), 0);
    s.view->OnEditRedo();
    EXPECT_EQ(s.Cell(0, 0), u"abc"_s);

    // Control characters are no text; typing into another layer keeps the parent text.
    s.Key(Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x07)));
    EXPECT_EQ(s.Cell(0, 0), u"abc"_s);
    s.doc.nLayer = 3;
    s.view->SetCurrentCell(1, 0);
    s.Type(u"q"_s);
    EXPECT_EQ(s.Cell(1, 0), kSep + kSep + kSep + u"q"_s);
}

// A fetch or audit formula that does not read is told once its cell is left (not while it is
// typed), with where the reading stopped; leaving the layer names every such formula in it.
// A text typed in the value layer is no formula.
TEST(VkbbViewEdit, AFormulaThatDoesNotReadIsToldWhenItsCellOrLayerIsLeft)
{
    Sheet s;
    s.doc.nLayer = 1;
    PromptScript prompts;
    s.Type(u"6602管理费用"_s);
    EXPECT_TRUE(prompts.messages().isEmpty());
    s.Key(Qt::Key_Down);
    ASSERT_EQ(s.doc.bbData.ptCur, CVkbbPair(0, 1));
    EXPECT_EQ(prompts.messages(), QStringList{u"A1 的取数公式有误：\n\n6602管理费用\n第 1 个字符处：数字出错！"_s});
    // A formula that reads says nothing; neither does moving within the cell.
    s.Type(u"abs(-1)+2"_s);
    s.Key(Qt::Key_Left);
    s.Key(Qt::Key_Down);
    EXPECT_EQ(prompts.messages().size(), 1);
    // Typed, the caret moved back and forth, then left: told once.
    s.Type(u"sum(A1:A2"_s);
    s.Key(Qt::Key_Left);
    s.Key(Qt::Key_Right);
    s.Key(Qt::Key_Up);
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(prompts.messages()[1], u"A3 的取数公式有误：\n\nsum(A1:A2\n第 10 个字符处：函数无右括号！"_s);
    EXPECT_EQ(prompts.shown().at(1).style & MB_ICONMASK, unsigned(MB_ICONWARNING));

    // Leaving the layer names every formula of it that does not read.
    CVkbbData::SetCellLayer(s.doc.bbData.arCell[2], u"1+1)"_s, 1);
    s.view->OnLayer(2);
    ASSERT_EQ(prompts.messages().size(), 3);
    EXPECT_EQ(prompts.messages()[2], u"取数公式中有 3 个公式有误：\n\n"_s
                                     u"A1：6602管理费用\n    第 1 个字符处：数字出错！\n"_s
                                     u"C1：1+1)\n    第 5 个字符处：括号出错！\n"_s
                                     u"A3：sum(A1:A2\n    第 10 个字符处：函数无右括号！"_s);
    s.view->OnLayer(3);
    s.Type(u"6602管理费用"_s);
    s.Key(Qt::Key_Right);
    s.view->SetCurrentCell(2, 2);
    EXPECT_EQ(prompts.messages().size(), 3);
}

// A typed formula is tried as the calculation would try it when its cell is left, in a
// sub-table and in the report itself (as its sub-tables compute it): a function name read in
// part, or a token left over inside an argument, is told with where it stopped.
TEST(VkbbViewEdit, InASubTableATypedFormulaIsTriedWhenItsCellIsLeft)
{
    const struct {
        int subTable;
        QString formula;
        QStringList told;
    } cases[] = {
        {1, u"fjd(1002,1)"_s, {u"A1 的取数公式有误：\n\nfjd(1002,1)\n第 1 个字符处：函数名出错！"_s}},
        {0, u"fjd(1002,1)"_s, {u"A1 的取数公式有误：\n\nfjd(1002,1)\n第 1 个字符处：函数名出错！"_s}},
        {0, u"abs(1 3)"_s, {u"A1 的取数公式有误：\n\nabs(1 3)\n第 7 个字符处：符号出错！"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subTable);
        Sheet s;
        s.doc.bSubTable = c.subTable;
        s.doc.nLayer = 1;
        PromptScript prompts;
        s.Type(c.formula);
        EXPECT_TRUE(prompts.messages().isEmpty());
        s.Key(Qt::Key_Down);
        ASSERT_EQ(s.doc.bbData.ptCur, CVkbbPair(0, 1));
        EXPECT_EQ(prompts.messages(), c.told);
    }
}

// Keys typed on at once after Enter leaves a fetch formula wait for the formula's try, then
// land where they would have had the try taken no time, in order: the try shows no box and
// never takes the keyboard (a box that did swallowed them), and one whose queries run past its
// limit is given up without a word. Typed on: a figure, Enter, another; Esc, Tab, a figure.
TEST_F(ReportEditTest, KeysTypedOnWhileALeftFormulaIsTriedLandInOrder)
{
    // A cross join of the year's lines runs far past the try's limit.
    addJanuaryLines(700);
    const QString runaway = u"sql(\"Select Count(*) From P0 a, P0 b, P0 c\",0)"_s;
    // A box that shows all the same is counted, and Esc at it ends the query.
    struct BoxWatch : QObject {
        int shown = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Show || watched->objectName() != u"VkQueryCancel"_s)
                return false;
            ++shown;
            QPointer<QWidget> box = qobject_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(qApp, [box] {
                if (!box || !box->windowHandle())
                    return;
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(box->windowHandle(), &esc);
            }, Qt::QueuedConnection);
            return false;
        }
    } boxes;
    qApp->installEventFilter(&boxes);

    const struct {
        const char* name;
        QString typedOn;
        QStringList column;  // B1 to B5, fetch formulas
        QString c3;
        CVkbbPair current;
    } cases[] = {
        {"a figure, Enter, another", u"789{Enter}12"_s, {QString(), runaway, u"789"_s, u"12"_s, QString()}, QString(),
         CVkbbPair(1, 3)},
        {"Esc, Tab, a figure", u"{Esc}{Tab}4"_s, {QString(), runaway, QString(), QString(), QString()}, u"4"_s,
         CVkbbPair(2, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s(4, 5);
        CBbDataType().GetTemplateVariables(s.doc.bbData.varTab);
        QApplication::setActiveWindow(s.view.get());
        s.view->setFocus();
        Settle();
        ASSERT_TRUE(s.view->hasFocus());
        s.doc.nLayer = 1;
        s.view->SetCurrentCell(1, 1);
        PromptScript prompts;
        s.Type(runaway);
        QueueTypedKeys(s.view->windowHandle(), u"{Enter}"_s + c.typedOn);
        ASSERT_EQ(s.doc.bbData.ptCur, CVkbbPair(1, 1)) << "the keys came before the loop took them";
        const int boxesBefore = boxes.shown;
        QElapsedTimer clock;
        clock.start();
        Settle();
        // The keys were queued while the try ran long enough for a box to have come.
        EXPECT_GE(clock.elapsed(), CVkQueryCancel::kShowAfterMs);
        EXPECT_EQ(boxes.shown, boxesBefore) << "a box came over the typing";
        QStringList column;
        for (int row = 0; row < 5; ++row)
            column << CVkbbData::GetPlainLayer(s.Cell(1, row), 1);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(CVkbbData::GetPlainLayer(s.Cell(2, 2), 1), c.c3);
        EXPECT_EQ(s.doc.bbData.ptCur, c.current);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    }
    qApp->removeEventFilter(&boxes);
}

// In the sub-table's text a cell that shows the parent's text takes nothing: typing there
// changes nothing and makes no undo step, so the redo stays.
TEST(VkbbViewEdit, TypingThatChangesNothingMakesNoUndoStep)
{
    Sheet s;
    s.Type(u"银行存款"_s);
    s.view->SetCurrentCell(1, 0);
    s.Type(u"x"_s);
    s.view->OnEditUndo();
    ASSERT_EQ(s.doc.redoLog.size(), 1);
    const qsizetype undoSteps = s.doc.undoLog.size();
    s.doc.nLayer = 3;
    s.view->SetCurrentCell(0, 0);
    const QString before = s.doc.bbData.arCell[0];
    s.Type(u"123"_s);
    EXPECT_EQ(s.doc.bbData.arCell[0], before);
    EXPECT_EQ(s.doc.undoLog.size(), undoSteps);
    EXPECT_EQ(s.doc.redoLog.size(), 1);
    // Where it does change the cell, typing is a step as before.
    s.view->SetCurrentCell(2, 0);
    s.Type(u"5"_s);
    EXPECT_EQ(s.Cell(2, 0), kSep + kSep + kSep + u"5"_s);
    EXPECT_EQ(s.doc.undoLog.size(), undoSteps + 1);
}

TEST(VkbbViewEdit, AnInputMethodCommitIsOneInsertion)
{
    Sheet s;
    s.Compose(u"zichan"_s, QString());
    EXPECT_EQ(s.view->GetPreeditText(), u"zichan"_s);
    EXPECT_TRUE(s.Cell(0, 0).isEmpty());
    EXPECT_TRUE(s.doc.undoLog.isEmpty());

    s.Compose(QString(), u"资产"_s);
    EXPECT_TRUE(s.view->GetPreeditText().isEmpty());
    EXPECT_EQ(s.Cell(0, 0), u"资产"_s);
    EXPECT_EQ(s.Caret(), 4);
    EXPECT_EQ(s.Kinds(), QList<int>({1}));

    // The input method is told where the caret is, in widget coordinates.
    const QRect caret = s.view->GetCaretRect();
    ASSERT_FALSE(caret.isEmpty());
    const QRect asked = static_cast<QWidget*>(s.view.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(asked, caret.translated(s.view->viewport()->pos() - s.view->GetScrollPosition()));
    EXPECT_EQ(static_cast<QWidget*>(s.view.get())->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);

    s.view->OnEditUndo();
    EXPECT_TRUE(s.Cell(0, 0).isEmpty());
}

TEST(VkbbViewEdit, CharactersAreTypedSteppedAndDeletedWhole)
{
    // "a", a four-byte character of the basic plane, "b", a surrogate pair (four bytes), "c".
    const QString text = u"a\u3400b"_s + QString::fromUcs4(U"\U00020000") + u"c"_s;
    Sheet s(3, 3, {text});
    s.doc.bbData.nEditCaret = 0;
    s.view->SetCurrentCell(0, 0, CVkbbView::kRepaintFocus);
    QList<int> stops;
    for (int i = 0; i < 6; ++i) {
        stops.append(s.Caret());
        s.Key(Qt::Key_Right);
    }
    EXPECT_EQ(stops, QList<int>({0, 1, 5, 6, 10, 11}));
    // Right at the end of the text goes on to the next column.
    EXPECT_EQ(s.doc.bbData.ptCur, CVkbbPair(1, 0));

    s.view->SetCurrentCell(0, 0);
    s.Key(Qt::Key_End);
    s.Key(Qt::Key_Left);
    s.Key(Qt::Key_Backspace);
    EXPECT_EQ(s.Cell(0, 0), u"a\u3400bc"_s);
    EXPECT_EQ(s.Caret(), 6);
    s.Key(Qt::Key_Left);
    s.Key(Qt::Key_Left);
    s.Key(Qt::Key_Delete);
    EXPECT_EQ(s.Cell(0, 0), u"abc"_s);
    EXPECT_EQ(s.Kinds(), QList<int>({0, 0}));
    s.view->OnEditUndo();
    EXPECT_EQ(s.Cell(0, 0), u"a\u3400bc"_s);
    EXPECT_EQ(s.Caret(), 1);

    // Backspace at the start changes nothing and records nothing.
    s.Key(Qt::Key_Home);
    s.Key(Qt::Key_Backspace);
    EXPECT_EQ(s.Cell(0, 0), u"a\u3400bc"_s);
    EXPECT_EQ(s.doc.undoLog.size(), 1);

    // Shift with the caret keys selects text; typing replaces it as one undo step each.
    s.Key(Qt::Key_Right, Qt::ShiftModifier);
    s.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(s.doc.bbData.nSelMode, 1);
    EXPECT_EQ(std::make_pair(s.doc.bbData.nEditSelFrom, s.doc.bbData.nEditSelTo), std::make_pair(0, 5));
    s.Type(u"Z"_s);
    EXPECT_EQ(s.Cell(0, 0), u"Zbc"_s);
    EXPECT_EQ(s.doc.bbData.nSelMode, 0);
}

TEST(VkbbViewEdit, ARangeTakesNoTypingAndBackspaceEmptiesIt)
{
    Sheet s(3, 3, {u"a"_s, u"b"_s, u"c"_s, u"d"_s});
    s.doc.bbData.nSelMode = 2;
    s.doc.bbData.rectSel = {1, 1, 0, 0};
    s.Type(u"x"_s);
    EXPECT_EQ(s.doc.bbData.nSelMode, 0);
    EXPECT_EQ(s.doc.bbData.arCell.mid(0, 4), QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_TRUE(s.doc.undoLog.isEmpty());

    s.doc.bbData.nSelMode = 2;
    s.doc.bbData.rectSel = {1, 1, 0, 0};
    s.doc.bbData.ptCur = {1, 1};
    s.Key(Qt::Key_Backspace);
    EXPECT_EQ(s.doc.bbData.arCell.mid(0, 5), QStringList({QString(), QString(), u"c"_s, QString(), QString()}));
    EXPECT_EQ(s.doc.bbData.ptCur, CVkbbPair(0, 0));
    EXPECT_EQ(s.Kinds(), QList<int>({2}));
    s.view->OnEditUndo();
    EXPECT_EQ(s.doc.bbData.arCell.mid(0, 4), QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
}

TEST(VkbbViewEdit, CaretSizeFollowsTheTextHeight)
{
    struct Case {
        int size;
        int width;
    };
    for (const Case& c : {Case{16, 2}, Case{30, 3}}) {
        Sheet s(3, 3, {kEsc + u"P%1"_s.arg(c.size) + kFs + u"x"_s});
        std::int32_t caret = 1;
        QPoint point;
        const QRect cell = s.view->GetCellRect(0, 0);
        const QSize size = s.view->PlaceCaret(0, 0, cell, 0, caret, point, false);
        EXPECT_EQ(size.width(), c.width) << c.size;
        EXPECT_EQ(size.width(), size.height() / 15 + 1) << c.size;
        EXPECT_GE(size.height(), c.size) << c.size;
        // The caret stands after the text at the cell's bottom.
        EXPECT_GT(point.x(), cell.x() + 3);
        EXPECT_EQ(point.y(), cell.y() + cell.height() - size.height() - 3);
    }
}

TEST(VkbbViewEdit, ALongTextScrollsToKeepTheCaretInTheCell)
{
    Sheet s(3, 3, {QString(40, u'm')});
    s.Key(Qt::Key_End);
    EXPECT_EQ(s.Caret(), 40);
    EXPECT_GT(s.doc.bbData.nEditFirst, 0);
    const QRect cell = s.view->GetCellRect(0, 0);
    const QRect caret = s.view->GetCaretRect();
    ASSERT_FALSE(caret.isEmpty());
    EXPECT_TRUE(cell.contains(caret.topLeft()));
    s.Key(Qt::Key_Home);
    EXPECT_EQ(s.doc.bbData.nEditFirst, 0);
    EXPECT_EQ(s.view->GetCaretRect().x(), cell.x() + 3);
    // A cell scrolled out of the pane has no caret shown.
    s.view->ScrollHorzAllPanes(CVkbbView::SB_LINERIGHT);
    s.view->SetCurrentCell(0, 0, CVkbbView::kRepaintFocus);
    EXPECT_TRUE(s.view->GetCaretRect().isEmpty());
}

TEST(VkbbViewEdit, AReadOnlyReportShowsNoCaretAndTakesNoTyping)
{
    Sheet s(4, 4, {u"a"_s});
    s.doc.bReadOnly = 1;
    s.doc.bbData.arColWidth[0] = 0;
    s.doc.bbData.arRowHeight[0] = 0;
    s.view->SetCurrentCell(2, 2);
    EXPECT_TRUE(s.view->GetCaretRect().isEmpty());
    s.Type(u"x"_s);
    s.Key(Qt::Key_Backspace);
    s.Compose(QString(), u"资"_s);
    EXPECT_EQ(s.Cell(2, 2), QString());
    EXPECT_TRUE(s.doc.undoLog.isEmpty());
    // Home and End move between cells; Ctrl+Home to the first row and column that show.
    s.Key(Qt::Key_End);
    EXPECT_EQ(s.doc.bbData.ptCur, CVkbbPair(3, 2));
    s.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(s.doc.bbData.ptCur, CVkbbPair(1, 1));
}

TEST(VkbbViewEdit, TheCurrentCellShowsItsRawTextLeftWithAFocusFrame)
{
    // Two right-aligned numbers: the current one is shown as typed at the left, in a frame.
    Sheet s(3, 3, {u"12"_s, u"12"_s});
    s.doc.bbData.arAlign[0].first = 1;
    s.doc.bbData.arAlign[1].first = 1;
    QImage image(s.view->viewport()->size(), QImage::Format_RGB32);
    s.view->viewport()->render(&image);
    const auto darkAtLeft = [&](const QRect& cell) {
        int n = 0;
        for (int y = cell.y() + 4; y < cell.y() + cell.height() - 4; ++y)
            for (int x = cell.x() + 4; x < cell.x() + 16; ++x)
                n += qGray(image.pixel(x, y)) < 100;
        return n;
    };
    const QRect current = s.view->GetCellRect(0, 0), other = s.view->GetCellRect(1, 0);
    EXPECT_GT(darkAtLeft(current), 0);
    EXPECT_EQ(darkAtLeft(other), 0);
    const QColor navy(0, 0, 128);
    EXPECT_EQ(image.pixelColor(current.x() + 2, current.y() + current.height() / 2), navy);
    EXPECT_NE(image.pixelColor(other.x() + 2, other.y() + other.height() / 2), navy);
}

} // namespace
