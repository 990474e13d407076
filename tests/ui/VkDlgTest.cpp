#include "data/SysCsTab.h"
#include "data/VkDlgPlacement.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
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
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void PressEnter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
}

QString FocusName()
{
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
        ++validations;
        if (name.trimmed().isEmpty()) {
            VkMessageBox(QStringLiteral("名称不能为空！"), MB_ICONERROR);
            return false;
        }
        return true;
    }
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
        path << FocusName();
        PressEnter(QApplication::focusWidget());
        path << FocusName();
        PressEnter(QApplication::focusWidget());
        path << FocusName();
        PressEnter(QApplication::focusWidget());  // the check box passes Enter on too
        path << FocusName();
        EXPECT_TRUE(d.isVisible());
        // Enter on the focused OK button presses it.
        static_cast<NameDlg&>(d).m_name->setText(QStringLiteral("现金"));
        PressEnter(QApplication::focusWidget());
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(path, (QStringList{"1001", "1002", "1003", "1"}));
    EXPECT_EQ(dlg.name, QStringLiteral("现金"));
}

TEST(VkDlg, WithoutEnterMovesFocusEnterRunsOk)
{
    NameDlg dlg;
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
        openAfterOk = d.isVisible();
        d.SendCommand(IDCANCEL);
    });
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

class MenuDlg : public NameDlg {
public:
    void OnPrepareContextMenu(QMenu& popup) override { popup.addAction(QStringLiteral("自己的"))->setData(50001); }
    bool IsContextCommandEnabled(int id) override { return id != ID_VK_CHANGE_BACKGROUND; }
};

TEST(VkDlg, ContextMenuOffersHelpCalculatorAndBackground)
{
    MenuDlg dlg;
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
    EXPECT_EQ(enabled, (QList<bool>{true, true, false, true}));
}

TEST(VkDlg, CalculatorCommandRunsTheCalculatorDialog)
{
    NameDlg dlg;
    VkModalScript script;
    dlg.SendCommand(ID_VK_CALCULATOR);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].templateId, 800u);
    EXPECT_EQ(script.shown()[0].caption, QStringLiteral("Zelquin计算器"));
}

} // namespace
