/*
 * Browses the partner tree one level at a time and adds, changes, deletes, copies and moves its
 * entries. CFrdDlg supplies the steps of the general code list: m_strLevelCode is the level on
 * show, FillList reads its children, and EditItem opens CFrdEditDlg. The edit dialog stores the
 * record itself in ValidateInput and hands back the final code and its position. SetupColumns must
 * run before FillList and EditItem, because both use the captions it loads. Records are looked up
 * under m_nType, except the source of a paste, which uses the type read from the clipboard.
 */
#include "generator/FrdDlg.h"

#include "admin/VkLogDb.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "generator/InvDlgHelpers.h"
#include "platform/Clipboard.h"
#include "platform/db/JetDb.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Marks a position not yet known. A default QPoint is (0,0), which the comparisons below would
// take for a real place on the screen.
const QPoint kUnset(-1000, -1000);

}  // namespace

// ---------------------------------------------------------------- CFrdDlg

CFrdDlg::CFrdDlg(JetDb& database, int mode, int type, const QString& code, QWidget* parent)
    : CVkCodeListDlg(941, 1000, &database, mode, parent), m_db(database), m_nType(type),
      m_bMaintain(HasFunctionRight(8, QStringLiteral("01")))
{
    setWindowTitle(QStringLiteral("往来客户目录..."));
    m_strLevelCode = code;
    for (QPoint& p : m_positions)
        p = kUnset;

    m_pType = new QComboBox(this);
    SetControlId(m_pType, 1047);
    m_pParentLine = new QLabel(this);
    SetControlId(m_pParentLine, 1010);

    auto* buttons = new QVBoxLayout;
    const QList<QPushButton*> made = MakeButtonColumn(
        buttons, {{1053, QStringLiteral("&O.打开")}, {1055, QStringLiteral("打开全部")}, {1054, QStringLiteral("&I.进子目")},
                  {1066, QStringLiteral("&X.关闭")}, {1007, QStringLiteral("&Z.增类组")}, {1008, QStringLiteral("&N.增客户")},
                  {1009, QStringLiteral("&M.修改")}, {1003, QStringLiteral("&D.删除")}});
    // The indexes follow the button list above: [1] is 1055, [3] is 1066, and from [4] come the
    // four changing buttons 1007, 1008, 1009 and 1003. A button inserted further up shifts them
    // all.
    m_pOpenAll = made[1];
    m_pClose = made[3];
    m_changeButtons = made.mid(4);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("客户类型："), this));
    top->addWidget(m_pType);
    top->addStretch();
    auto* parentLine = new QHBoxLayout;
    parentLine->addWidget(new QLabel(QStringLiteral("父级组："), this));
    parentLine->addWidget(m_pParentLine, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addLayout(parentLine);
    left->addWidget(&GetCodeList(), 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(720, 420);
}

QString CFrdDlg::GetParentLine() const
{
    return m_pParentLine->text();
}

void CFrdDlg::InitControls()
{
    m_pOpenAll->setEnabled(m_nMode == 2 || m_nMode == 3);
    // The index in the box is the type number, so the texts must stay in the order of types 0 to
    // 3.
    m_pType->addItems({QStringLiteral("购货客户"), QStringLiteral("销货客户"), QStringLiteral("零售点"),
                       QStringLiteral("存货领用单位")});
    m_pType->setCurrentIndex(m_nType);
    m_pType->setEnabled(false);
    for (QPushButton* button : m_changeButtons)
        button->setEnabled(m_bMaintain);
}

bool CFrdDlg::FilterCommand(int command)
{
    // False means the command was dealt with here, and true leaves it to the caller. New is caught
    // so that it passes through OnAddGroup and its flag.
    switch (command) {
    case VkCmd::New:
        OnAddGroup();
        return false;
    case kAddPartner:
        OnAddPartner();
        return false;
    case kOpenAll:
        OnOpenAll();
        return false;
    default:
        return true;
    }
}

void CFrdDlg::SetupColumns()
{
    // The table has room for ten attribute texts, whatever the count row says.
    const int n = std::min(CSysCsTab(&m_db).GetValueList(20 + m_nType, m_captions), 10);
    // A count of 12 was cut to 10 above, and a negative one becomes 0 here, which leaves no
    // attribute columns. FillList and EditItem rely on this trimmed list.
    m_captions = m_captions.mid(0, std::max(n, 0));
    QStringList names{QStringLiteral("客户代码"), QStringLiteral("客户名称"), QStringLiteral("属性")};
    QList<int> widths{100, m_nType <= 1 ? 200 : 330, 50};
    for (const QString& caption : std::as_const(m_captions)) {
        names << caption;
        widths << 100;
    }
    GetCodeList().InsertColumns(names, widths);
}

void CFrdDlg::FillList()
{
    CFrd level(m_nType, m_strLevelCode);
    CVkDataArray rows;
    level.LoadList(m_db, rows, VK_FIND_CHILDREN);
    // Below the top level the same button steps back instead of closing, and its text says so.
    m_pClose->setText(m_strLevelCode.isEmpty() ? QStringLiteral("&X.关闭") : QStringLiteral("&X.后退"));

    CVkCodeList& list = GetCodeList();
    list.DeleteAllItems();
    for (int i = 0; i < rows.GetSize(); ++i) {
        const CVkData& row = rows[i];
        const bool partner = row.m_textValues.value(CFrd::ISGOODS) == u"1";
        QStringList texts{row.m_textValues.value(CFrd::KNO), row.m_textValues.value(CFrd::NA),
                          partner ? QStringLiteral("客户") : QStringLiteral("类组")};
        // Class groups have no attribute cells, so their rows end after three texts.
        if (partner)
            for (int a = 0; a < m_captions.size(); ++a)
                texts << row.m_textValues.value(CFrd::NT0 + a);
        list.AddRow(texts, partner ? 0 : 1);
    }
    QString line;
    if (!m_strLevelCode.isEmpty()) {
        // Find fills in the name of the level on show. If the row is not found, the line shows the
        // code and colon without a name.
        CFrd current(m_nType, m_strLevelCode);
        current.Find(m_db, VK_FIND_SELF, false);
        line = m_strLevelCode + QStringLiteral("：") + current.Name();
    }
    m_pParentLine->setText(line);
    list.setFocus(Qt::OtherFocusReason);
}

void CFrdDlg::PrepareListMenu(QMenu* popup)
{
    CVkCodeList& list = GetCodeList();
    // actions() returns its own list, so the items inserted in the loop are not visited. Inserting
    // before the found action puts 增客户 above 增类组 and 打开全部 above the open command.
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            continue;
        if (action->data().toInt() == VkCmd::New) {
            action->setText(QStringLiteral("增类组(&Z)"));
            popup->insertAction(action, list.MakeMenuAction(QStringLiteral("增客户(&N)\tCtrl+N"), kAddPartner));
        } else if (action->data().toInt() == VkCmd::Open) {
            popup->insertAction(action, list.MakeMenuAction(QStringLiteral("打开全部"), kOpenAll));
        }
    }
}

bool CFrdDlg::IsListCommandAllowed(int command)
{
    // Copying is not in this list, so it stays possible without the right to make changes.
    if (VkCmd::IsOneOf(command, {VkCmd::New, kAddPartner, VkCmd::Modify, VkCmd::Delete, VkCmd::Cut, VkCmd::Paste}))
        return m_bMaintain;
    if (command == VkCmd::Open)
        return GetCodeList().GetSelectedCount() == 1;
    if (command == kOpenAll)
        return m_nMode == 2 || m_nMode == 3;
    return true;
}

void CFrdDlg::CollectListIcons(QList<int>& iconIds)
{
    // The order matters: FillList gives partners icon index 0 and class groups index 1.
    iconIds << 651 << 600;
}

bool CFrdDlg::CodeExists(const QString& code)
{
    CFrd record(m_nType, code);
    return record.Find(m_db, VK_FIND_SELF, false) > 0;
}

bool CFrdDlg::IsCodeReferenced(const QString& code)
{
    CFrd record(m_nType, code);
    return record.IsReferenced(m_db) != 0;
}

bool CFrdDlg::IsLowestLevel(const QString& code)
{
    CFrd record(m_nType, code);
    // The subtree search counts the code itself, so exactly 1 means nothing lies below it. A code
    // that does not exist gives 0 and is not a lowest level either.
    return record.Find(m_db, VK_FIND_SUBTREE, false) == 1;
}

bool CFrdDlg::CanEnterLevel(const QString& code)
{
    CFrd record(m_nType, code);
    // A partner is a leaf, so only an existing class group can be entered.
    return record.Find(m_db, VK_FIND_SELF, false) > 0 && record.IsPartner() != u"1";
}

void CFrdDlg::OnAddGroup()
{
    // EditItem reads this flag while OnNew runs, and the edit dialog is modal, so the flag holds
    // long enough. If it stayed set, the next 增客户 would add a class group.
    m_bNewGroup = true;
    GetCodeList().OnNew();
    m_bNewGroup = false;
}

void CFrdDlg::OnAddPartner()
{
    if (GetCodeList().IsCommandEnabled(kAddPartner))
        GetCodeList().OnNew();
}

void CFrdDlg::OnOpenAll()
{
    // The menu command and button 1055 both end here, so the mode is checked again.
    if (m_nMode != 2 && m_nMode != 3)
        return;
    m_strLevelCode.clear();
    CloseOK();
}

bool CFrdDlg::EditItem(QString& code, bool isNew)
{
    if (!m_bMaintain)
        return false;
    // The flag decides for a new entry only. For an existing one the stored ISGOODS replaces this
    // value below.
    bool partner = !m_bNewGroup;
    if (isNew) {
        // The next free code of the level is proposed only when the caller brings none.
        if (code.isEmpty())
            code = CFrd(m_nType, m_strLevelCode).GetNextCode(m_db);
    } else {
        CFrd record(m_nType, code);
        if (record.Find(m_db, VK_FIND_SELF, false) <= 0)
            return false;
        partner = record.IsPartner() == u"1";
    }
    CFrdEditDlg dialog(m_db, m_nType, m_strLevelCode, code, isNew, partner, this);
    QPoint& position = m_positions[partner ? 1 + m_nType : 0];
    // A class group gets no captions, and so its attribute fields are left alone when it is
    // stored.
    if (partner)
        dialog.m_captions = m_captions;
    if (position != kUnset)
        dialog.m_position = position;
    if (dialog.DoModal() != IDOK)
        return false;
    // The record is already stored when DoModal returns IDOK, so just the code and the position
    // are passed on. A cancelled dialog changes neither.
    code = dialog.GetFullCode();
    position = dialog.m_position;
    return true;
}

bool CFrdDlg::CanDelete(const QString& code)
{
    if (!m_bMaintain)
        return false;
    CFrd record(m_nType, code);
    return CheckDeletable(record, m_db, this);
}

void CFrdDlg::DeleteItem(const QString& code)
{
    CFrd record(m_nType, code);
    // The row is read before it is deleted, and the log entry is written only if both steps
    // succeed.
    if (record.Find(m_db, VK_FIND_SELF, false) > 0 && record.Delete(m_db, true))
        CVkLogDb(8, 0, QStringLiteral("删除：%1_%2").arg(m_nType).arg(code));
}

JetDb* CFrdDlg::OpenPasteSource(const QString& path, std::unique_ptr<JetDb>& opened)
{
    return OpenInventoryPasteSource(path, opened, {QStringLiteral("Frd")}, this);
}

bool CFrdDlg::ChecksCutTarget()
{
    // Depends on ReadClipboard having set the type first. A cut from another type is carried out
    // as a copy, so its source stays in place.
    return m_nClipboardType == m_nType;
}

void CFrdDlg::CopyToClipboard(bool cut)
{
    QStringList texts;
    if (GetCodeList().GetSelectedTexts(texts) == 0)
        return;
    // The type goes last, behind the codes, where ReadClipboard takes it off again.
    texts << QString::number(m_nType);
    PutClipboardText(BuildListClipboardText(cut, m_db.GetName(), texts), GetListClipboardFormat());
}

int CFrdDlg::ReadClipboard(QStringList& codes, bool& cut)
{
    // The count includes the type line: three codes arrive as four lines and 3 is returned. One
    // line alone cannot hold both a code and a type, so it counts as nothing to paste.
    if (CVkCodeListDlg::ReadClipboard(codes, cut) <= 1)
        return 0;
    const QString type = codes.takeLast();
    bool ok = false;
    m_nClipboardType = type.toInt(&ok);
    if (!ok || m_nClipboardType < 0 || m_nClipboardType > 3)
        return 0;
    return int(codes.size());
}

bool CFrdDlg::PasteItem(JetDb& source, const QString& code, QString& newCode, bool cut)
{
    CFrd original(m_nClipboardType, code);
    if (original.Find(source, VK_FIND_SELF, false) <= 0)
        return false;
    CFrd copy(original);
    copy.Type() = QString::number(m_nType);
    copy.Code() = newCode;
    // A move keeps the row and changes its code, with the original passed as the old state. Across
    // types the partner would change its key, so the row is copied even after a cut.
    const bool move = cut && m_nClipboardType == m_nType;
    if (move ? !copy.Modify(m_db, original, true) : !copy.Paste(m_db, source, original, true))
        return false;
    // Read back from the record, so that the caller and the log get the code it ended up with.
    newCode = copy.Code();
    CVkLogDb(8, 0,
             move ? QStringLiteral("移动：%1->%2").arg(code, newCode)
                  : QStringLiteral("复制：%1 %2_%3->%4 %5_%6")
                        .arg(source.GetName(), QString::number(m_nClipboardType), code, m_db.GetName(),
                             QString::number(m_nType), newCode));
    return true;
}

bool CFrdDlg::OnCommand(int id)
{
    // OnAddGroup does not test the right itself, so it is tested here. OnAddPartner asks
    // IsCommandEnabled instead.
    const auto addGroup = [this] {
        if (m_bMaintain)
            OnAddGroup();
    };
    return OnListButton(id, {1053, 1054, 1066, 1009, 1003},
                        {{1055, [this] { OnOpenAll(); }}, {1007, addGroup}, {1008, [this] { OnAddPartner(); }}}) ||
           CVkCodeListDlg::OnCommand(id);
}

// ---------------------------------------------------------------- CFrdEditDlg

CFrdEditDlg::CFrdEditDlg(JetDb& database, int type, const QString& parent, const QString& code, bool isNew,
                         bool isPartner, QWidget* parentWindow)
    : CInvCodeEditDlg(920, parentWindow), m_db(database), m_nType(type), m_strParent(parent), m_strCode(code),
      m_bNew(isNew), m_bPartner(isPartner)
{
    // The caller may set another position before DoModal. If this one remains, OnInitDialog does
    // not move the dialog.
    m_position = kUnset;
    m_nPlacement = 10;
    m_bRememberOnCancel = false;
    BuildLayout(NewCodeGrid(1052), 1);
}

bool CFrdEditDlg::OnInitDialog()
{
    m_record = CFrd(m_nType, m_strCode);
    CFrd parent(m_nType, m_strParent);
    // StartEditing works on m_record before m_old is taken from it. Modify needs m_old as the row
    // stood before the edit.
    StartEditing(m_strParent, m_strCode, m_bNew, parent, m_record, m_captions, m_db);
    if (m_bNew)
        m_record.IsPartner() = m_bPartner ? QStringLiteral("1") : QStringLiteral("0");
    else
        m_old = m_record;
    m_attributes.clear();
    // All ten attributes are loaded, also those without a caption, so the indexes match NT0 to
    // NT9.
    for (int i = 0; i < 10; ++i)
        m_attributes << m_record.m_textValues.value(CFrd::NT0 + i);
    setWindowTitle(m_bNew ? (m_bPartner ? QStringLiteral("新增客户...") : QStringLiteral("新增类组..."))
                          : (m_bPartner ? QStringLiteral("修改客户...") : QStringLiteral("修改类组...")));
    m_strName = m_record.Name();
    // A limit of 0 or less would make typing impossible, so one character stays allowed.
    m_pLevel->setMaxLength(std::max(m_nMaxLevel, 1));
    m_pName->SetInputType(QStringLiteral("STRING NOT |[]'"), 50);
    m_pName->setMaxLength(50);
    CInvCodeEditDlg::OnInitDialog();
    FitToShownControls(this);
    if (m_position != kUnset)
        move(m_position);
    return true;
}

bool CFrdEditDlg::ValidateInput()
{
    // The level is a whole number: "007" is stored as 7, text not starting with a digit as 0.
    m_strLevel = QString::number(ScanDecimalInt(m_strLevel.trimmed()));
    // The number is written back to the field at once, so the operator sees "7" for "007" even
    // when storing then fails.
    m_pLevel->setText(m_strLevel);
    const QString code = m_strPrefix + m_strLevel;

    // The changes go into a copy. If storing fails, m_record and m_old are untouched and the
    // operator can try again.
    CFrd record(m_record);
    record.Type() = QString::number(m_nType);
    record.Code() = code;
    record.Name() = m_strName;
    // The depth follows from the dashes: prefix "01-" and level "7" give "01-7" with one dash, so
    // CLAS is 2.
    record.m_longValues[CFrd::CLAS] = int(code.count(u'-')) + 1;
    // With three captions NT0 to NT2 are written, while NT3 to NT9 keep what the row held.
    for (int i = 0; i < 10; ++i)
        if (i < m_captions.size())
            record.m_textValues[CFrd::NT0 + i] = m_attributes[i];
    if (m_bNew ? !record.Insert(m_db, true) : !record.Modify(m_db, m_old, true))
        return false;
    CVkLogDb(8, 0,
             m_bNew ? QStringLiteral("增加：%1_%2").arg(m_nType).arg(code)
                    : QStringLiteral("修改：%1_%2->%3_%4")
                          .arg(m_old.m_textValues.value(CFrd::YW), m_strCode, QString::number(m_nType), code));
    m_record = record;
    m_position = pos();
    // From here on m_strParent holds the stored code, which GetFullCode returns. Before OK it is
    // still the parent.
    m_strParent = code;
    return true;
}
