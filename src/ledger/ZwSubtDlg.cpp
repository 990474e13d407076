/*
 * Shows one level of the subject tree, the children of m_strLevelCode, and serves three uses:
 * picking subjects and months for a query, maintaining subjects, and adjusting opening balances.
 * InitControls shows the rows that fit the use, and FillList rebuilds the list, captions and
 * totals from the database. Buttons arrive through OnCommand and list commands through
 * FilterCommand, and both lead to the list's own commands or to the methods here. The user's
 * choices are left in members filled by DoDataExchange, ChooseFocused and CloseOK.
 */
#include "ledger/ZwSubtDlg.h"

#include "admin/VkLogDb.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "ledger/ZwOpenBal.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwSubtAttrDlg.h"
#include "ledger/ZwSubtEditDlg.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kAttributes = 43500;
constexpr int kChooseFocused = 43523;

QLabel* Label(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // A caption with id 0 gets no object name and so cannot be looked up by id.
    if (id)
        label->setObjectName(QString::number(id));
    return label;
}

} // namespace

// A query takes precedence: with `query` set, m_nOpenBalance becomes 0 whatever was passed, so the
// later tests see one use at a time. The `unreviewed` argument also starts m_nCounter, because the
// single-entry books show the counter-account box in place of the unreviewed one; on leaving, the
// value is copied back to m_nUnreviewed.
CZwSubtDlg::CZwSubtDlg(int ledger, JetDb& db, int kind, const QString& code, int query, int openBalance,
                       int unreviewed, int ownBook, int multiColumn, int hideEmpty, QWidget* parent)
    : CVkCodeListDlg(860, 1002, &db, kind, parent), m_nUnreviewed(unreviewed), m_nOwnBook(ownBook),
      m_nCounter(unreviewed), m_nMultiColumn(multiColumn), m_nHideEmpty(hideEmpty), m_db(db), m_nLedger(ledger),
      m_nQuery(query), m_nOpenBalance(query ? 0 : openBalance),
      m_bMaintain(HasFunctionRight(ledger ? 1 : 2, QStringLiteral("11")))
{
    // A code given with a trailing hyphen names the level below it: "1002-" opens the children of
    // 1002.
    m_strLevelCode = code.endsWith(u'-') ? code.chopped(1) : code;

    m_pParentCaption = Label(this, 1022, QString());
    auto* top = new QHBoxLayout;
    top->addWidget(Label(this, 0, QStringLiteral("父科目：")));
    top->addWidget(m_pParentCaption, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(MakeButton(1005, QStringLiteral("&A.新增")));
    buttons->addWidget(MakeButton(1006, QStringLiteral("&M.修改")));
    buttons->addWidget(MakeButton(1003, QStringLiteral("&D.删除")));
    buttons->addWidget(MakeButton(1004, QStringLiteral("&I.进子目")));
    buttons->addWidget(MakeButton(1021, QStringLiteral("&O.打开")));
    m_pClose = MakeButton(1007, QStringLiteral("&X.关闭"));
    buttons->addWidget(m_pClose);
    buttons->addWidget(MakeButton(1047, QStringLiteral("&P.属性")));
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(&GetCodeList(), 1);
    middle->addLayout(buttons);

    m_pCurrent = new CVkEdit(this);
    SetControlId(m_pCurrent, 1000);
    auto* current = new QHBoxLayout;
    current->addWidget(Label(this, 0, QStringLiteral("当前科目：")));
    current->addWidget(m_pCurrent, 1);

    m_pQueryRow = new QWidget(this);
    m_pQueryCaption = Label(m_pQueryRow, 1008, QString());
    m_pStart = new QLineEdit(m_pQueryRow);
    m_pEnd = new QLineEdit(m_pQueryRow);
    SetControlId(m_pStart, 1001);
    SetControlId(m_pEnd, 1009);
    for (QLineEdit* month : {m_pStart, m_pEnd}) {
        month->setMaxLength(2);
        month->setFixedWidth(month->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 8);
    }
    m_pUnreviewed = new QCheckBox(QStringLiteral("&P.包含未复核凭证"), m_pQueryRow);
    m_pOwnBook = new QCheckBox(QStringLiteral("本账"), m_pQueryRow);
    m_pCounter = new QCheckBox(QStringLiteral("对方账户"), m_pQueryRow);
    m_pMulti = new QCheckBox(QStringLiteral("多栏账"), m_pQueryRow);
    m_pHideEmpty = new QCheckBox(QStringLiteral("隐藏空栏"), m_pQueryRow);
    SetControlId(m_pUnreviewed, 1052);
    SetControlId(m_pOwnBook, 1054);
    SetControlId(m_pCounter, 1057);
    SetControlId(m_pMulti, 1012);
    SetControlId(m_pHideEmpty, 1013);
    auto* queryRow = new QHBoxLayout(m_pQueryRow);
    queryRow->setContentsMargins(0, 0, 0, 0);
    queryRow->addWidget(m_pQueryCaption);
    queryRow->addWidget(m_pStart);
    queryRow->addWidget(Label(m_pQueryRow, 1010, QStringLiteral("月至")));
    queryRow->addWidget(m_pEnd);
    queryRow->addWidget(Label(m_pQueryRow, 1011, QStringLiteral("月")));
    queryRow->addWidget(m_pUnreviewed);
    queryRow->addWidget(m_pOwnBook);
    queryRow->addWidget(m_pCounter);
    queryRow->addWidget(m_pMulti);
    queryRow->addWidget(m_pHideEmpty);
    queryRow->addStretch();

    m_pTotalsRow = new QWidget(this);
    m_pDebitTotal = Label(m_pTotalsRow, 1015, QString());
    m_pCreditTotal = Label(m_pTotalsRow, 1016, QString());
    m_pNetTotal = Label(m_pTotalsRow, 1017, QString());
    auto* totals = new QHBoxLayout(m_pTotalsRow);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->addWidget(Label(m_pTotalsRow, 1018, QStringLiteral("借方：")));
    // A gap after each amount, so that it does not read into the next caption.
    totals->addWidget(m_pDebitTotal);
    totals->addSpacing(24);
    totals->addWidget(Label(m_pTotalsRow, 1019, QStringLiteral("贷方：")));
    totals->addWidget(m_pCreditTotal);
    totals->addSpacing(24);
    totals->addWidget(Label(m_pTotalsRow, 1020, QStringLiteral("借－贷：")));
    totals->addWidget(m_pNetTotal);
    totals->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(current);
    layout->addWidget(m_pQueryRow);
    layout->addWidget(m_pTotalsRow);
    resize(720, 420);

    // textChanged also fires when a list selection fills the edit, not just on typing, so the
    // multi-column boxes follow both.
    connect(m_pCurrent, &QLineEdit::textChanged, this, [this] { UpdateMultiColumnChecks(); });
    connect(m_pMulti, &QCheckBox::clicked, this, [this] { UpdateMultiColumnChecks(); });
}

QString CZwSubtDlg::Table() const
{
    return m_nLedger ? QStringLiteral("Subt") : QStringLiteral("XM");
}

void CZwSubtDlg::InitControls()
{
    m_pCurrent->SetInputType(QStringLiteral("STRING 0123456789-;*?"), 200);
    m_pCurrent->setMaxLength(200);
    setWindowTitle(m_nQuery         ? QStringLiteral("查询选取账户")
                   : m_nOpenBalance ? QStringLiteral("设置修改账户、调整年初账户余额")
                                    : QStringLiteral("设置或修改账户"));
    m_pCurrent->setEnabled(m_nQuery && m_nMode == 3);
    if (m_nQuery) {
        // The query time starts with a four-digit year and the first month and ends with the last
        // month: "20240103" gives year 2024, months 01 and 03. A plain "202401" gives 01 for both.
        m_strStartMonth = m_strQueryTime.mid(4, 2);
        m_strEndMonth = m_strQueryTime.right(2);
        m_pQueryCaption->setText(QStringLiteral("查询时间：") + m_strQueryTime.left(4) + QStringLiteral(" 年"));
    }
    // Without the maintenance right the dialog is for looking and choosing: new, modify, delete
    // and attributes are disabled. EditItem and CanDelete test the right again for commands that
    // come another way.
    if (!m_bMaintain)
        for (int id : {1005, 1006, 1003, 1047})
            GetDlgItem(id)->setEnabled(false);

    // Disabling matters as well as hiding, because the Alt+P decision below asks whether
    // m_pUnreviewed is enabled.
    auto hideAndDisable = [](std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            w->setEnabled(false);
            w->hide();
        }
    };
    if (!m_nQuery) {
        m_pStart->setEnabled(false);
        m_pEnd->setEnabled(false);
        // Opening balances keep the totals row visible; plain maintenance and queries hide it, and
        // FillList does not fill it for them.
        if (m_nOpenBalance) {
            m_pQueryRow->hide();
        } else {
            hideAndDisable({m_pOwnBook, m_pCounter, m_pUnreviewed});
            m_pQueryRow->hide();
            m_pTotalsRow->hide();
        }
    } else {
        if (m_nLedger)
            hideAndDisable({m_pOwnBook, m_pCounter});
        else
            hideAndDisable({m_pUnreviewed});  // own book and counter account take its place
        m_pTotalsRow->hide();
        // Alt+P ticks "包含未复核凭证" here; shared with 属性 it would only move the focus
        // between the two. 属性 keeps its text, without the underline.
        if (auto* attributes = GetDlgItemAs<QPushButton>(1047); attributes && m_pUnreviewed->isEnabled())
            attributes->setText(QStringLiteral("P.属性"));
    }
}

void CZwSubtDlg::OnListReady()
{
    // The unique connection keeps the handler from running twice per change if this is called
    // again for the same selection model.
    connect(GetCodeList().GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CZwSubtDlg::OnListItemChanged, Qt::UniqueConnection);
    // A selection made before the connection gave no signal here, so the handler is called once by
    // hand.
    OnListItemChanged();
}

void CZwSubtDlg::OnListItemChanged()
{
    const QList<int> selected = GetCodeList().GetSelectedItems();
    // With no row or several rows selected, the current subject keeps its last value.
    if (selected.size() == 1) {
        m_strCurrent = GetCodeList().GetItemText(selected.first(), 0);
        m_pCurrent->setText(m_strCurrent);
    }
    UpdateMultiColumnChecks();
}

bool CZwSubtDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strCurrent = m_pCurrent->text().trimmed();
        m_strStartMonth = m_pStart->text().trimmed();
        m_strEndMonth = m_pEnd->text().trimmed();
        m_nUnreviewed = m_pUnreviewed->isChecked();
        m_nOwnBook = m_pOwnBook->isChecked();
        m_nCounter = m_pCounter->isChecked();
        m_nMultiColumn = m_pMulti->isChecked();
        m_nHideEmpty = m_pHideEmpty->isChecked();
    } else {
        // Setting the text would otherwise run UpdateMultiColumnChecks while m_pMulti still shows
        // its former state, as its new value is set further down.
        const QSignalBlocker block(m_pCurrent);
        m_pCurrent->setText(m_strCurrent);
        m_pStart->setText(m_strStartMonth);
        m_pEnd->setText(m_strEndMonth);
        m_pUnreviewed->setChecked(m_nUnreviewed);
        m_pOwnBook->setChecked(m_nOwnBook);
        m_pCounter->setChecked(m_nCounter);
        m_pMulti->setChecked(m_nMultiColumn);
        m_pHideEmpty->setChecked(m_nHideEmpty);
    }
    return true;
}

void CZwSubtDlg::UpdateMultiColumnChecks()
{
    const QString current = m_pCurrent->text().trimmed();
    // A multi-column page has the children of a subject as its columns, so it is offered in
    // queries for subjects that are not at the lowest level.
    const bool offered = m_nQuery && !current.isEmpty() && !IsLowestLevel(current);
    m_pMulti->setVisible(offered);
    m_pMulti->setEnabled(offered);
    // Hiding empty columns makes sense only for a multi-column page, so this box depends on the
    // one before it.
    const bool hide = offered && m_pMulti->isChecked();
    m_pHideEmpty->setVisible(hide);
    m_pHideEmpty->setEnabled(hide);
}

void CZwSubtDlg::SetupColumns()
{
    // The order of the columns is shared with FillList, which adds the row texts by position, and
    // with GetListColumnFormat, which aligns by index. Change all three together.
    if (m_nOpenBalance)
        GetCodeList().InsertColumns({QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("数量/外币"),
                                     QStringLiteral("单价/汇率"), QStringLiteral("借/贷"), QStringLiteral("金额余额")},
                                    {95, 145, 68, 68, 50, 110});
    else
        GetCodeList().InsertColumns({QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("辅助核算"),
                                     QStringLiteral("多栏账"), QStringLiteral("多栏方向"), QStringLiteral("多栏宽")},
                                    {120, 170, 68, 68, 50, 70});
}

int CZwSubtDlg::GetListColumnFormat(int column)
{
    if (!m_nOpenBalance)
        return LVCFMT_LEFT;
    if (column == 4)
        return LVCFMT_CENTER;
    return column == 2 || column == 3 || column == 5 ? LVCFMT_RIGHT : LVCFMT_LEFT;
}

void CZwSubtDlg::FillList()
{
    CVkCodeList& list = GetCodeList();
    CZwSubt parent(m_nLedger);
    // Later code compares this with "1" to decide on the multi-column details. It ends as "0" at
    // the top level, for a parent that is not found and for a parent with an empty DL.
    m_strParentDL.clear();
    QString caption = QStringLiteral("  ");
    if (!m_strLevelCode.isEmpty()) {
        parent.Code() = m_strLevelCode;
        if (parent.Find(m_db, VK_FIND_SELF, false) > 0) {
            caption = parent.Code() + caption + parent.Name();
            m_strParentDL = parent.Text(CZwSubt::DL);
        } else {
            // A level whose own record is missing is still listed, with the code alone as its
            // caption.
            caption = m_strLevelCode + caption;
        }
    }
    m_pParentCaption->setText(caption);
    if (m_strParentDL.isEmpty())
        m_strParentDL = QStringLiteral("0");
    // At the top level the button closes the dialog, below it goes back one level; OnCloseOrBack
    // makes the same distinction.
    m_pClose->setText(m_strLevelCode.isEmpty() ? QStringLiteral("&X.关闭") : QStringLiteral("&X.后退"));

    CZwSubt level(m_nLedger);
    level.Code() = m_strLevelCode;
    CVkDataArray children;
    level.LoadList(m_db, children, VK_FIND_CHILDREN);
    // SumChildren appends one record per child in list order, so starting from an empty array
    // makes sums[i] belong to children[i].
    CZwOpenBalArray sums;
    if (m_nOpenBalance)
        CZwOpenBal::SumChildren(m_strLevelCode, children, sums, m_db, m_nLedger);

    list.DeleteAllItems();
    double debit = 0, credit = 0;
    for (int i = 0; i < children.GetSize(); ++i) {
        const CVkData& child = children[i];
        QStringList row{child.m_textValues.value(CZwSubt::KNO), child.m_textValues.value(CZwSubt::NA)};
        if (m_nOpenBalance) {
            // Both figures are signed sums, debit positive and credit negative. A quantity of -4
            // with an amount of -10 shows a price of 2.5. Opposite signs, or a quantity near zero,
            // leave the price blank, as the quotient would be negative or meaningless.
            const double q = sums[i].m_dQuantity, a = sums[i].m_dAmount;
            row << FormatNumber(q, 0, 0, 4).trimmed()
                << (std::fabs(q) > 0.00001 && q * a > 0.00001 ? FormatNumber(a / q, 0, 2, 4).trimmed() : QString());
            // The tolerance keeps floating-point remainders of a sum from appearing as a debit or
            // credit balance.
            if (std::fabs(a) <= 0.000001) {
                row << QStringLiteral("平");
            } else if (a > 0) {
                row << QStringLiteral("借");
                debit += a;
            } else {
                row << QStringLiteral("贷");
                // The amount is negative here, so subtracting it adds to the credit total: -250
                // raises credit by 250.
                credit -= a;
            }
            row << FormatNumber(std::fabs(a), 0, 2, 2).trimmed();
        } else {
            const QString fz = child.m_textValues.value(CZwSubt::FZ);
            const QString fzn = child.m_textValues.value(CZwSubt::FZN);
            // An empty kind is treated like "0", no auxiliary accounting; anything other than "0"
            // and "1" is shown as a foreign currency, whose name is looked up for each row.
            row << (fz.isEmpty() || fz == QLatin1String("0") ? QString()
                    : fz == QLatin1String("1")                ? QStringLiteral("数量(") + fzn + u')'
                                                               : QStringLiteral("外币(") + GetCurrencyName(fzn, m_db) + u')');
            const QString dl = child.m_textValues.value(CZwSubt::DL);
            row << (dl.isEmpty() || dl == QLatin1String("0") ? QString() : QStringLiteral("多栏账"));
            // Side and width describe a column of the parent's page, so without such a page the
            // row ends after four texts. DLF may then mean something else, such as the balance
            // side of a split subject.
            if (m_strParentDL == QLatin1String("1")) {
                row << (child.m_longValues.value(CZwSubt::DLF) == -1 ? QStringLiteral("贷方") : QStringLiteral("借方"));
                const int width = child.m_longValues.value(CZwSubt::DLW);
                row << (width ? QStringLiteral("%1个汉字").arg(width) : QString());
            }
        }
        list.AddRow(row, 0);
    }
    if (m_nOpenBalance) {
        m_pDebitTotal->setText(FormatNumber(debit, 17, 2, 2));
        m_pCreditTotal->setText(FormatNumber(credit, 17, 2, 2));
        // A net of zero means the debits and credits of the level shown agree; it covers these
        // children, not the whole ledger.
        m_pNetTotal->setText(FormatNumber(debit - credit, 17, 2, 2));
    }
    list.setFocus(Qt::OtherFocusReason);
}

void CZwSubtDlg::PrepareListMenu(QMenu* popup)
{
    CVkCodeList& list = GetCodeList();
    // actions() returns the list by value, so inserting into and removing from the popup does not
    // disturb the loop.
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            continue;
        const int command = action->data().toInt();
        // The attributes item goes in just before Delete.
        if (command == VkCmd::Delete)
            popup->insertAction(action, list.MakeMenuAction(QStringLiteral("属性(&K)"), kAttributes));
        else if (command == VkCmd::Open && m_nParentsMayBeChosen) {
            // Where parents may be chosen, opening means choosing the row instead of going down,
            // so the list's own item is replaced by one with a different command id.
            popup->insertAction(action, list.MakeMenuAction(QStringLiteral("打开(&O)"), kChooseFocused));
            popup->removeAction(action);
        }
    }
}

bool CZwSubtDlg::IsListCommandAllowed(int command)
{
    const int selected = int(GetCodeList().GetSelectedItems().size());
    // Commands that change subjects need the maintenance right. Modify and Open work on one code
    // and need exactly one selected row, while attributes accept several because their dialog
    // handles a batch.
    switch (command) {
    case VkCmd::New:
    case VkCmd::Delete:
    case VkCmd::Cut:
    case VkCmd::Paste:
        return m_bMaintain;
    case VkCmd::Modify:
        return m_bMaintain && selected == 1;
    case kAttributes:
        return m_bMaintain && selected >= 1;
    case VkCmd::Open:
        return selected == 1;
    case kChooseFocused:
        return m_nParentsMayBeChosen && selected >= 1;
    default:
        return true;
    }
}

void CZwSubtDlg::CollectListIcons(QList<int>& iconIds)
{
    iconIds = {600};
}

int CZwSubtDlg::GetListClipboardFormat()
{
    // The two sets of books use different format numbers, so copied ledger subjects and
    // single-entry accounts can be told apart.
    return m_nLedger ? 520 : 532;
}

// False means the command was dealt with here and the list must not run it; true passes it on to
// the list.
bool CZwSubtDlg::FilterCommand(int command)
{
    CVkCodeList& list = GetCodeList();
    if (command == kAttributes) {
        OnAttributes();
        return false;
    }
    if (command == kChooseFocused) {
        ChooseFocused();
        return false;
    }
    // With opening balances, opening a lowest-level subject edits it, and opening one with
    // children goes down a level. Nothing happens unless exactly one row is selected, and the
    // list's own opening is suppressed in either case.
    if (command == VkCmd::Open && m_nOpenBalance) {
        const QList<int> selected = list.GetSelectedItems();
        if (selected.size() == 1) {
            if (IsLowestLevel(list.GetItemText(selected.first(), 0)))
                list.OnModify();
            else
                list.GoForward();
        }
        return false;
    }
    return true;
}

void CZwSubtDlg::ChooseFocused()
{
    const QList<int> selected = GetCodeList().GetSelectedItems();
    if (!m_nParentsMayBeChosen || selected.isEmpty())
        return;
    // The chosen code is handed over in m_strLevelCode, taken from the first selected row; CloseOK
    // also collects the whole selection.
    m_strLevelCode = GetCodeList().GetItemText(selected.first(), 0);
    CloseOK();
}

void CZwSubtDlg::OnOK()
{
    // OnOpen is called directly, so FilterCommand has to be asked first; otherwise the
    // opening-balance handling of Open would be skipped.
    if (m_nParentsMayBeChosen)
        ChooseFocused();
    else if (FilterCommand(VkCmd::Open))
        GetCodeList().OnOpen();
}

bool CZwSubtDlg::OnCommand(int id)
{
    CVkCodeList& list = GetCodeList();
    switch (id) {
    case 1005:
        // The buttons call the list's functions directly and are not disabled when the selection
        // changes, so whether the command is allowed is asked at the moment of the click.
        if (list.IsCommandAllowed(VkCmd::New))
            list.OnNew();
        return true;
    case 1006:
        if (list.IsCommandAllowed(VkCmd::Modify))
            list.OnModify();
        return true;
    case 1003:
        if (list.IsCommandAllowed(VkCmd::Delete))
            list.OnDelete();
        return true;
    case 1004:
        list.GoForward();
        return true;
    case 1021:
        OnOK();
        return true;
    case 1007:
        OnCloseOrBack();
        return true;
    case 1047:
        OnAttributes();
        return true;
    default:
        return CVkCodeListDlg::OnCommand(id);
    }
}

void CZwSubtDlg::OnCloseOrBack()
{
    // Below the top level the button only goes back a level; the dialog closes from the top level.
    if (!m_strLevelCode.isEmpty()) {
        GetCodeList().GoBack();
        return;
    }
    // The controls are read even though the dialog is cancelled, so that the ticked options reach
    // the members the caller can look at. m_nCounter has to be current before it is copied.
    UpdateData(true);
    if (!m_nLedger)
        m_nUnreviewed = m_nCounter;
    OnCancel();
}

void CZwSubtDlg::CloseOK()
{
    UpdateData(true);
    // Months are checked only for a query. A wrong entry shows its message, puts the focus in that
    // field and leaves the dialog open.
    if (m_nQuery) {
        bool ok = false;
        const int start = m_strStartMonth.toInt(&ok);
        // Text that is no number fails through ok, and 0 or 13 through the range. Start and end
        // may be the same month.
        if (!ok || start < 1 || start > 12) {
            VkMessageBox(QStringLiteral("起始月份必须在1～12之内，请重输！"), MB_OK | MB_ICONEXCLAMATION);
            m_pStart->setFocus();
            return;
        }
        const int end = m_strEndMonth.toInt(&ok);
        if (!ok || end < 1 || end > 12) {
            VkMessageBox(QStringLiteral("终止月份必须在1～12之内，请重输！"), MB_OK | MB_ICONEXCLAMATION);
            m_pEnd->setFocus();
            return;
        }
        if (end < start) {
            VkMessageBox(QStringLiteral("终止月份不得小于起始月份，请重输！"), MB_OK | MB_ICONEXCLAMATION);
            m_pEnd->setFocus();
            return;
        }
        // "3" becomes "03". The edits are updated as well, so that another exchange would read the
        // same two-digit texts back.
        m_strStartMonth = TwoDigits(start);
        m_strEndMonth = TwoDigits(end);
        m_pStart->setText(m_strStartMonth);
        m_pEnd->setText(m_strEndMonth);
    }
    // Collected after the checks, so a refused month range leaves m_selectedCodes as it was.
    CollectCodes(0, m_selectedCodes);
    if (!m_nLedger)
        m_nUnreviewed = m_nCounter;
    EndDialog(IDOK);
}

int CZwSubtDlg::CollectCodes(int, QStringList& codes)
{
    // The list passed in is replaced, not extended, and is left empty when no row is selected. The
    // codes come from the first column.
    codes.clear();
    for (int row : GetCodeList().GetSelectedItems())
        codes << GetCodeList().GetItemText(row, 0);
    return int(codes.size());
}

bool CZwSubtDlg::CodeExists(const QString& code)
{
    return ExecScalarLong(m_db, QStringLiteral("Select Count(*) From %1 Where KNO=%2").arg(Table(), JetQuote(code))) > 0;
}

bool CZwSubtDlg::IsCodeReferenced(const QString& code)
{
    CZwSubt subject(m_nLedger);
    subject.Code() = code;
    return subject.IsReferenced(m_db) != 0;
}

bool CZwSubtDlg::IsLowestLevel(const QString& code)
{
    // The count covers the subject and everything below it, so exactly 1 means it exists and has
    // no children. An unknown code counts 0 and therefore answers false as well.
    return ExecScalarLong(m_db, QStringLiteral("Select Count(*) From %1 Where KNO=%2 Or KNO Like '%3-*'")
                                    .arg(Table(), JetQuote(code), JetEscape(JetLikeLiteral(code)))) == 1;
}

bool CZwSubtDlg::CanEnterLevel(const QString& code)
{
    // A code of this length has reached the limit in IsValidSubjectCode, so no code can be formed
    // below it.
    if (code.size() >= 25)
        return false;
    CZwSubt subject(m_nLedger);
    subject.Code() = code;
    const int rows = subject.Find(m_db, VK_FIND_SUBTREE, true);
    // No row means the subject is gone. More than one means it already has children, so its level
    // can be entered without the tests below, which decide whether a lowest-level subject may get
    // a first child.
    if (rows == 0)
        return false;
    if (rows > 1)
        return true;
    // Asset cards name lowest-level subjects by exact code; a child would turn the named subject
    // into a parent.
    if (m_nLedger && ExecScalarLong(m_db, QStringLiteral("Select Count(*) From AST Where KNO=%1").arg(JetQuote(code))) > 0)
        return false;
    // Quantities, foreign amounts and split accounting belong to lowest-level subjects, so any of
    // them bars a sub-level. OP must be exactly "0"; an empty OP refuses too.
    const QString fz = subject.Text(CZwSubt::FZ);
    if ((!fz.isEmpty() && fz != QLatin1String("0")) || subject.Text(CZwSubt::OP) != QLatin1String("0"))
        return false;
    CVkAppServices* app = GetAppServices();
    // The modules have the last word and get the table name in capitals, SUBT or XM. Without
    // application services there is no further objection.
    return !app || app->CanAddSubLevel(Table().toUpper(), code);
}

bool CZwSubtDlg::EditItem(QString& code, bool isNew)
{
    if (!m_bMaintain)
        return false;
    CZwSubtEditDlg dialog(m_nLedger, m_db, m_strLevelCode, code, isNew ? 1 : 0, this);
    // Has to be set before DoModal, so that the dialog knows about it when it starts.
    dialog.m_nOpenBalance = m_nOpenBalance;
    // Each subject's opening balance is proposed on its own side (the dialog's), never on the
    // side of the subject edited before.
    if (dialog.DoModal() != IDOK)
        return false;
    // The code goes back to the caller because the user may have entered a new one or changed the
    // old one.
    code = dialog.GetFullCode();
    return true;
}

bool CZwSubtDlg::CanDelete(const QString& code)
{
    if (!m_bMaintain)
        return false;
    CZwSubt subject(m_nLedger);
    subject.Code() = code;
    QString message;
    // CheckDelete supplies the reason for a refusal in message, which is shown as it is.
    if (subject.CheckDelete(m_db, message) > 0)
        return true;
    VkMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CZwSubtDlg::DeleteItem(const QString& code)
{
    CZwSubt subject(m_nLedger);
    subject.Code() = code;
    // The record is loaded first, and a subject deleted in the meantime is passed over silently.
    // The log entry is written only after the deletion succeeded.
    if (subject.Find(m_db, VK_FIND_SELF, false) > 0 && subject.Delete(m_db, true))
        CVkLogDb(m_nLedger ? 1 : 2, 0, QStringLiteral("删除科目：") + code);
}

bool CZwSubtDlg::PasteItem(JetDb& source, const QString& code, QString& newCode, bool cut)
{
    CZwSubt original(m_nLedger);
    original.Code() = code;
    // Read from the source database, which need not be the one this dialog writes to.
    if (original.Find(source, VK_FIND_SELF, false) <= 0)
        return false;
    // Two records are needed: original keeps the old code and values, and copy carries the new
    // code.
    CZwSubt copy(original);
    copy.Code() = newCode;
    QString note;
    if (cut) {
        // A cut is a change of code on the existing record, with original telling Modify what it
        // was. No second subject is created, so the marks cleared after a copy stay in place here.
        if (!copy.Modify(m_db, original, true))
            return false;
        note = QStringLiteral("移动：");
    } else {
        // The copy covers the codes below too, which is why the update that follows resets the
        // whole new subtree and not just the subject itself.
        if (!copy.Paste(m_db, source, original, true))
            return false;
        // Split-accounting and association marks belong to the original subjects.
        if (m_nLedger)
            m_db.Execute(QStringLiteral("Update Subt Set OP='0',K0='',K1='',DW='' Where (KNO=? Or KNO Like '%1-*') "
                                        "And OP<>'0'")
                             .arg(JetEscape(JetLikeLiteral(copy.Code()))),
                         {copy.Code()}, dbFailOnError);
        note = QStringLiteral("复制：");
    }
    // The code that copy ends up with goes to the caller and into the log, not the one first asked
    // for.
    newCode = copy.Code();
    CVkLogDb(m_nLedger ? 1 : 2, 0, note + QStringLiteral("科目：") + code + QStringLiteral("->") + newCode);
    return true;
}

int CZwSubtDlg::ExpandToSubtrees(JetDb& db, QStringList& codes)
{
    QStringList all;
    // Each code is replaced by itself and all codes below it. Nothing is merged: choosing both
    // 1002 and 1002-1 lists 1002-1 twice. The result is gathered in a separate list because codes
    // is still being read.
    for (const QString& code : std::as_const(codes)) {
        CZwSubt subject(m_nLedger);
        subject.Code() = code;
        CVkDataArray rows;
        subject.LoadList(db, rows, VK_FIND_SUBTREE);
        for (int i = 0; i < rows.GetSize(); ++i)
            all << rows[i].m_textValues.value(CZwSubt::KNO);
    }
    codes = all;
    return int(codes.size());
}

void CZwSubtDlg::OnAttributes()
{
    if (!GetCodeList().IsCommandAllowed(kAttributes))
        return;
    QStringList codes;
    // The codes are kept from before the dialog, since FillList deletes the rows and the selection
    // with them. They serve to select the same subjects again afterwards.
    CollectCodes(0, codes);
    CZwSubtAttrDlg dialog(m_nLedger, m_db, m_strLevelCode, codes, this);
    if (dialog.DoModal() != IDOK)
        return;
    FillList();
    GetCodeList().SelectItemsByText(codes);
    // If none of the codes could be selected again, this falls back to the first row.
    GetCodeList().EnsureVisible(GetCodeList().GetSelectedItems().value(0, 0));
    GetCodeList().setFocus(Qt::OtherFocusReason);
}
