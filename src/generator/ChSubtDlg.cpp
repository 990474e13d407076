/*
 * Shows the goods tree of an inventory file level by level and edits its entries. The list dialog
 * supplies rows, permissions and record operations through overrides, while the code list it hosts
 * drives adding, opening and pasting. Two pieces of state steer it: the level code decides which
 * children are loaded, and the search text, when present, replaces that level by a name search and
 * blocks changes. Adding passes the wanted kind through a member flag that EditItem reads.
 * EditItem then opens the edit dialog, which checks the input, stores the record in a transaction
 * and hands the resulting code back to the list.
 */
#include "generator/ChSubtDlg.h"

#include "admin/VkLogDb.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "generator/InvDlgHelpers.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A stored number as the list shows it: blank for zero.
QString ListNumber(double value, int minDecimals, int maxDecimals)
{
    return FormatNumber(value, 0, minDecimals, maxDecimals).trimmed();
}

}  // namespace

// ---------------------------------------------------------------- CChSubtDlg

CChSubtDlg::CChSubtDlg(JetDb& database, int mode, const QString& code, QWidget* parent)
    : CVkCodeListDlg(917, 1000, &database, mode, parent), m_db(database),
      m_bMaintain(HasFunctionRight(7, QStringLiteral("02")))
{
    setWindowTitle(QStringLiteral("存货目录..."));
    // A trailing hyphen is dropped, so "1-2-" opens level "1-2"; the level code is used without
    // one when children are loaded.
    m_strLevelCode = code.endsWith(u'-') ? code.chopped(1) : code;

    m_pParentLine = new QLabel(this);
    SetControlId(m_pParentLine, 1010);
    m_pSearch = new CVkEdit(this);
    SetControlId(m_pSearch, 1096);
    m_pHint = new QLabel(this);
    SetControlId(m_pHint, 1065);
    // Each change of the text reloads the list. FillList also uses m_pClose, which is assigned
    // further down, so the search text must not be set before that.
    connect(m_pSearch, &QLineEdit::textChanged, this, [this] { FillList(); });

    auto* buttons = new QVBoxLayout;
    const QList<QPushButton*> made = MakeButtonColumn(
        buttons, {{1005, QStringLiteral("&O.打开")}, {1011, QStringLiteral("&I.进下级")}, {1006, QStringLiteral("&X.关闭")},
                  {1007, QStringLiteral("&Z.增类组")}, {1008, QStringLiteral("&N.增存货")}, {1009, QStringLiteral("&M.修改")},
                  {1003, QStringLiteral("&D.删除")}});
    // These picks go by position in the table above: index 2 is the close button, and the entries
    // from index 3 on are the ones that change data. Reordering the table means adjusting both
    // lines.
    m_pClose = made[2];
    m_changeButtons = made.mid(3);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("名称中包含："), this));
    search->addWidget(m_pSearch, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(m_pParentLine);
    left->addWidget(&GetCodeList(), 1);
    left->addLayout(search);
    left->addWidget(m_pHint);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(720, 420);
}

// The text is not trimmed, so even a single space switches the list to searching.
bool CChSubtDlg::IsSearching() const
{
    return !m_pSearch->text().isEmpty();
}

QString CChSubtDlg::GetParentLine() const
{
    return m_pParentLine->text();
}

void CChSubtDlg::InitControls()
{
    m_pSearch->setEnabled(true);
    m_pHint->hide();
    for (QPushButton* button : m_changeButtons)
        button->setEnabled(m_bMaintain);
}

// False means the command ends here, either refused during a search or already carried out; true
// lets it go on. The list's plain New command is redirected to adding a class group, so a goods
// item needs its own command, kAddItem.
bool CChSubtDlg::FilterCommand(int command)
{
    if (IsSearching() && VkCmd::IsOneOf(command, {VkCmd::New, VkCmd::Modify, VkCmd::Delete, kAddItem, VkCmd::Copy, VkCmd::Cut,
                                      VkCmd::Paste}))
        return false;
    if (command == kAddItem) {
        OnAddItem();
        return false;
    }
    if (command == VkCmd::New) {
        OnAddGroup();
        return false;
    }
    return true;
}

void CChSubtDlg::SetupColumns()
{
    // The record has ten attribute fields, NT0 to NT9, so further captions are cut off. Captions
    // and count are kept equal because FillList adds one cell per counted attribute.
    m_nAttributes = std::min(CSysCsTab(&m_db).GetValueList(11, m_captions), 10);
    m_captions = m_captions.mid(0, m_nAttributes);
    // The order must match the cells built in FillList and the column number tested in
    // GetListColumnFormat.
    QStringList names{QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("属性"), QStringLiteral("参考成本"),
                      QStringLiteral("税率％")};
    QList<int> widths{90, 180, 50, 90, 70};
    for (const QString& caption : m_captions) {
        names << caption;
        widths << 90;
    }
    GetCodeList().InsertColumns(names, widths);
}

// Reloads the rows for the current state. Browsing loads the children of m_strLevelCode in the
// record's default order; searching passes its own condition and sorts by code alone, so the level
// plays no part in the result.
void CChSubtDlg::FillList()
{
    CVkCodeList& list = GetCodeList();
    CChSubt level;
    CVkDataArray rows;
    const bool searching = IsSearching();
    if (searching) {
        m_pParentLine->clear();
        // The text is found as typed: its wildcard characters and quotes mean themselves.
        level.LoadList(m_db, rows, VK_FIND_CHILDREN,
                       QStringLiteral("Where NA Like '*%1*' And ISGOODS='1'")
                           .arg(JetEscape(JetLikeLiteral(m_pSearch->text()))),
                       QStringLiteral("Order By KNO"));
    } else {
        QString line;
        if (!m_strLevelCode.isEmpty()) {
            CChSubt current;
            current.Code() = m_strLevelCode;
            current.Find(m_db, VK_FIND_SELF, false);
            line = m_strLevelCode + QStringLiteral("  ") + current.Name();
        }
        m_pParentLine->setText(line);
        level.Code() = m_strLevelCode;
        level.LoadList(m_db, rows, VK_FIND_CHILDREN);
    }
    // The same button closes the dialog at the top level and steps back from a lower one, so its
    // caption follows the level code.
    m_pClose->setText(m_strLevelCode.isEmpty() ? QStringLiteral("&X.关闭") : QStringLiteral("&X.后退"));

    list.DeleteAllItems();
    for (int i = 0; i < rows.GetSize(); ++i) {
        const CVkData& row = rows[i];
        // Any value other than "0" is listed as goods, whereas IsLowestLevel and CanEnterLevel
        // compare with exactly "1" and "0".
        const bool item = row.m_textValues.value(CChSubt::ISGOODS) != u"0";
        QStringList texts{row.m_textValues.value(CChSubt::KNO), row.m_textValues.value(CChSubt::NA),
                          item ? QStringLiteral("存货") : QStringLiteral("类组"),
                          ListNumber(row.m_doubleValues.value(CChSubt::BEN), 2, 2),
                          ListNumber(row.m_doubleValues.value(CChSubt::TAXRATE), 0, 4)};
        for (int a = 0; a < m_nAttributes; ++a)
            texts << row.m_textValues.value(CChSubt::NT0 + a);
        list.AddRow(texts, item ? 1 : 0);
    }
    // During a search this runs on each keystroke, and taking the focus would pull the cursor out
    // of the search field.
    if (!searching)
        list.setFocus(Qt::OtherFocusReason);
}

void CChSubtDlg::PrepareListMenu(QMenu* popup)
{
    // Renames the list's New entry to name the class group it adds and puts the goods entry
    // directly above it.
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->data().toInt() == VkCmd::New) {
            action->setText(QStringLiteral("增类组(&Z)"));
            popup->insertAction(action, GetCodeList().MakeMenuAction(QStringLiteral("增存货(&N)\tCtrl+N"), kAddItem));
            break;
        }
}

// The tests run from the general to the particular: a search blocks changes, copying and moving; a
// missing right blocks changes but leaves copying; opening and modifying finally need exactly one
// selected row.
bool CChSubtDlg::IsListCommandAllowed(int command)
{
    if (IsSearching() && VkCmd::IsOneOf(command, {VkCmd::New, VkCmd::Modify, VkCmd::Delete, VkCmd::MoveUp, VkCmd::MoveDown,
                                      kAddItem, VkCmd::Copy, VkCmd::Cut, VkCmd::Paste}))
        return false;
    if (!m_bMaintain && VkCmd::IsOneOf(command, {VkCmd::New, VkCmd::Modify, VkCmd::Delete, kAddItem, VkCmd::Cut, VkCmd::Paste}))
        return false;
    if (command == VkCmd::Open || command == VkCmd::Modify)
        return GetCodeList().GetSelectedCount() == 1;
    return true;
}

void CChSubtDlg::CollectListIcons(QList<int>& iconIds)
{
    iconIds << 600 << 650;
}

int CChSubtDlg::GetListColumnFormat(int column)
{
    return column == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT;
}

bool CChSubtDlg::CodeExists(const QString& code)
{
    CChSubt record;
    record.Code() = code;
    return record.Find(m_db, VK_FIND_SELF, false) > 0;
}

bool CChSubtDlg::IsCodeReferenced(const QString& code)
{
    CChSubt record;
    record.Code() = code;
    return record.IsReferenced(m_db) != 0;
}

bool CChSubtDlg::IsLowestLevel(const QString& code)
{
    CChSubt record;
    record.Code() = code;
    return record.Find(m_db, VK_FIND_SELF, false) > 0 && record.IsGoods() == u"1";
}

bool CChSubtDlg::CanEnterLevel(const QString& code)
{
    CChSubt record;
    record.Code() = code;
    // A child code is at least two characters longer, a hyphen and a digit, so a 12-character code
    // can still have a child of 14 characters while a 13-character one is refused.
    return code.size() < 13 && record.Find(m_db, VK_FIND_SELF, false) > 0 && record.IsGoods() == u"0";
}

void CChSubtDlg::OnAddGroup()
{
    if (IsSearching())
        return;
    // The flag tells EditItem which kind to create. It goes back to true after OnNew, since a
    // goods item is the default kind.
    m_bAddItem = false;
    GetCodeList().OnNew();
    m_bAddItem = true;
}

void CChSubtDlg::OnAddItem()
{
    if (!GetCodeList().IsCommandEnabled(kAddItem))
        return;
    m_bAddItem = true;
    GetCodeList().OnNew();
}

// Runs the edit dialog for one entry. For a new entry the kind comes from m_bAddItem; for an
// existing one the stored row decides, whatever the flag says. On success the code parameter
// receives the code as stored, which the user may have changed in the dialog.
bool CChSubtDlg::EditItem(QString& code, bool isNew)
{
    if (!m_bMaintain)
        return false;
    bool item = m_bAddItem;
    if (isNew) {
        if (code.isEmpty())
            code = CChSubt().GetNextCode(m_db);
    } else {
        CChSubt record;
        record.Code() = code;
        if (record.Find(m_db, VK_FIND_SELF, false) <= 0)
            return false;
        item = record.IsGoods() == u"1";
    }
    CChSubtEditDlg dialog(m_db, m_strLevelCode, code, isNew, item, this);
    // A class group gets no captions, and with an empty list the edit dialog leaves the attribute
    // values as they were.
    if (item)
        dialog.m_captions = m_captions;
    if (dialog.DoModal() != IDOK) {
        m_bAddItem = true;
        return false;
    }
    code = dialog.GetFullCode();
    return true;
}

bool CChSubtDlg::CanDelete(const QString& code)
{
    if (!m_bMaintain)
        return false;
    CChSubt record;
    record.Code() = code;
    return CheckDeletable(record, m_db, this);
}

void CChSubtDlg::DeleteItem(const QString& code)
{
    CChSubt record;
    record.Code() = code;
    // The log entry is written only when the record was found and its deletion succeeded.
    if (record.Find(m_db, VK_FIND_SELF, false) > 0 && record.Delete(m_db, true))
        CVkLogDb(7, 1, QStringLiteral("删除：%1").arg(code));
}

// Stores a copied or cut entry under newCode. A cut is a Modify from the original to the new code
// within m_db, while a copy goes through Paste, which also gets the source database. The code is
// read back from the record so that the caller and the log see the final one.
bool CChSubtDlg::PasteItem(JetDb& source, const QString& code, QString& newCode, bool cut)
{
    CChSubt original;
    original.Code() = code;
    if (original.Find(source, VK_FIND_SELF, false) <= 0)
        return false;
    CChSubt copy(original);
    copy.Code() = newCode;
    if (cut ? !copy.Modify(m_db, original, true) : !copy.Paste(m_db, source, original, true))
        return false;
    newCode = copy.Code();
    CVkLogDb(7, 1,
             cut ? QStringLiteral("移动：%1->%2").arg(code, newCode)
                 : QStringLiteral("复制：%1 %2->%3 %4").arg(source.GetName(), code, m_db.GetName(), newCode));
    return true;
}

JetDb* CChSubtDlg::OpenPasteSource(const QString& path, std::unique_ptr<JetDb>& opened)
{
    return OpenInventoryPasteSource(path, opened, {}, this);
}

bool CChSubtDlg::OnCommand(int id)
{
    // The first list goes by position: open, enter level, close, modify, delete. The two add
    // buttons bring their own handlers, and ids not handled here go to the base class.
    return OnListButton(id, {1005, 1011, 1006, 1009, 1003},
                        {{1007, [this] { OnAddGroup(); }}, {1008, [this] { OnAddItem(); }}}) ||
           CVkCodeListDlg::OnCommand(id);
}

// ---------------------------------------------------------------- CChSubtEditDlg

CChSubtEditDlg::CChSubtEditDlg(JetDb& database, const QString& parent, const QString& code, bool isNew, bool isItem,
                               QWidget* parentWindow)
    : CInvCodeEditDlg(918, parentWindow), m_db(database), m_strParent(parent), m_strCode(code), m_bNew(isNew),
      m_bItem(isItem)
{
    m_pCostLabel = new QLabel(QStringLiteral("参考成本:"), this);
    SetControlId(m_pCostLabel, 1025);
    m_pCost = new CVkEdit(this);
    SetControlId(m_pCost, 1026);
    m_pRate = new CVkEdit(this);
    SetControlId(m_pRate, 1094);

    QGridLayout* grid = NewCodeGrid(1024);
    grid->addWidget(m_pCostLabel, 1, 0);
    grid->addWidget(m_pCost, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("税率％:"), this), 1, 3);
    grid->addWidget(m_pRate, 1, 4);
    BuildLayout(grid, 2);
}

bool CChSubtEditDlg::OnInitDialog()
{
    m_record.Code() = m_strCode;
    CChSubt parent;
    parent.Code() = m_strParent;
    // StartEditing prepares m_record, so the kind of a new record and the m_old snapshot of an
    // existing one are set only afterwards. ValidateInput needs that snapshot both for Modify and
    // to detect a changed rate.
    StartEditing(m_strParent, m_strCode, m_bNew, parent, m_record, m_captions, m_db);
    if (m_bNew)
        m_record.IsGoods() = m_bItem ? QStringLiteral("1") : QStringLiteral("0");
    else
        m_old = m_record;
    m_pCostLabel->setVisible(m_bItem);
    m_pCost->setVisible(m_bItem);
    m_pCost->setEnabled(m_bItem);
    setWindowTitle(m_bNew ? (m_bItem ? QStringLiteral("新增存货...") : QStringLiteral("新增类组..."))
                          : (m_bItem ? QStringLiteral("修改存货...") : QStringLiteral("修改类组...")));
    m_strName = m_record.Name();
    const double cost = m_record.Cost();
    // Zero is shown as an empty field, for the cost as for the rate.
    m_strCost = cost == 0.0 ? QString() : QString::number(cost, 'f', 2);
    // The rate is shown to four decimals; text left as shown keeps the stored rate exactly.
    const double rate = m_record.TaxRate();
    m_strRate = m_strShownRate = rate == 0.0 ? QString() : QString::number(rate, 'f', 4);
    m_attributes.clear();
    for (int i = 0; i < 10; ++i)
        m_attributes << m_record.m_textValues.value(CChSubt::NT0 + i);
    m_pLevel->SetInputType(QStringLiteral("STRING DIGIT"), m_nMaxLevel);
    m_pLevel->setMaxLength(std::max(m_nMaxLevel, 1));
    m_pName->SetInputType(QStringLiteral("STRING NOT |[]'"), 50);
    m_pName->setMaxLength(50);
    m_pCost->SetInputType(QStringLiteral("NUMBER"), 14);
    m_pRate->SetInputType(QStringLiteral("NUMBER"), 8, 4);
    m_pRate->setMaxLength(8);
    CInvCodeEditDlg::OnInitDialog();
    // The size is fitted last because the cost controls are hidden for a class group.
    FitToShownControls(this);
    return true;
}

// Moves cost and rate between controls and strings, and leaves the remaining fields to the base
// class. ValidateInput works on these strings, not on the controls.
bool CChSubtEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strCost = m_pCost->text();
        m_strRate = m_pRate->text();
    } else {
        m_pCost->setText(m_strCost);
        m_pRate->setText(m_strRate);
    }
    return CInvCodeEditDlg::DoDataExchange(saveAndValidate);
}

bool CChSubtEditDlg::ValidateInput()
{
    const QString level = m_strLevel.trimmed();
    // The level passes through a number, which drops leading zeros: prefix "1-" with "03" gives
    // "1-3".
    const QString code = level.isEmpty() ? QString() : m_strPrefix + QString::number(ScanDecimalInt(level));
    const double storedRate = m_record.TaxRate();
    // A stored 33.33333 is shown as "33.3333"; if that text is unchanged, 33.33333 is kept instead
    // of being rounded.
    const double rate = m_strRate == m_strShownRate ? storedRate : StrToDouble(m_strRate);
    // The small margins absorb floating-point error around the limits 0 and 100.
    if (rate < -0.000001 || rate - 100 > 0.001)
        return RefuseInput(this, QStringLiteral("税率不合理！"), m_pRate);

    // Starting from a copy of m_record keeps the fields this dialog does not offer, including
    // attributes beyond the captions in use.
    CChSubt record(m_record);
    record.Code() = code;
    record.Name() = m_strName;
    // The depth is the number of hyphens plus one, so "1-3" gets 2.
    record.m_longValues[CChSubt::CLAS] = int(code.count(u'-')) + 1;
    record.Cost() = m_bItem ? StrToDouble(m_strCost) : 0.0;
    record.TaxRate() = rate;
    for (int i = 0; i < 10; ++i)
        if (i < m_captions.size())
            record.m_textValues[CChSubt::NT0 + i] = m_attributes[i];
    // Record and descendants are stored together: a failed Insert or Modify returns before the
    // commit. UpdateChildrenTaxRate searches by the record's new code, so it has to follow Modify.
    JetTransaction transaction(m_db);
    if (m_bNew ? !record.Insert(m_db, true) : !record.Modify(m_db, m_old, true))
        return false;
    // A class group's new rate reaches every descendant, in the same step.
    if (!m_bNew && !m_bItem && std::fabs(rate - m_old.TaxRate()) > 0.0001)
        record.UpdateChildrenTaxRate(m_db);
    transaction.commit();
    // Logged after the commit, so that the entry describes a change that was stored.
    CVkLogDb(7, 1, m_bNew ? QStringLiteral("增加：%1").arg(code) : QStringLiteral("修改：%1->%2").arg(m_strCode, code));
    m_record = record;
    // From here on m_strParent holds the entry's own code, because GetFullCode returns this member
    // to EditItem.
    m_strParent = code;
    return true;
}
