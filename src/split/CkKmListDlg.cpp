/*
 * Shows the project subjects of one category a level at a time and carries out edits, copies,
 * pastes and picks on them. The state the methods share is m_nCategory and m_strLevelCode, the
 * parent whose children are listed; Full() joins the two into the code that CCkKm works with, and
 * mid(1) takes the digit off again. FillList redraws everything from that pair, so code that
 * changes either one calls it afterwards. Buttons go through OnCommand to the list, which calls
 * back into overrides such as EditItem. Level lengths exist both in the database and in the
 * CCkType object in memory, and the two must change together. A smaller dialog at the end edits a
 * category's name and quantity flag.
 */
#include "split/CkKmListDlg.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkDwListDlg.h"
#include "split/CkKm.h"
#include "split/CkKmDlg.h"
#include "split/CkType.h"
#include "ui/ListClipboard.h"
#include "ui/VkListCommands.h"
#include "ui/VkProgressDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Bounds both the choices in the level-length combo and the codes that CanEnterLevel lets the
// operator open.
constexpr int kMaxProjectCodeLength = 15;  // without the category digit

QString Number(double value, int minDecimals, int maxDecimals)
{
    return FormatNumber(value, 0, minDecimals, maxDecimals).trimmed();
}

} // namespace

// Splits code into category and project code: "30102" gives category 3 and level code "0102", and
// an empty code becomes "0", the top of category 0. The opening-mode fields still have their
// defaults here, because the opener sets them after construction; whatever depends on them waits
// for InitControls or FillList.
CCkKmListDlg::CCkKmListDlg(JetDb& db, int kind, const QString& code, bool categorySwitch, QWidget* parent)
    : CVkCodeListDlg(IDD, IDC_LIST, &db, kind, parent), m_db(db), m_bEditRight(HasFunctionRight(1, QStringLiteral("11"))),
      m_bCategorySwitch(categorySwitch)
{
    const QString start = code.isEmpty() ? QStringLiteral("0") : code;
    m_nCategory = start.left(1).toInt();
    // toInt() gives 0 for a character that is no digit, which would pass for category 0. The
    // explicit test turns it into -1, which OnListReady reports before it closes the dialog.
    if (!start.left(1).at(0).isDigit())
        m_nCategory = -1;
    m_strLevelCode = start.mid(1);
    m_strSeparator.clear();

    m_pCategory = new QComboBox(this);
    SetControlId(m_pCategory, IDC_CATEGORY);
    m_pLevelLength = new QComboBox(this);
    SetControlId(m_pLevelLength, IDC_LEVEL_LENGTH);
    auto* top = new QHBoxLayout;
    top->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&P.项  目："), m_pCategory));
    top->addWidget(m_pCategory, 1);
    top->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&L.当前项目科目级长："), m_pLevelLength));
    top->addWidget(m_pLevelLength);
    top->addWidget(MakeDlgLabel(this, 0, QStringLiteral("位")));

    m_pParent = new QLineEdit(this);
    SetControlId(m_pParent, IDC_PARENT);
    m_pParent->setReadOnly(true);
    auto* parentRow = new QHBoxLayout;
    parentRow->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&F.父科目："), m_pParent));
    parentRow->addWidget(m_pParent, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(MakeButton(IDC_NEW, QStringLiteral("&A.新增")));
    buttons->addWidget(MakeButton(IDC_MODIFY, QStringLiteral("&M.修改")));
    buttons->addWidget(MakeButton(IDC_DELETE, QStringLiteral("&D.删除")));
    buttons->addWidget(MakeButton(IDC_CATEGORY_NAME, QStringLiteral("项目名")));
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&O.打开")));
    m_pBack = MakeButton(IDC_BACK, QStringLiteral("&X.关闭"));
    buttons->addWidget(m_pBack);
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(&GetCodeList(), 1);
    // Tab reads the form from the project lists at the top down to the codes, which the base
    // dialog made first. The list takes no focus itself (its view does), and Qt leaves the
    // order as it was for a widget without focus.
    setTabOrder(m_pLevelLength, m_pParent);
    setTabOrder(m_pParent, GetCodeList().focusProxy());
    middle->addLayout(buttons);

    m_pTotals = new QWidget(this);
    m_pTotalSide = MakeDlgLabel(m_pTotals, IDC_TOTAL_SIDE, QString());
    m_pTotalAmount = MakeDlgLabel(m_pTotals, IDC_TOTAL_AMOUNT, QString());
    auto* totals = new QHBoxLayout(m_pTotals);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->addWidget(MakeDlgLabel(m_pTotals, IDC_TOTAL_CAPTION, QStringLiteral("年初余额合计：")));
    totals->addWidget(m_pTotalSide);
    totals->addWidget(m_pTotalAmount);
    totals->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(parentRow);
    layout->addLayout(middle, 1);
    layout->addWidget(m_pTotals);
    resize(560, 380);

    // activated fires only when the operator chooses an item, not on setCurrentIndex, so refilling
    // the combos from code does not start a change. In both combos the index is itself the value:
    // the length here, the category digit below.
    connect(m_pLevelLength, &QComboBox::activated, this, [this](int index) { ChangeLevelLength(index); });
    connect(m_pCategory, &QComboBox::activated, this, [this](int index) { ChangeCategory(index); });
}

void CCkKmListDlg::InitControls()
{
    setWindowTitle(QStringLiteral("项目科目表"));
    // The opening mode is known only now, since the opener sets it between the constructor and
    // DoModal.
    if (m_nOpeningMode < 0)
        m_pTotals->hide();
    CCkKm::FillProjectCombo(m_pCategory, m_db);
    // Relies on the combo listing the categories in digit order from 0. An index of -1 leaves
    // nothing chosen.
    m_pCategory->setCurrentIndex(m_nCategory);
    m_pCategory->setEnabled(m_bCategorySwitch);
    GetDlgItem(IDC_CATEGORY_NAME)->setEnabled(m_bEditRight);
    m_pLevelLength->setEnabled(m_bEditRight);
    FillLevelLengths();
}

// Cuts the typed code from the right until a prefix exists and is not a lowest-level subject. With
// "010203" typed and only "01" a parent, it tries "010203", "01020", "0102" and "010" before it
// stops at "01". The whole code is tried first, so a typed parent opens its own children. If no
// prefix fits, the level code stays empty and the top level is shown.
void CCkKmListDlg::StartAtTypedCode()
{
    m_strTyped = m_strLevelCode;
    m_strLevelCode.clear();
    for (qsizetype n = m_strTyped.size(); n > 0; --n) {
        const QString parent = m_strTyped.left(n);
        if (CodeExists(parent) && !IsLowestLevel(parent)) {
            m_strLevelCode = parent;
            break;
        }
    }
}

void CCkKmListDlg::OnListReady()
{
    // Runs once the list has its rows, because the nearest code can only be looked for among them.
    if (!m_strTyped.isEmpty())
        FocusNearestCode(GetCodeList(), m_strTyped);
    for (int id : {IDC_NEW, IDC_MODIFY, IDC_DELETE})
        GetDlgItem(id)->setEnabled(m_bEditRight);
    // The constructor's -1 for a code without a leading digit ends up here.
    if (m_nCategory < 0 || m_nCategory > 9) {
        VkMessageBox(QStringLiteral("异常！"), MB_ICONERROR);
        EndDialog(IDCANCEL);
    }
}

// Offers the possible lengths of the level being listed, which is the one below the parent. Parent
// levels -1 to 4 give listed levels 0 to 5, the six that StoreLevelLength has keys for; beyond
// that the combo stays empty.
void CCkKmListDlg::FillLevelLengths()
{
    const QSignalBlocker block(m_pLevelLength);
    m_pLevelLength->clear();
    const int level = GetCkCodeLevel(Full(m_strLevelCode));
    if (level < -1 || level > 4)
        return;
    const int listed = level + 1;
    const int current = GetCkLevelLength(m_nCategory, listed);
    // The other levels keep their lengths, and this one may take what they leave of the 15 digits.
    // If the levels add up to 8 and this one has 2, the others use 6 and the choices run from 0 to
    // 15 - 8 + 2 = 9.
    const int most = kMaxProjectCodeLength - GetCkCodeLengthToLevel(m_nCategory, 5) + current;
    // Starting at 0 makes each item's index equal to its length; setCurrentIndex below and the
    // activated handler both depend on that.
    for (int n = 0; n <= most; ++n)
        m_pLevelLength->addItem(QString::number(n));
    m_pLevelLength->setCurrentIndex(current);
}

void CCkKmListDlg::StoreLevelLength(int level, int length)
{
    CCkType* type = GetCkType();
    // Each category takes six consecutive keys, one per level: category 3, level 2 is key 20.
    const int key = m_nCategory * 6 + level;
    {
        JetTransaction transaction(m_db);
        CSysCsTab table(&m_db);
        // Delete first, then insert if needed, so that a key never has two rows and going back to
        // the default leaves none. The structure in memory is reset before the comparison below,
        // so that GetCkCodeLength answers with the default and not with the length stored until
        // now.
        table.Delete(kCkCodeStructureCs, key);
        if (type)
            type->ResetCodeStructure();
        // The default length is kept as no row.
        if (length != GetCkCodeLength(key)) {
            CSysCsTab row;
            row.Set(kCkCodeStructureCs, key, QString(), QString::number(length));
            table.Insert(row);
        }
        transaction.commit();
    }
    // Reads the stored rows back after the reset, so that later code lengths and levels follow the
    // new value. When ChangeLevelLength is the caller, this still runs inside its outer
    // transaction.
    if (type)
        type->LoadCodeStructure(m_db);
}

// Changes the length of the level below the current parent. The parent's own code keeps its
// length, so m_strLevelCode stays valid throughout. Declining the question, a refusal by
// CCkKm::ChangeLevelLength and a database error all leave changed false, and the combo is then set
// back to the length still in force.
void CCkKmListDlg::ChangeLevelLength(int length)
{
    const int level = GetCkCodeLevel(Full(m_strLevelCode)) + 1;
    const int old = GetCkLevelLength(m_nCategory, level);
    // Choosing the same length again needs no question, and a combo without a choice gives -1.
    if (length == old || length < 0)
        return;
    bool changed = false;
    if (VkMessageBox(QStringLiteral("真的要修改项目科目代码的长度吗？"), MB_ICONQUESTION | MB_YESNO, QString(), this) ==
        IDYES) {
        // The lengths in memory before the change: what the file holds after an undone one.
        CCkType* type = GetCkType();
        const CSysCsTabArray kept = type ? type->GetCodeStructure() : CSysCsTabArray();
        try {
            // A choice in the box is no command: a file another operator holds is asked about
            // here, and 重试 runs the change again.
            RunRetryingBusyFile([&] {
                // A retry starts from the state before the first attempt. An earlier attempt may
                // already have set the flag or reloaded the lengths in memory, and rewriting the
                // codes must begin from the old lengths.
                changed = false;
                if (type)
                    type->SetCodeStructure(kept);
                // The codes and the stored length change together; the lengths in memory are
                // read back inside the transaction.
                JetTransaction transaction(m_db);
                if (CCkKm::ChangeLevelLength(m_db, m_nCategory, level, old, length)) {
                    StoreLevelLength(level, length);
                    // Reached only when the codes were rewritten and the length stored. On every
                    // other path the transaction goes out of scope without a commit.
                    transaction.commit();
                    changed = true;
                }
            }, this);
        } catch (const JetError& error) {
            changed = false;
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
        }
        // StoreLevelLength may have reset or reloaded the lengths in memory before the attempt
        // failed, so they are put back to match the file.
        if (!changed && type)
            type->SetCodeStructure(kept);
    }
    // The list follows the lengths; a file another operator holds is asked about here.
    RunRetryingBusyFile([&] {
        // An unchanged length only needs the combo corrected, since it still shows the operator's
        // choice. A level whose length became 0 cannot be listed, so the list goes back to the
        // parent's level; at the top there is no level to go back to, and the list is simply
        // refilled.
        if (!changed)
            FillLevelLengths();
        else if (length > 0 || m_strLevelCode.isEmpty())
            FillList();
        else
            GetCodeList().GoBack();
    }, this);
}

void CCkKmListDlg::ChangeCategory(int category)
{
    if (category == m_nCategory || category < 0)
        return;
    m_nCategory = category;
    // The parent code belongs to the category just left, so the new one starts at its top level.
    m_strLevelCode.clear();
    // A choice in the box is no command: a file another operator holds is asked about here.
    RunRetryingBusyFile([this] { FillList(); }, this);
}

// Rebuilds the columns for the category's quantity flag and the opening mode. FillList adds its
// cells in this same order under the same conditions, so a column added or moved here needs the
// same change there.
void CCkKmListDlg::SetColumns(bool quantity)
{
    CVkCodeList& list = GetCodeList();
    while (list.DeleteColumn(0)) {
    }
    QStringList names{QStringLiteral("代码"), QStringLiteral("名称")};
    // Outside the opening mode the name column gives up 50 for the unit column, so the widths add
    // up to 400 either way: 100 + 300, or 100 + 250 + 50.
    QList<int> widths{100, m_nOpeningMode >= 0 ? 150 : (6 - int(quantity)) * 50};
    // Runs parallel to names and widths; GetListColumnFormat looks the alignment up by column
    // index.
    m_columnFormats = {LVCFMT_LEFT, LVCFMT_LEFT};
    if (quantity) {
        names << QStringLiteral("单位");
        widths << 50;
        m_columnFormats << LVCFMT_LEFT;
    }
    if (m_nOpeningMode >= 0) {
        names << QStringLiteral("方向");
        widths << 50;
        m_columnFormats << LVCFMT_CENTER;
        if (quantity) {
            names << QStringLiteral("数量") << QStringLiteral("单价");
            widths << 60 << 70;
            m_columnFormats << LVCFMT_RIGHT << LVCFMT_RIGHT;
        }
        names << QStringLiteral("金额");
        widths << 100;
        m_columnFormats << LVCFMT_RIGHT;
    }
    list.InsertColumns(names, widths);
}

// Redraws the whole dialog for the current category and parent: parent line, back button, both
// combos, columns, rows and, in the opening mode, the total. It changes no stored data, so it can
// be called again after any change or retry.
void CCkKmListDlg::FillList()
{
    CVkCodeList& list = GetCodeList();
    CCkKm parent(Full(m_strLevelCode));
    if (!m_strLevelCode.isEmpty() && parent.Find(m_db, 0) > 0)
        m_pParent->setText(QStringLiteral("(%1)%2").arg(m_strLevelCode, parent.NA));
    else
        m_pParent->clear();
    // At the top level the button closes the dialog, below it the button goes up one level;
    // OnCommand makes the same test on m_strLevelCode.
    m_pBack->setText(m_strLevelCode.isEmpty() ? QStringLiteral("&X.关闭") : QStringLiteral("&X.后退"));
    {
        const QSignalBlocker block(m_pCategory);
        m_pCategory->setCurrentIndex(m_nCategory);
    }
    FillLevelLengths();

    int quantity = 0;
    QString categoryName;
    CCkKm::GetProjectInfo(m_nCategory, quantity, categoryName, m_db);
    CCkKmArray children;
    QList<double> amounts, quantities;
    if (m_nOpeningMode >= 0) {
        int ownLine = 0;
        CCkKm(Full(m_strLevelCode))
            .LoadChildBalances(m_strSplitSubject, m_strOtherProject, m_strUnit, m_nOpeningMode, m_db, children, amounts,
                               quantities, ownLine);
    } else {
        CCkKm(Full(m_strLevelCode)).LoadList(m_db, children, 2);
    }

    list.DeleteAllItems();
    // The quantity flag may differ between categories and can be edited from this dialog, so the
    // columns are built anew on each fill, before any row is added.
    SetColumns(quantity != 0);
    double total = 0;
    for (int i = 0; i < children.size(); ++i) {
        const CCkKm& child = children[i];
        QStringList row{child.KNO.mid(1), child.NA};
        if (quantity)
            row << child.UN;
        if (m_nOpeningMode >= 0) {
            // value() gives 0 for an index past the end, so a child without a figure counts as
            // zero.
            const double amount = amounts.value(i), count = quantities.value(i);
            total += amount;
            // Balances are signed, with debit positive, but shown as a side and a figure. Amount
            // -250 with quantity -10 gives sign -1: side 贷, quantity 10, price -250 / -10 = 25,
            // amount 250. When the amount is practically zero the quantity decides the side, so a
            // balance held in quantity alone still shows one. The price stays blank when there is
            // no quantity to divide by.
            int sign = amount > 0.0001 ? 1 : amount < -0.0001 ? -1 : 0;
            if (sign == 0 && quantity)
                sign = count > 0.0001 ? 1 : count < -0.0001 ? -1 : 0;
            row << (sign > 0 ? QStringLiteral("借") : sign < 0 ? QStringLiteral("贷") : QString());
            if (quantity)
                row << Number(sign * count, 0, 4)
                    << (std::fabs(count) > 0.000001 ? Number(amount / count, 2, 4) : QString());
            row << Number(sign * amount, 2, 2);
        }
        list.AddRow(row);
    }
    if (m_nOpeningMode >= 0) {
        // The total adds the signed amounts of the listed children, so debits and credits cancel
        // out. A remainder within 0.00001 of zero counts as balanced (平) and absorbs rounding in
        // the sum.
        m_pTotalSide->setText(total > 0.00001     ? QStringLiteral("借")
                              : total >= -0.00001 ? QStringLiteral("平")
                                                  : QStringLiteral("贷"));
        m_pTotalAmount->setText(Number(std::fabs(total), 2, 2));
    }
    list.setFocus(Qt::OtherFocusReason);
}

// Returning false keeps the command from its usual handling. In the opening mode, Open on a
// lowest-level row edits its balance and on any other row goes down a level; unless exactly one
// row is selected it does nothing. Paste is replaced by this dialog's own version.
bool CCkKmListDlg::FilterCommand(int command)
{
    CVkCodeList& list = GetCodeList();
    if (command == VkCmd::Open && m_nOpeningMode >= 0) {
        const QList<int> selected = list.GetSelectedItems();
        if (selected.size() == 1) {
            if (IsLowestLevel(list.GetItemText(selected.first(), 0)))
                list.OnModify();
            else
                list.GoForward();
        }
        return false;
    }
    if (command == VkCmd::Paste) {
        if (list.IsCommandAllowed(VkCmd::Paste))
            Paste();
        return false;
    }
    return true;
}

void CCkKmListDlg::PrepareListMenu(QMenu* popup)
{
    // actions() returns a list by value, so removing an action from the menu does not disturb the
    // loop.
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->data().toInt() == VkCmd::Cut) {
            popup->removeAction(action);
            delete action;
        }
}

// Menu and buttons share these rules through the list's IsCommandAllowed. Cut is refused for
// everyone, in line with CopyToClipboard, which ignores it.
bool CCkKmListDlg::IsListCommandAllowed(int command)
{
    const int selected = int(GetCodeList().GetSelectedItems().size());
    switch (command) {
    case VkCmd::New:
    case VkCmd::Paste:
        return m_bEditRight;
    case VkCmd::Open:
        return selected == 1;
    case VkCmd::Modify:
        return m_bEditRight && selected == 1;
    case VkCmd::Delete:
        return m_bEditRight && selected >= 1;
    case VkCmd::Cut:
        return false;
    default:
        return true;
    }
}

int CCkKmListDlg::GetListColumnFormat(int column)
{
    return m_columnFormats.value(column, LVCFMT_LEFT);
}

int CCkKmListDlg::GetListClipboardFormat()
{
    return kClipboardFormat;
}

// The codes are collected before the dialog ends, because callers read m_selectedCodes after
// DoModal returns. They keep the category digit, unlike the codes in the rows.
void CCkKmListDlg::CloseOK()
{
    m_selectedCodes.clear();
    CVkCodeList& list = GetCodeList();
    for (int row : list.GetSelectedItems())
        m_selectedCodes << Full(list.GetItemText(row, 0));
    EndDialog(IDOK);
}

bool CCkKmListDlg::CodeExists(const QString& code)
{
    return CCkKm(Full(code)).Find(m_db, 0) > 0;
}

bool CCkKmListDlg::IsCodeReferenced(const QString& code)
{
    return CCkKm(Full(code)).IsReferenced(m_db);
}

bool CCkKmListDlg::IsLowestLevel(const QString& code)
{
    return CCkKm(Full(code)).Find(m_db, 1) == 1;
}

// More than a test: it may write to the database and reload the code structure. A parent at level
// 1 whose level 2 has length 0 gets length 1 stored for level 2 before the list goes down. Parents
// outside levels 0 to 4 are refused, as no further level exists below 5.
bool CCkKmListDlg::CanEnterLevel(const QString& code)
{
    const int level = GetCkCodeLevel(Full(code));
    if (level < 0 || level > 4 || code.size() > kMaxProjectCodeLength)
        return false;
    // A level of length 0 is opened with length 1, so that the level can be listed.
    if (GetCkLevelLength(m_nCategory, level + 1) == 0)
        StoreLevelLength(level + 1, 1);
    return true;
}

QString CCkKmListDlg::GetParentCode(const QString& code)
{
    return CCkKm::GetParentCode(Full(code)).mid(1);
}

// code goes in as the selected row and comes back as the saved code, which the operator may have
// changed in the dialog. On cancel it is left as it was.
bool CCkKmListDlg::EditItem(QString& code, bool isNew)
{
    if (!m_bEditRight)
        return false;
    CCkKmDlg dialog(m_db, m_nCategory, m_strLevelCode, code, isNew, this);
    // The opening fields must be handed over before DoModal, since they make the dialog show and
    // store the balance.
    dialog.m_nOpeningMode = m_nOpeningMode;
    dialog.m_strSplitSubject = m_strSplitSubject;
    dialog.m_strOtherProject = m_strOtherProject;
    dialog.m_strUnit = m_strUnit;
    if (dialog.DoModal() != IDOK)
        return false;
    code = dialog.m_strSavedCode;
    return true;
}

bool CCkKmListDlg::CanDelete(const QString& code)
{
    QString message;
    if (CCkKm(Full(code)).CheckDelete(m_db, message))
        return true;
    VkMessageBox(message, MB_OK, QString(), this);
    return false;
}

void CCkKmListDlg::DeleteItem(const QString& code)
{
    CCkKm(Full(code)).Delete(m_db, true);
}

void CCkKmListDlg::CopyToClipboard(bool cut)
{
    if (cut)
        return;
    CVkCodeList& list = GetCodeList();
    QStringList codes;
    // Rows show codes without the category digit. The full code is copied so that Paste can find
    // the source subject whichever category is open by then.
    for (int row : list.GetSelectedItems())
        codes << Full(list.GetItemText(row, 0));
    if (!codes.isEmpty())
        PutClipboardText(BuildListClipboardText(false, m_db.GetName(), codes), kClipboardFormat);
}

// Pastes the copied subjects under the current parent, one at a time, from this database or from
// the one named on the clipboard. A failure or a cancelled retry ends the loop, but the list is
// still refilled and the subjects pasted up to then are selected.
void CCkKmListDlg::Paste()
{
    QStringList codes;
    bool cut = false;
    QString sourcePath;
    if (!ReadListClipboard(kClipboardFormat, codes, cut, sourcePath) || codes.isEmpty() || cut)
        return;
    // Pasting here would give a lowest-level subject children, and records that already refer to
    // it would then point to a parent. At the top level there is no such subject to check.
    if (!m_strLevelCode.isEmpty() && IsLowestLevel(m_strLevelCode) && IsCodeReferenced(m_strLevelCode)) {
        VkMessageBox(QStringLiteral("该项为最低级且已被引用，不能在此粘贴！"), MB_OK, QString(), this);
        return;
    }
    // source points either to m_db or to the other database, so opened has to outlive the loop and
    // is reset only after the last paste.
    std::unique_ptr<JetDb> opened;
    JetDb* source = &m_db;
    if (!SameDatabasePath(sourcePath, m_db.GetName())) {
        source = OpenListPasteSource(sourcePath, opened, this);
        if (!source)
            return;
    }
    QStringList pasted;
    {
        CVkProgressDlg progress(this);
        progress.Create(int(codes.size()), this);
        progress.Show();
        for (const QString& code : std::as_const(codes)) {
            progress.StepIt();
            // A busy file: 重试 pastes this code again, 取消 ends the paste here.
            QString newCode = code;
            bool done = false;
            try {
                if (!RunRetryingBusyFile([&] {
                        // Paste may change newCode, so each attempt starts again from the copied
                        // code.
                        newCode = code;
                        CCkKm pasting;
                        done = pasting.Paste(m_db, *source, Full(m_strLevelCode), newCode);
                    }, this))
                    break;
                // A subject that Paste turned down is left out of the selection, and the loop goes
                // on with the next one.
                if (done)
                    pasted << newCode;
            } catch (const JetError& error) {
                VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
                break;
            }
        }
        progress.Hide();
    }
    opened.reset();
    FillList();
    GetCodeList().SelectItemsByText(pasted);
}

// Returns true for the buttons handled here, even when a missing right or selection means that
// nothing happens; other ids go to the base dialog.
bool CCkKmListDlg::OnCommand(int id)
{
    CVkCodeList& list = GetCodeList();
    switch (id) {
    case IDC_NEW:
        if (m_bEditRight && list.IsCommandAllowed(VkCmd::New))
            list.OnNew();
        return true;
    case IDC_MODIFY:
        if (list.IsCommandAllowed(VkCmd::Modify))
            list.OnModify();
        return true;
    case IDC_DELETE:
        if (m_bEditRight && list.IsCommandAllowed(VkCmd::Delete))
            list.OnDelete();
        return true;
    case IDC_CATEGORY_NAME: {
        if (!m_bEditRight)
            return true;
        CCkProjectDlg dialog(m_nCategory, m_db, this);
        if (dialog.DoModal() == IDOK) {
            // The dialog may have changed the name shown in the combo and the quantity flag that
            // decides the columns, so both are refreshed. FillList also selects the current
            // category again in the refilled combo.
            CCkKm::FillProjectCombo(m_pCategory, m_db);
            FillList();
        }
        return true;
    }
    case IDC_BACK:
        if (!m_strLevelCode.isEmpty())
            list.GoBack();
        else
            EndDialog(IDCANCEL);
        return true;
    default:
        return CVkCodeListDlg::OnCommand(id);
    }
}

// Puts the category digit in front for the dialog and takes it off the result: category 3 with
// "0102" opens at "30102", and picking "30105" returns "0105". The category combo is locked, so
// the result belongs to the category asked for. On cancel, or with nothing selected, code keeps
// its value.
bool PickProjectSubject(JetDb& db, int category, QString& code, QWidget* parent)
{
    CCkKmListDlg dialog(db, CVkCodeListDlg::PickLowestMode, QString::number(category) + code, false, parent);
    if (dialog.DoModal() != IDOK || dialog.m_selectedCodes.isEmpty())
        return false;
    code = dialog.m_selectedCodes.first().mid(1);
    return true;
}

// ---------------------------------------------------------------- CCkProjectDlg

CCkProjectDlg::CCkProjectDlg(int category, JetDb& db, QWidget* parent)
    : CVkDlg(IDD, parent), m_nCategory(category), m_db(db)
{
    m_bEnterMovesFocus = false;
    m_pName = new QLineEdit(this);
    SetControlId(m_pName, IDC_NAME);
    m_pQuantity = new QCheckBox(QStringLiteral("数量核算："), this);
    SetControlId(m_pQuantity, IDC_QUANTITY);
    auto* layout = new QVBoxLayout(this);
    auto* number = new QHBoxLayout;
    number->addWidget(new QLabel(QStringLiteral("序    号："), this));
    number->addWidget(MakeDlgLabel(this, IDC_NUMBER, QString::number(category)), 1);
    layout->addLayout(number);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("名    称："), this));
    name->addWidget(m_pName, 1);
    layout->addLayout(name);
    layout->addWidget(m_pQuantity);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("确定")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消")));
    layout->addLayout(buttons);
}

// The fields are filled here from the stored settings, with a quantity flag other than 0 shown as
// ticked.
bool CCkProjectDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("项目名、项目核算方式"));
    m_pName->setMaxLength(40);
    int quantity = 0;
    QString name;
    CCkKm::GetProjectInfo(m_nCategory, quantity, name, m_db);
    m_pName->setText(name);
    m_pQuantity->setChecked(quantity != 0);
    return true;
}

// Does the saving itself and refuses nothing: the name is stored without surrounding spaces, even
// when empty, and the tick as 1 or 0. The caller refreshes its list after IDOK.
bool CCkProjectDlg::ValidateInput()
{
    CCkKm::SaveProjectInfo(m_nCategory, m_pQuantity->isChecked() ? 1 : 0, m_pName->text().trimmed(), m_db);
    return true;
}
