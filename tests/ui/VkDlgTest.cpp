/*
 * Runs small dialogs built on CVkDlg and CVkPosDlg and checks what an operator would meet: where
 * Enter goes, when OK closes, which picture lies behind the controls and where a dialog opens.
 * Most modal tests queue a step in VkModalScript before DoModal; the step runs while the dialog is
 * open and acts on it, and a dialog it leaves open is cancelled. PromptScript answers the message
 * and file prompts and keeps them for checking. The placement tests share one store and one main
 * window setting, which PlacementTest resets before and after each test. The background tests
 * write pictures under the paths the dialog itself names, then render the dialog and read its
 * pixels.
 */
#include "data/SysCsTab.h"
#include "data/VkDlgPlacement.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "support/WidgetEvents.h"
#include "ui/VkDib.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QScreen>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString FocusName()
{
    // The tests recognise a control by its object name, which is its control id as text: 1001 for
    // the name field and 1 for OK.
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

// A small dialog as the program's dialogs are written: a name that must not be empty, a
// remark, a check box, OK and Cancel.
class NameDlg : public CVkDlg {
public:
    explicit NameDlg(std::uint32_t id = 700) : CVkDlg(id)
    {
        setWindowTitle(QStringLiteral("名称"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("名称："), this));
        // Qt's tab order follows the order in which the controls are created, so name, remark,
        // check box, OK and Cancel is also the way Enter takes.
        m_name = new QLineEdit(this);
        SetControlId(m_name, 1001);
        layout->addWidget(m_name);
        m_remark = new QLineEdit(this);
        SetControlId(m_remark, 1002);
        layout->addWidget(m_remark);
        m_check = new QCheckBox(QStringLiteral("停用"), this);
        SetControlId(m_check, 1003);
        layout->addWidget(m_check);
        layout->addWidget(MakeButton(IDOK, QStringLiteral("确认(&S)")));
        layout->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消(&X)")));
    }
    bool ValidateInput() override
    {
        // Counted so that a test can tell a refused OK from one that never reached validation. The
        // name is trimmed for the check, so blanks alone are refused as well.
        ++validations;
        if (name.trimmed().isEmpty()) {
            VkMessageBox(QStringLiteral("名称不能为空！"), MB_ICONERROR);
            return false;
        }
        return true;
    }
    // With save set the text goes from the control to name, otherwise from name to the control.
    // The remark and the check box are not exchanged, so their contents are lost with the dialog.
    bool DoDataExchange(bool save) override
    {
        if (save)
            name = m_name->text();
        else
            m_name->setText(name);
        return true;
    }

    QString name;
    int validations = 0;
    QLineEdit* m_name;
    QLineEdit* m_remark;
    QCheckBox* m_check;
};

TEST(VkDlg, EnterMovesFocusThroughTheControlsAndOnOkCloses)
{
    NameDlg dlg;
    QStringList path;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto* ok = d.GetDlgItemAs<QPushButton>(IDOK);
        // Taken while the focus is still on the name field, to compare with the button once Enter
        // has reached it.
        const QImage okUnfocused = ok->grab().toImage();
        path << FocusName();
        PressEnter(QApplication::focusWidget());
        path << FocusName();
        PressEnter(QApplication::focusWidget());
        path << FocusName();
        PressEnter(QApplication::focusWidget());  // the check box passes Enter on too
        path << FocusName();
        EXPECT_TRUE(d.isVisible());
        // The person sees where Enter went: OK shows its focus frame, as after Tab.
        EXPECT_NE(ok->grab().toImage(), okUnfocused);
        // Enter on the focused OK button presses it.
        static_cast<NameDlg&>(d).m_name->setText(QStringLiteral("现金"));
        // The name was filled in just before this. Until now it was empty, which did no harm
        // because moving the focus does not validate; this Enter presses OK, which does.
        PressEnter(QApplication::focusWidget());
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Three presses give four stops, ending on OK, whose id is 1.
    EXPECT_EQ(path, (QStringList{"1001", "1002", "1003", "1"}));
    EXPECT_EQ(dlg.name, QStringLiteral("现金"));
}

class ComboDlg : public CVkDlg {
public:
    ComboDlg() : CVkDlg(703)
    {
        auto* layout = new QVBoxLayout(this);
        auto* combo = new QComboBox(this);
        // An editable combo box holds a line edit that takes the focus and the key itself, while
        // the plain list below gets the key directly. Enter has to move on from both.
        combo->setEditable(true);
        SetControlId(combo, 1000);
        layout->addWidget(combo);
        auto* list = new QComboBox(this);
        list->addItems({QStringLiteral("借"), QStringLiteral("贷")});
        SetControlId(list, 1001);
        layout->addWidget(list);
        layout->addWidget(MakeButton(IDOK, QStringLiteral("确认(&S)")));
    }
};

TEST(VkDlg, EnterMovesOnFromComboBoxesToo)
{
    ComboDlg dlg;
    QStringList path;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        path << FocusName();
        PressEnter(QApplication::focusWidget());
        path << FocusName();
        PressEnter(QApplication::focusWidget());
        path << FocusName();
        d.SendCommand(IDCANCEL);
    });
    dlg.DoModal();
    // The editable box's own edit has the focus inside control 1000.
    ASSERT_EQ(path.size(), 3);
    EXPECT_EQ(path[1], QStringLiteral("1001"));
    EXPECT_EQ(path[2], QStringLiteral("1"));
}

TEST(VkDlg, WithoutEnterMovesFocusEnterRunsOk)
{
    NameDlg dlg;
    // With this off, Enter in the first field counts as OK: the name is validated and exchanged,
    // and the dialog closes without visiting the other controls.
    dlg.m_bEnterMovesFocus = false;
    VkModalScript script;
    script.then([](CVkDlg& d) {
        static_cast<NameDlg&>(d).m_name->setText(QStringLiteral("银行存款"));
        PressEnter(static_cast<NameDlg&>(d).m_name);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.name, QStringLiteral("银行存款"));
}

TEST(VkDlg, FailingValidationKeepsTheDialogOpenAndNothingIsWritten)
{
    TempDir dir;
    JetDb db;
    db.Create(dir.file(QStringLiteral("2007.rwd")));
    db.Execute(QStringLiteral("CREATE TABLE NAMES(NA CHAR(30))"), dbFailOnError);

    NameDlg dlg;
    PromptScript prompts;
    VkModalScript script;
    bool openAfterOk = false;
    script.then([&](CVkDlg& d) {
        d.SendCommand(IDOK);  // empty name
        // Noted inside the step, because after DoModal the dialog is closed in any case. The
        // Cancel that follows does not validate, so the count stays at 1.
        openAfterOk = d.isVisible();
        d.SendCommand(IDCANCEL);
    });
    // Written as a caller writes it: the row is inserted only after IDOK, so a refused name
    // followed by Cancel leaves the table empty.
    if (dlg.DoModal() == IDOK)
        db.Execute(QStringLiteral("INSERT INTO NAMES(NA) VALUES(%1)").arg(JetQuote(dlg.name)), dbFailOnError);

    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(dlg.validations, 1);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("名称不能为空！")});
    EXPECT_EQ(dlg.GetResult(), IDCANCEL);
    EXPECT_EQ(db.OpenRecordset(QStringLiteral("SELECT Count(*) FROM NAMES")).getLong(0), 0);
}

TEST(VkDlg, ScriptRecordsRunsAndAnUnscriptedRunIsCancelled)
{
    VkModalScript script;
    // No step is queued yet, so the script cancels this run by itself but still records it. The
    // step queued next belongs to the second run.
    NameDlg first(701);
    EXPECT_EQ(first.DoModal(), IDCANCEL);
    script.then([](CVkDlg&) {});  // leaves it open
    NameDlg second(702);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_FALSE(script.shown()[0].scripted);
    EXPECT_EQ(script.shown()[0].templateId, 701u);
    EXPECT_TRUE(script.shown()[1].scripted);
    EXPECT_TRUE(script.shown()[1].leftOpen);
    EXPECT_EQ(script.shown()[1].caption, QStringLiteral("名称"));
}

// A scripted step stopped by a database error (a table the year lacks) must not leave the
// dialog waiting for an operator: the run ends and the error is told, so a test fails at its
// line instead of hanging.
TEST(VkDlg, AScriptedStepStoppedByAnErrorEndsTheRun)
{
    TempDir dir;
    JetDb db;
    db.Create(dir.file(QStringLiteral("2007.rwd")));
    PromptScript prompts;
    VkModalScript script;
    bool reachedAfterError = false;
    script.then([&](CVkDlg&) {
        // The error leaves the step here, so the next statement must not be reached.
        db.OpenRecordset(QStringLiteral("Select KNO From NOSUCH"));
        reachedAfterError = true;
    });
    NameDlg dlg;
    // Only a dialog that was left open is ever ended by this.
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.EndDialog(IDABORT); });
    // IDCANCEL shows that the run ended through the script. Had the dialog stayed open, the timer
    // would have ended it with IDABORT after ten seconds and the test would fail instead of
    // hanging.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(reachedAfterError);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.shown()[0].leftOpen);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_TRUE(prompts.shown()[0].style & MB_ICONERROR);
    EXPECT_TRUE(prompts.shown()[0].text.contains(u"NOSUCH"_s)) << prompts.shown()[0].text.toStdString();
}

class SelfEndingDlg : public NameDlg {
protected:
    bool OnInitDialog() override
    {
        // The base sets the dialog up first, so the end comes from a dialog that is otherwise
        // complete.
        NameDlg::OnInitDialog();
        EndDialog(IDCANCEL);  // nothing to choose from
        return true;
    }
};

TEST(VkDlg, ADialogThatEndsWhileItIsSetUpIsNotShown)
{
    SelfEndingDlg dlg;
    VkModalScript script;
    bool ran = false;
    // DoModal has to notice that the dialog has already ended and return that result without
    // showing it, so the queued step finds no open dialog to run on.
    script.then([&](CVkDlg&) { ran = true; });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(dlg.isVisible());
}

class MenuDlg : public NameDlg {
public:
    // The dialog's own entries are added behind the standard ones, and its id passes through the
    // same enabling check.
    void OnPrepareContextMenu(QMenu& popup) override { popup.addAction(QStringLiteral("自己的"))->setData(50001); }
    bool IsContextCommandEnabled(int id) override { return id != ID_VK_CHANGE_BACKGROUND; }
};

TEST(VkDlg, ContextMenuOffersHelpCalculatorAndBackground)
{
    MenuDlg dlg;
    // The caller owns the menu, which is built here without being shown, so the test can read it
    // without a click.
    std::unique_ptr<QMenu> menu = dlg.CreateContextMenu();
    QStringList texts;
    QList<int> ids;
    QList<bool> enabled;
    for (QAction* a : menu->actions()) {
        texts << a->text();
        ids << a->data().toInt();
        enabled << a->isEnabled();
    }
    EXPECT_EQ(texts, (QStringList{"帮助(&H)\tF1", "计算器\tF12", "改变背景图案...", "自己的"}));
    EXPECT_EQ(ids, (QList<int>{57670, 43002, 43022, 50001}));
    // The three lists run side by side. The third entry, changing the background, is the one that
    // IsContextCommandEnabled refuses; the dialog's own entry is allowed.
    EXPECT_EQ(enabled, (QList<bool>{true, true, false, true}));
}

TEST(VkDlg, CalculatorCommandRunsTheCalculatorDialog)
{
    NameDlg dlg;
    VkModalScript script;
    // The command opens a modal dialog of its own. The script above has to exist by then: it has
    // no step for the calculator and so cancels it at once, and SendCommand returns.
    dlg.SendCommand(ID_VK_CALCULATOR);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].templateId, 800u);
    EXPECT_EQ(script.shown()[0].caption, QStringLiteral("Zelquin计算器"));
}

// --- background pictures ---

QString WriteSolidPicture(const QString& path, QColor colour)
{
    // The folder may not exist yet, and saving an image does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

QColor CornerColour(QWidget& dialog)
{
    QImage image(dialog.size(), QImage::Format_RGB32);
    // Filled first so that a dialog that painted nothing would give black, which none of the
    // expected colours is.
    image.fill(Qt::black);
    dialog.render(&image);
    return QColor(image.pixel(1, 1));
}

TEST(VkDlgBackground, ADialogShowsItsOwnPictureBeforeTheSharedOne)
{
    UserFolders folders;
    const QString base = CVkDlg::BackgroundBaseName();
    ASSERT_FALSE(base.isEmpty());
    WriteSolidPicture(base + QStringLiteral("_Dlg.bmp"), QColor(0, 160, 0));
    // Both files exist when dialog 711 opens, so it has to prefer the one that carries its id.
    // Dialog 712 finds just the shared one.
    WriteSolidPicture(base + QStringLiteral("_Dlg711.bmp"), QColor(200, 0, 0));

    NameDlg own(711);
    ASSERT_TRUE(own.Create());
    EXPECT_FALSE(own.GetBackground().IsEmpty());
    EXPECT_EQ(own.GetBackgroundMode(), 1);
    EXPECT_EQ(CornerColour(own), QColor(200, 0, 0));

    NameDlg other(712);  // only the shared picture, stretched over the whole dialog
    ASSERT_TRUE(other.Create());
    EXPECT_EQ(CornerColour(other), QColor(0, 160, 0));
    QImage image(other.size(), QImage::Format_RGB32);
    other.render(&image);
    // The picture is 8 by 8 pixels, so the far corner has its colour only if the picture is spread
    // over the whole dialog.
    EXPECT_EQ(QColor(image.pixel(other.width() - 2, other.height() - 2)), QColor(0, 160, 0));
}

TEST(VkDlgBackground, WithoutAPictureTheDialogKeepsTheSystemColours)
{
    UserFolders folders;
    NameDlg dlg(713);
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.GetBackground().IsEmpty());
    // The expected colour is the dialog's own palette, so the test does not depend on the system's
    // theme.
    EXPECT_EQ(CornerColour(dlg), dlg.palette().color(QPalette::Window));
}

class ColourDlg : public CVkDlg {
public:
    ColourDlg() : CVkDlg(714)
    {
        auto* layout = new QVBoxLayout(this);
        plain = new QLabel(QStringLiteral("科目名称："), this);  // no id of its own
        layout->addWidget(plain);
        withId = new QLabel(QStringLiteral("1002"), this);
        SetControlId(withId, 1005);
        layout->addWidget(withId);
        // This label has no id either, but it is right-aligned, and the test expects it to be
        // filled with the colour and not left transparent like the plain one.
        right = new QLabel(QStringLiteral("右对齐"), this);
        right->setAlignment(Qt::AlignRight);
        layout->addWidget(right);
        slider = new QSlider(Qt::Horizontal, this);
        SetControlId(slider, 1006);
        layout->addWidget(slider);
    }
    QLabel* plain;
    QLabel* withId;
    QLabel* right;
    QSlider* slider;
};

TEST(VkDlgBackground, LabelsWithoutAnIdShowThePictureOthersTakeItsColour)
{
    UserFolders folders;
    TempDir dir;
    ColourDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // Copied before the picture is set, because the slider has an id and must still keep its
    // palette unchanged.
    const QPalette sliderBefore = dlg.slider->palette();
    ASSERT_TRUE(dlg.SetBackground(WriteSolidPicture(dir.file("blue.bmp"), QColor(0, 0, 170)), 0));
    EXPECT_FALSE(dlg.plain->autoFillBackground());
    EXPECT_TRUE(dlg.withId->autoFillBackground());
    // The whole picture has one colour, so this value holds wherever in the dialog the label lies.
    EXPECT_EQ(dlg.withId->palette().color(QPalette::Window), QColor(0, 0, 170));
    EXPECT_TRUE(dlg.right->autoFillBackground());
    EXPECT_EQ(dlg.slider->palette(), sliderBefore);
    EXPECT_FALSE(dlg.slider->autoFillBackground());
}

TEST(VkDlgBackground, ChangingThePictureCopiesTheChosenFileOntoTheDialogsOwn)
{
    UserFolders folders;
    TempDir dir;
    const QString chosen = WriteSolidPicture(dir.file("chosen.bmp"), QColor(0, 0, 200));
    NameDlg dlg(715);
    ASSERT_TRUE(dlg.Create());
    const QString target = dlg.OwnBackgroundPath();
    // The dialog must not have a picture yet; otherwise the check after the command would not show
    // that the file was created by it.
    ASSERT_FALSE(QFile::exists(target));

    PromptScript prompts;
    // The answer is queued before the command, which asks for the file while it runs.
    prompts.answerFile(chosen);
    dlg.SendCommand(ID_VK_CHANGE_BACKGROUND);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].caption, QStringLiteral("选择对话框背景图案"));
    // The file prompt starts with the dialog's own picture as its proposed name, although that
    // file does not exist yet.
    EXPECT_EQ(prompts.shown()[0].text, target);
    EXPECT_EQ(prompts.shown()[0].filter, QStringLiteral("位图文件(*.bmp)|*.bmp||"));
    EXPECT_TRUE(QFile::exists(target));
    // The new picture is on the open dialog at once, without creating it again.
    EXPECT_EQ(CornerColour(dlg), QColor(0, 0, 200));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST(VkDlgBackground, ChoosingTheTargetItselfOrAFileThatCannotBeCopied)
{
    UserFolders folders;
    TempDir dir;
    NameDlg dlg(716);
    ASSERT_TRUE(dlg.Create());
    const QString target = dlg.OwnBackgroundPath();
    // The operator's folder on a disk of its own, which may fill.
    SmallDisk disk(QFileInfo(target).absolutePath(), 256 * 1024, true);
    WriteSolidPicture(target, QColor(0, 120, 0));
    ASSERT_TRUE(dlg.SetBackground(target, 1));
    {
        // Choosing the file that is already in use has to pass without a message. The block ends
        // this script before the loop makes its own.
        PromptScript prompts;
        prompts.answerFile(target);
        dlg.SendCommand(ID_VK_CHANGE_BACKGROUND);
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    // A picture larger than the room left on the disk.
    QImage large(200, 200, QImage::Format_RGB888);
    // 200 by 200 pixels at three bytes are 120000 bytes of picture. That fits on the 256 KB disk
    // while it is empty, so the copy fails just because the disk was filled.
    large.fill(QColor(200, 0, 0));
    const QString chosen = dir.file("large.bmp");
    ASSERT_TRUE(large.save(chosen, "BMP"));
    const struct {
        const char* name;
        QString chosen;
        bool fill;
        QString lines;  // naming the file and why
    } cases[] = {
        {"a file that cannot be read", dir.file("gone.bmp"), false,
         u"文件："_s + dir.file("gone.bmp") + u"\n原因：文件或文件夹不存在"_s},
        {"a disk without room", chosen, true, u"文件："_s + target + u"\n原因：磁盘已满"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled right before the command and freed right after it, so that the full disk affects
        // the copy and not the checks.
        if (c.fill)
            disk.Fill(4096);
        PromptScript prompts;
        prompts.answerFile(c.chosen);
        dlg.SendCommand(ID_VK_CHANGE_BACKGROUND);
        disk.Unfill();
        EXPECT_EQ(prompts.messages(), QStringList{u"拷贝文件失败！\n"_s + c.lines + u"\n原有的文件没有改变。"_s});
        EXPECT_EQ(MessageBoxIconKind(prompts.shown().back().style), unsigned(MB_ICONERROR));
        // The old picture stays, on disk and on screen, with nothing beside it.
        CVkDib stored;
        // The stored file is read with a separate object, so the check sees what is on disk and
        // not what the dialog still holds in memory.
        ASSERT_TRUE(stored.Read(target));
        EXPECT_EQ(QColor(stored.PixelAt(0, 0)), QColor(0, 120, 0));
        EXPECT_EQ(CornerColour(dlg), QColor(0, 120, 0));
        // Hidden files are listed too, so a half-written or temporary copy left beside the picture
        // is found. The disk's own filler file is taken out first.
        QStringList left = QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(u".filler"_s);
        EXPECT_EQ(left, QStringList{QFileInfo(target).fileName()});
    }
}

// A picture the dialog cannot draw (a bitmap with a newer, 124-byte header; a file that is
// no bitmap) is refused with why, before anything is copied: the old picture stays.
TEST(VkDlgBackground, APictureThatCannotBeShownIsRefusedWithWhy)
{
    UserFolders folders;
    TempDir dir;
    NameDlg dlg(716);
    ASSERT_TRUE(dlg.Create());
    const QString target = WriteSolidPicture(dlg.OwnBackgroundPath(), QColor(0, 120, 0));
    // The old picture is both stored and shown before the first refusal, so each case can check
    // that neither has changed.
    ASSERT_TRUE(dlg.SetBackground(target, 1));
    // The same picture with its header grown to the newer 124 bytes.
    QFile plain(WriteSolidPicture(dir.file("plain.bmp"), QColor(200, 0, 0)));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    // The file is changed in memory: the header size at offset 14 becomes 124, and 84 zero bytes
    // are inserted behind the old 40, since 40 plus 84 is 124.
    QByteArray newer = plain.readAll();
    qToLittleEndian<std::uint32_t>(124, newer.data() + 14);
    newer.insert(14 + 40, QByteArray(84, '\0'));
    // The pixels now start 84 bytes later, so 54 becomes 138. Both fields changed here lie before
    // the inserted bytes and have kept their places.
    qToLittleEndian<std::uint32_t>(qFromLittleEndian<std::uint32_t>(newer.constData() + 10) + 84, newer.data() + 10);
    qToLittleEndian<std::uint32_t>(std::uint32_t(newer.size()), newer.data() + 2);
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"a newer header", dir.file("v5.bmp"), newer, u"位图的信息头为124字节（较新的格式），只能显示信息头为40字节的位图"_s},
        {"no bitmap", dir.file("text.bmp"), QByteArray("not a picture at all"), u"不是位图文件"_s},
        // Random bytes after "BM": their header size is no format's, and is not told as one.
        {"random bytes", dir.file("random.bmp"), QByteArray("BM") + QByteArray::fromHex("1b8c93027f3e0a55f2d0f1fbe4c700a9"),
         u"位图文件不完整或已损坏"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile out(c.file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        PromptScript prompts;
        prompts.answerFile(c.file);
        dlg.SendCommand(ID_VK_CHANGE_BACKGROUND);
        // Checked fatally, because the next line reads the first message. One message also means
        // that the refusal is not followed by a second one about the copy.
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_EQ(prompts.messages()[0], u"不能用作背景图案！\n文件："_s + c.file + u"\n原因："_s + c.why);
        // A file that cannot be used: the icon of its kind, as a year file refused.
        EXPECT_EQ(MessageBoxIconKind(prompts.shown().back().style), unsigned(MB_ICONERROR));
        CVkDib stored;
        ASSERT_TRUE(stored.Read(target));
        EXPECT_EQ(QColor(stored.PixelAt(0, 0)), QColor(0, 120, 0));
        EXPECT_EQ(CornerColour(dlg), QColor(0, 120, 0));
    }
}

// --- remembered positions ---

class PosDlg : public CVkPosDlg {
public:
    explicit PosDlg(std::uint32_t id = 720) : CVkPosDlg(id)
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        SetControlId(edit, 1001);
        layout->addWidget(edit);
        layout->addWidget(MakeButton(IDOK, QStringLiteral("确认")));
        layout->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消")));
        // A fixed size lets the tests calculate edges from the corner: a dialog opened at x 300
        // ends at 500, apart from its frame.
        setFixedSize(200, 120);
    }
    bool ValidateInput() override { return accept; }
    // Set to false, it makes OK fail as it would with wrong input, without any message.
    bool accept = true;
    QLineEdit* edit;
};

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store outlives a test. A position remembered for id 720 by an earlier one would win
        // over the place that is expected here.
        GetDialogPlacement() = CVkDlgPlacement();
        main.setGeometry(0, 0, 1000, 700);
        main.show();
        SetMainWindow(&main);
    }
    void TearDown() override
    {
        // The window is a member of the fixture and is destroyed with it, so the pointer to it has
        // to be taken back first.
        SetMainWindow(nullptr);
        GetDialogPlacement() = CVkDlgPlacement();
    }
    // Runs the dialog, moving it to `to` (when given) and pressing `button`; returns the
    // dialog's corner as it opened.
    QPoint Run(PosDlg& dlg, int button, QPoint to = QPoint(-1, -1))
    {
        QPoint opened;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            // Read before the move, so it is the place the dialog chose for itself.
            opened = d.frameGeometry().topLeft();
            // The default of -1 means that the dialog stays where it opened.
            if (to.x() >= 0)
                d.move(to);
            d.SendCommand(button);
            // A refused OK leaves the dialog open; the Cancel ends the run, and it may record the
            // position as well.
            if (d.isVisible())
                d.SendCommand(IDCANCEL);
        });
        dlg.DoModal();
        return opened;
    }
    QMainWindow main;
};

TEST_F(PlacementTest, APositionIsSavedAsCs9001AndRestoredInTheNextRun)
{
    TempDir dir;
    JetDb settings;
    settings.Create(dir.file(QStringLiteral("zelquin.PST")));
    settings.Execute(QStringLiteral("CREATE TABLE SysCsTab(Cs LONG,CsN LONG,CsNa CHAR(200),CsVal CHAR(200))"),
                     dbFailOnError);
    {
        PosDlg dlg;
        // Cancel records the position too, unless m_bRememberOnCancel is off. The next run then
        // opens at that corner without anything having been saved to the database.
        Run(dlg, IDCANCEL, QPoint(130, 90));
    }
    {
        PosDlg dlg;  // the same run
        EXPECT_EQ(Run(dlg, IDOK), QPoint(130, 90));
    }
    GetDialogPlacement().Save(settings);
    CSysCsTab row;
    // The row is found by the group 9001 and the dialog's id 720. Its value is one text with left,
    // top, right and bottom, separated by blanks.
    ASSERT_EQ(CSysCsTab(&settings).Read(9001, 720, row), 1);
    const QStringList numbers = row.CsVal.split(u' ');
    ASSERT_EQ(numbers.size(), 4);
    EXPECT_EQ(numbers[0], QStringLiteral("130"));
    EXPECT_EQ(numbers[1], QStringLiteral("90"));
    // Right and bottom include the window frame, whose size depends on the platform, so they are
    // only required to lie beyond the corner.
    EXPECT_GT(numbers[2].toInt(), 130);
    EXPECT_GT(numbers[3].toInt(), 90);

    // The next run loads the rows at start-up.
    GetDialogPlacement() = CVkDlgPlacement();
    // The store was emptied just before, as it is when a program starts, so the position can only
    // come from the one row that is loaded.
    EXPECT_EQ(GetDialogPlacement().Load(settings), 1);
    PosDlg again;
    EXPECT_EQ(Run(again, IDCANCEL), QPoint(130, 90));
}

TEST_F(PlacementTest, ARefusedOkRecordsNothingAndCancelMayNotRecord)
{
    CVkDlgPlacement::Rect rect;
    {
        PosDlg dlg;
        dlg.accept = false;
        QPoint opened;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.move(300, 200);
            d.SendCommand(IDOK);
            EXPECT_TRUE(d.isVisible());
            d.EndDialog(IDCANCEL);  // closed without OnCancel, which would record
        });
        dlg.DoModal();
        // Find gives -1 when nothing is stored for the id; otherwise it gives an index, which is 0
        // for the first entry.
        EXPECT_EQ(GetDialogPlacement().Find(720, rect), -1);
    }
    {
        PosDlg dlg;
        // Read when Cancel is handled, so it has to be set before the run.
        dlg.m_bRememberOnCancel = false;
        Run(dlg, IDCANCEL, QPoint(310, 210));
        EXPECT_EQ(GetDialogPlacement().Find(720, rect), -1);
    }
    {
        PosDlg dlg;
        Run(dlg, IDOK, QPoint(320, 220));
        ASSERT_EQ(GetDialogPlacement().Find(720, rect), 0);
        EXPECT_EQ(QPoint(rect.left, rect.top), QPoint(320, 220));
    }
}

TEST_F(PlacementTest, ACornerOutsideTheMainWindowOpensAtHalfItsSize)
{
    // The left edge 1200 lies beyond the main window, which ends near 840 once it has been moved,
    // so the remembered corner is dropped.
    GetDialogPlacement().Remember(720, CVkDlgPlacement::Rect{1200, 50, 1400, 170});
    main.setGeometry(40, 30, 800, 600);
    PosDlg dlg;
    // The place is half the main window's size counted from the screen's origin, not from the
    // window's own corner. Without a frame that is (400, 300), although the window starts at (40,
    // 30).
    EXPECT_EQ(Run(dlg, IDCANCEL), QPoint(main.frameGeometry().width() / 2, main.frameGeometry().height() / 2));
}

TEST_F(PlacementTest, ARememberedOrComputedPlaceIsKeptInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The main window covers the whole usable area, so the remembered places are judged against
    // the screen's edges and not against a smaller window.
    main.setGeometry(area);
    const struct {
        const char* name;
        CVkDlgPlacement::Rect remembered;  // left < 0: none
        int rule;
    } cases[] = {
        {"remembered past the right and bottom edges", {area.right() - 50, area.bottom() - 30, 0, 0}, 0},
        {"remembered above the top edge", {100, area.top() - 60, 0, 0}, 0},
        {"at the main window's bottom right", {-1, 0, 0, 0}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases use the same id, so a position from the one before has to go; the last case
        // needs a store with no entry to test the rule.
        GetDialogPlacement() = CVkDlgPlacement();
        if (c.remembered.left >= 0)
            GetDialogPlacement().Remember(720, CVkDlgPlacement::Rect{c.remembered.left, c.remembered.top,
                                                                     c.remembered.left + 200, c.remembered.top + 120});
        PosDlg dlg;
        dlg.m_nPlacement = c.rule;
        QRect opened;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            opened = d.frameGeometry();
            // Ended directly and not through Cancel, so the corrected place is not recorded.
            d.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_TRUE(area.contains(opened)) << opened.x() << ',' << opened.y() << ' ' << opened.width() << 'x'
                                           << opened.height();
        EXPECT_GE(opened.width(), 200);  // the whole frame was measured, not a shrunk window
    }
}

TEST_F(PlacementTest, RulesPlaceANewDialogByTheMainWindow)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    main.setGeometry(100, 100, 600, 300);
    {
        PosDlg dlg(721);
        dlg.m_nPlacement = 10;  // bottom right
        const QPoint opened = Run(dlg, IDCANCEL);
        const QRect m = main.frameGeometry();
        // The right edge has to fall within the last 20 pixels inside the main window. With the
        // window ending near 700, a dialog 200 wide opens between about 480 and 500.
        EXPECT_LT(opened.x() + 200, m.left() + m.width());
        EXPECT_GT(opened.x() + 200, m.left() + m.width() - 20);
        EXPECT_LT(opened.y() + 120, m.top() + m.height());
    }
    {
        // Rule 11 below a main window near the bottom of the screen: lifted so that its
        // bottom edge is the screen's.
        main.setGeometry(100, screen.height() - 150, 600, 100);
        // The main window ends about 50 pixels above the bottom of the screen, too little for a
        // dialog 120 high below it.
        PosDlg dlg(722);
        dlg.m_nPlacement = 11;
        CVkDlgPlacement::Rect r;
        // A remembered corner would go before the rule, so the id must have none.
        ASSERT_EQ(GetDialogPlacement().Find(722, r), -1);
        QPoint opened;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            opened = d.frameGeometry().topLeft();
            // Compared with the full screen and not with its available part, so a taskbar is not
            // left out here.
            EXPECT_EQ(d.frameGeometry().top() + d.frameGeometry().height(), screen.height());
            d.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        const QRect m = main.frameGeometry();
        // The dialog is centred under the main window: with no frames, 100 plus half of 600 less
        // 200 gives 300.
        EXPECT_EQ(opened.x(), m.left() + (m.width() - dlg.frameGeometry().width()) / 2);
    }
}

TEST(Placement, PlaceWithoutAReferenceOrWithRuleZero)
{
    // A store of its own, so that the shared one is not touched. The test has no fixture and
    // relies on no main window being set, which is how PlacementTest leaves it.
    CVkDlgPlacement memory;
    QWidget window;
    window.setGeometry(50, 60, 100, 80);
    // No main window and no parent: nothing to place by.
    EXPECT_FALSE(memory.Place(730, &window, 10, false));
    // Refused means that the window was not moved. Rule 0 below succeeds without a reference,
    // because it leaves the window where it is; a null window fails.
    EXPECT_EQ(window.pos(), QPoint(50, 60));
    EXPECT_TRUE(memory.Place(730, &window, 0, false));
    EXPECT_EQ(window.pos(), QPoint(50, 60));
    EXPECT_FALSE(memory.Place(730, nullptr, 10, false));

    // With a parent as the reference, and a remembered corner first of all.
    QWidget parent;
    parent.setGeometry(200, 100, 400, 300);
    // Qt::Window makes it a window of its own in spite of the parent, so its position is in screen
    // coordinates and can be compared with the parent's frame.
    QWidget child(&parent, Qt::Window);
    child.resize(100, 80);
    ASSERT_TRUE(memory.Place(731, &child, 10, true));
    EXPECT_LT(child.frameGeometry().right(), parent.frameGeometry().right());
    // The parent is 400 wide, so more than 200 from its left edge means the right half; together
    // with the line before, the child lies inside at the right.
    EXPECT_GT(child.frameGeometry().left(), parent.frameGeometry().left() + 200);
    memory.Remember(731, CVkDlgPlacement::Rect{5, 6, 105, 86});
    ASSERT_TRUE(memory.Place(731, &child, 10, true));
    // The remembered corner is used although it lies outside the parent, and rule 10 no longer has
    // any effect.
    EXPECT_EQ(child.pos(), QPoint(5, 6));
}

} // namespace
