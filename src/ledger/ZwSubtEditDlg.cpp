/*
 * Edits one subject or account in a dialog: the last segment of its code, its name and, where
 * allowed, its opening balance. The constructor builds the form, OnInitDialog loads the members
 * and chooses how much of the amount part to show, DoDataExchange moves text between members and
 * fields, and ValidateInput checks the input and writes it to the database. m_nAmountLayout steers
 * the later steps: 0 hides the amount part, 1 shows a plain amount, 2 shows quantity, price and
 * amount. m_strParent changes meaning on the way: it is the parent code with a trailing hyphen
 * until the save, and the full code of the saved subject afterwards.
 */
#include "ledger/ZwSubtEditDlg.h"

#include "admin/VkLogDb.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "ledger/ZwOpenBal.h"
#include "ledger/ZwSubt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <cmath>

namespace {

// A field's text: no separators, "" when the value is zero at its decimals.
QString NumberField(double value, int minDecimals, int maxDecimals)
{
    return ReplaceAll(FormatNumber(value, 0, minDecimals, maxDecimals), QStringLiteral(","), QString()).trimmed();
}

double NumberOf(const QString& text)
{
    return text.trimmed().toDouble();
}

// An id of 0 makes a label without an object name, for captions that are not looked up or changed
// later.
QLabel* Caption(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    if (id)
        label->setObjectName(QString::number(id));
    return label;
}

} // namespace

// The hyphen is stored with the parent so that a full code is simply m_strParent plus the segment:
// parent "1601" is kept as "1601-", and segment 2 gives "1601-2". At the top level the prefix is
// empty and the segment is the whole code.
CZwSubtEditDlg::CZwSubtEditDlg(int ledger, JetDb& db, const QString& parent, const QString& code, int add,
                               QWidget* parentWindow)
    : CVkPosDlg(861, parentWindow), m_nLedger(ledger),
      m_strParent(parent.isEmpty() ? QString() : parent + u'-'), m_strPassedCode(code), m_db(db), m_nAdd(add)
{
    m_nPlacement = 10;
    m_pName = new CVkEdit(this);
    m_pAmount = new CVkEdit(this);
    m_pPrice = new CVkEdit(this);
    m_pQuantity = new CVkEdit(this);
    m_pCode = new CVkEdit(this);
    SetControlId(m_pName, 1024);
    SetControlId(m_pAmount, 1029);
    SetControlId(m_pPrice, 1028);
    SetControlId(m_pQuantity, 1027);
    SetControlId(m_pCode, 1023);
    m_pParentCaption = Caption(this, 1037, QString());
    m_pUnit = Caption(this, 1031, QString());
    m_pQuantityCaption = Caption(this, 1032, QStringLiteral("数    量："));
    m_pPriceCaption = Caption(this, 1033, QStringLiteral("单    价："));
    m_pAmountCaption = Caption(this, 1034, QStringLiteral("金    额："));
    m_pDirectionFrame = new QGroupBox(this);
    SetControlId(m_pDirectionFrame, 1035);
    m_pDirectionCaption = Caption(m_pDirectionFrame, 1036, QStringLiteral("金额方向："));
    // Both buttons share the frame as parent, which makes them exclusive: checking one unchecks
    // the other.
    m_pDebit = new QRadioButton(QStringLiteral("借方"), m_pDirectionFrame);
    m_pCredit = new QRadioButton(QStringLiteral("贷方"), m_pDirectionFrame);
    SetControlId(m_pDebit, 1025);
    SetControlId(m_pCredit, 1026);
    auto* direction = new QHBoxLayout(m_pDirectionFrame);
    direction->addWidget(m_pDirectionCaption);
    direction->addWidget(m_pDebit);
    direction->addWidget(m_pCredit);
    direction->addStretch();

    m_pGrid = new QGridLayout;
    m_pGrid->addWidget(Caption(this, 0, QStringLiteral("账户代码：")), 0, 0);
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(0);
    codeRow->addWidget(m_pParentCaption);
    codeRow->addWidget(m_pCode, 1);
    m_pGrid->addLayout(codeRow, 0, 1, 1, 2);
    m_pGrid->addWidget(Caption(this, 0, QStringLiteral("账户名称：")), 1, 0);
    m_pGrid->addWidget(m_pName, 1, 1, 1, 2);
    m_pGrid->addWidget(m_pDirectionFrame, 2, 0, 1, 3);
    m_pGrid->addWidget(m_pQuantityCaption, 3, 0);
    m_pGrid->addWidget(m_pQuantity, 3, 1);
    m_pGrid->addWidget(m_pUnit, 3, 2);
    m_pGrid->addWidget(m_pPriceCaption, 4, 0);
    m_pGrid->addWidget(m_pPrice, 4, 1);
    m_pGrid->addWidget(m_pAmountCaption, 5, 0);
    m_pGrid->addWidget(m_pAmount, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_pGrid);
    layout->addLayout(buttons);
    // The fixed-size constraint ties the dialog to its size hint, so it shrinks when OnInitDialog
    // hides rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Tab and Enter go down the form as it reads, not in the order the fields were made.
    QWidget* order[] = {m_pCode,  m_pName, m_pDebit, m_pCredit, m_pQuantity, m_pPrice, m_pAmount,
                        GetDlgItem(1), GetDlgItem(2)};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    for (CVkEdit* edit : {m_pQuantity, m_pPrice, m_pAmount})
        edit->installEventFilter(this);
    // textEdited is emitted for typing but not for setText, so filling the field from
    // DoDataExchange does not count as an edit of the code.
    connect(m_pCode, &QLineEdit::textEdited, this, &CZwSubtEditDlg::OnCodeEdited);
    // toggled also fires when code checks a button. ShowSide therefore blocks it, and
    // m_bSideChosen becomes true only through the operator's own choice.
    for (QRadioButton* side : {m_pDebit, m_pCredit})
        connect(side, &QRadioButton::toggled, this, [this] { m_bSideChosen = true; });
}

// Recalculates the dependent field when one of the three numeric fields loses the focus. The event
// is still handed to the base class, so the field gets its normal focus handling afterwards.
bool CZwSubtEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_pQuantity)
            OnQuantityKillFocus();
        else if (watched == m_pPrice)
            OnPriceKillFocus();
        else if (watched == m_pAmount)
            OnAmountKillFocus();
    }
    return CVkPosDlg::eventFilter(watched, event);
}

// Proposes the next free number after the greatest sibling: with 1601-1 and 1601-7 stored under
// "1601-", it proposes 8. Gaps are not filled. m_nRoom must be set before the call, since it
// limits the length of the proposal.
void CZwSubtEditDlg::ProposeSegment()
{
    const QString table = m_nLedger ? QStringLiteral("SUBT") : QStringLiteral("XM");
    QString count, maximum;
    if (m_strParent.isEmpty()) {
        count = QStringLiteral("Select Count(*) From %1 Where CLAS=1").arg(table);
        maximum = QStringLiteral("Select Max(Val(KNO)) From %1 Where CLAS=1").arg(table);
    } else {
        // The level is the number of hyphens plus one, so "1601-" gives 2. The Like pattern also
        // matches deeper descendants such as 1601-1-3; the CLAS condition keeps only direct
        // children.
        const int level = int(m_strParent.count(u'-')) + 1;
        const QString where = QStringLiteral(" From %1 Where KNO Like '%2*' And CLAS=%3")
                                  .arg(table, JetEscape(JetLikeLiteral(m_strParent)), QString::number(level));
        count = QStringLiteral("Select Count(*)") + where;
        // Mid counts from 1, so the segment after the five characters of "1601-" starts at
        // position 6.
        maximum = QStringLiteral("Select Max(Val(Mid(KNO,%1)))").arg(m_strParent.size() + 1) + where;
    }
    // The count is asked first because Max over no rows yields Null; without siblings the proposal
    // is 1.
    const double greatest = ExecScalarLong(m_db, count) > 0 ? ExecScalarDouble(m_db, maximum) : 0;
    m_strCode = QString::number(std::floor(greatest) + 1, 'f', 0);
    // When the next number needs more digits than fit, the proposal becomes the largest number
    // that does: with room for 3, 1000 turns into 999.
    if (m_strCode.size() > m_nRoom)
        m_strCode = QString(qMax(m_nRoom, 0), u'9');
}

// Shows side 1 as debit and any other value as credit. Both buttons are blocked because checking
// one also toggles the other, and either signal would mark the side as chosen by the operator.
void CZwSubtEditDlg::ShowSide(int side)
{
    const QSignalBlocker debit(m_pDebit), credit(m_pCredit);
    m_pDebit->setChecked(side == 1);
    m_pCredit->setChecked(side != 1);
}

void CZwSubtEditDlg::OnCodeEdited(const QString& segment)
{
    // A new subject's side follows the code typed until the operator chooses one.
    if (m_nAdd && !m_bSideChosen && m_nAmountLayout > 0)
        ShowSide(CZwOpenBal::ProposedSide(m_strParent + segment.trimmed(), m_db, m_nLedger));
}

// Layout 0 matters beyond the display: for an existing subject it keeps OpeningWouldChange and
// ValidateInput from touching the opening balance, and for a new one the hidden amount field does
// the same.
void CZwSubtEditDlg::HideAmountPart()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_pDirectionFrame, m_pDirectionCaption, m_pDebit, m_pCredit,
                                                      m_pQuantityCaption, m_pQuantity, m_pUnit, m_pPriceCaption,
                                                      m_pPrice, m_pAmountCaption, m_pAmount}) {
        w->setEnabled(false);
        w->hide();
    }
    m_nAmountLayout = 0;
}

// Loads the subject or prepares a new one, then decides from flag, m_nOpenBalance and the FZ value
// which amount fields appear. It returns false only after placing the focus itself.
bool CZwSubtEditDlg::OnInitDialog()
{
    m_pName->SetInputType(QStringLiteral("MDBSTRING"), 30);
    m_pName->setMaxLength(30);
    m_pAmount->SetInputType(QStringLiteral("NUMBER"), 16, 2);
    m_pPrice->SetInputType(QStringLiteral("NUMBER"), 16, 4);
    m_pQuantity->SetInputType(QStringLiteral("NUMBER"), 16, 4);
    m_pParentCaption->setText(m_strParent);

    CZwSubt subject(m_nLedger);
    int flag = 0;
    QString op;
    if (m_nAdd) {
        // A full code may take 25 characters, prefix included: "1601-" uses 5 and leaves 20 for
        // the segment.
        m_nRoom = 25 - int(m_strParent.size());
        ProposeSegment();
        // A new subject starts empty: the selected row gives its place, never its name or
        // balance, and it is stored without auxiliary accounting, so its amount part is plain.
        m_strName.clear();
        m_strFZ = QStringLiteral("0");
        const QString table = m_nLedger ? QStringLiteral("SUBT") : QStringLiteral("XM");
        const QString parent = m_strParent.chopped(m_strParent.isEmpty() ? 0 : 1);
        // A lowest-level parent that carries an opening balance keeps it: its first child
        // starts without one.
        const bool offered =
            parent.isEmpty() ||
            ExecScalarLong(m_db, QStringLiteral("Select Count(*) From %1 Where KNO Like '%2*'")
                                     .arg(table, JetEscape(JetLikeLiteral(m_strParent)))) > 0 ||
            ExecScalarLong(m_db, QStringLiteral("Select Count(*) From %1 Where KNO='%2' And strcomp(CER,'    ',0)=0")
                                     .arg(m_nLedger ? u"P0" : u"PX", JetEscape(parent))) == 0;
        // From here on, flag 1 is what opens the amount part. For a new subject it is worked out
        // from the parent, as there is no stored row to find yet.
        flag = offered ? 1 : 0;
    } else {
        subject.Code() = m_strPassedCode;
        flag = subject.Find(m_db, VK_FIND_SUBTREE, true);
        op = subject.Text(CZwSubt::OP);
        m_strName = m_strOldName = subject.Name();
        m_strFZ = flag > 0 ? subject.Text(CZwSubt::FZ) : QStringLiteral("0");
        // Cuts the prefix off the passed code, "1601-2" becoming "2"; this relies on the passed
        // code starting with m_strParent.
        m_strCode = m_strPassedCode.mid(m_strParent.size());
        const int longest = flag > 0 ? subject.GetMaxCodeLength(m_db) : int(m_strPassedCode.size());
        // Renaming must leave room for the longest code returned for the subject. For "1601-2"
        // with a longest length of 9, three characters follow the own code, so the segment may
        // take 25 - 3 - 5 = 17.
        m_nRoom = 25 - (longest - int(m_strPassedCode.size())) - int(m_strParent.size());
    }
    m_pCode->SetInputType(QStringLiteral("STRING DIGIT"), m_nRoom);
    m_pCode->setMaxLength(qMax(m_nRoom, 1));
    // The field holds this level's segment only: "1601-1" typed here would be 16011.
    m_pCode->SetRefusalNote(QStringLiteral("这里只输入本级代码的数字，下级账户请在上级账户中增加"));

    // Of these cases only OP "a" can leave the amount part visible, as a read-only balance;
    // without m_nOpenBalance or with flag above 1 it is hidden further down.
    if (op.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 || !m_nOpenBalance || flag > 1)
        for (QWidget* w : std::initializer_list<QWidget*>{m_pDebit, m_pCredit, m_pQuantity, m_pPrice, m_pAmount})
            w->setEnabled(false);

    if (m_nOpenBalance && flag == 1) {
        CZwOpenBal balance(m_nLedger);
        // A result of 0 means no stored balance, and the side is then proposed from the code. A
        // new subject is not read at all.
        const int found = m_nAdd ? 0 : balance.Read(m_strPassedCode, m_db);
        // Quantities are stored to four places: shown to four, so a save of an unchanged
        // balance keeps them.
        m_strQuantity = NumberField(balance.m_dQuantity, 2, 4);
        m_strAmount = NumberField(balance.m_dAmount, 2, 2);
        // The price is derived, not read from the balance. It needs quantity and amount of the
        // same sign: 4 and 10 give 2.5, while -4 and 10 leave it blank.
        m_strPrice = std::fabs(balance.m_dQuantity) > 0.00001 && balance.m_dQuantity * balance.m_dAmount > 0.00001
                         ? NumberField(balance.m_dAmount / balance.m_dQuantity, 2, 4)
                         : QString();
        // The subject's own side, never the side of the subject edited before.
        m_nDirection = found ? found : CZwOpenBal::ProposedSide(m_nAdd ? m_strParent + m_strCode : m_strPassedCode, m_db, m_nLedger);
        ShowSide(m_nDirection);
        // FZ 1 keeps a quantity with a unit price, FZ 2 a foreign currency amount with its rate.
        // Both use the same three fields, only with other captions and another source for the unit
        // label.
        if (m_strFZ == QLatin1String("1") || m_strFZ == QLatin1String("2")) {
            const bool foreign = m_strFZ == QLatin1String("2");
            m_pQuantityCaption->setText(foreign ? QStringLiteral("外 币 数：") : QStringLiteral("数    量："));
            m_pPriceCaption->setText(foreign ? QStringLiteral("汇    率：") : QStringLiteral("单    价："));
            m_pAmountCaption->setText(foreign ? QStringLiteral("本 位 币：") : QStringLiteral("金    额："));
            m_pUnit->setText(foreign ? GetCurrencyName(subject.Text(CZwSubt::FZN), m_db) : subject.Text(CZwSubt::FZN));
            m_nAmountLayout = 2;
        } else {
            // The plain layout moves the amount field up to the quantity row and relabels that
            // row's caption, so the amount stands directly below the side once the other rows are
            // hidden.
            m_pGrid->removeWidget(m_pAmount);
            m_pGrid->addWidget(m_pAmount, 3, 1);
            m_pQuantityCaption->setText(QStringLiteral("金    额："));
            for (QWidget* w : std::initializer_list<QWidget*>{m_pPriceCaption, m_pAmountCaption, m_pUnit}) 
                w->hide();
            for (QWidget* w : std::initializer_list<QWidget*>{m_pQuantity, m_pPrice}) {
                w->setEnabled(false);
                w->hide();
            }
            m_nAmountLayout = 1;
        }
    } else {
        HideAmountPart();
    }

    CVkPosDlg::OnInitDialog();
    if (m_nAdd)
        setWindowTitle(QStringLiteral("增加新账户..."));
    else if (m_nOpenBalance && flag == 1)
        setWindowTitle(QStringLiteral("修改账户代码、名称和期初数..."));
    else
        setWindowTitle(QStringLiteral("修改账户代码和名称..."));
    // With an existing subject the operator starts in the balance, unless its fields are disabled.
    if (!m_nAdd && m_nAmountLayout > 0) {
        QWidget* first = m_nAmountLayout == 1 ? m_pAmount : m_pQuantity;
        if (first->isEnabled()) {
            first->setFocus();
            return false;
        }
    }
    return true;
}

// The side is not exchanged here; ValidateInput reads it from the radio buttons. Code and name are
// trimmed on the way in, the numbers only when NumberOf reads them.
bool CZwSubtEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strCode = m_pCode->text().trimmed();
        m_strName = m_pName->text().trimmed();
        m_strQuantity = m_pQuantity->text();
        m_strPrice = m_pPrice->text();
        m_strAmount = m_pAmount->text();
    } else {
        m_pCode->setText(m_strCode);
        m_pName->setText(m_strName);
        m_pQuantity->setText(m_strQuantity);
        m_pPrice->setText(m_strPrice);
        m_pAmount->setText(m_strAmount);
    }
    return true;
}

// Keeps quantity and amount as typed and derives the price: 3 and 10 give 3.3333. The price is
// blanked when either is zero or their signs differ.
void CZwSubtEditDlg::OnQuantityKillFocus()
{
    const double quantity = NumberOf(m_pQuantity->text()), amount = NumberOf(m_pAmount->text());
    m_pPrice->setText(std::fabs(quantity) > 0.000001 && amount * quantity > 0.000001
                          ? NumberField(amount / quantity, 4, 4)
                          : QString());
}

void CZwSubtEditDlg::OnAmountKillFocus()
{
    OnQuantityKillFocus();
}

// Derives the amount from quantity and price: 3 times 3.3333 is 9.9999, rounded to 10.00. A blank
// price must leave the amount alone, otherwise an amount typed without a price would be replaced.
void CZwSubtEditDlg::OnPriceKillFocus()
{
    if (m_pPrice->text().trimmed().isEmpty())
        return;
    m_pAmount->setText(NumberField(NumberOf(m_pQuantity->text()) * NumberOf(m_pPrice->text()), 2, 2));
}

// Tells whether saving would alter the stored opening balance, so that a closed ledger still
// accepts a new name or code. m_nDirection must already hold the side shown on the form.
bool CZwSubtEditDlg::OpeningWouldChange()
{
    const double quantity = m_strFZ == QLatin1String("0") || m_nAdd ? 0 : NumberOf(m_strQuantity);
    const double amount = NumberOf(m_strAmount);
    if (m_nAdd)
        return m_pAmount->isVisible() && std::fabs(amount) > 0.0001;
    if (!(m_nOpenBalance && m_nAmountLayout > 0))
        return false;
    CZwOpenBal stored(m_nLedger);
    const int side = stored.Read(m_strPassedCode, m_db);
    const bool empty = std::fabs(quantity) + std::fabs(amount) <= 0.0001;
    // With nothing stored, only a nonzero entry is a change; with a stored balance, clearing the
    // form is one too.
    if (side == 0)
        return !empty;
    // The tolerances are half of the last shown decimal, so rounding for display is no change: a
    // stored 100.004 appears as 100.00 and differs by only 0.004.
    return empty || side != m_nDirection || std::fabs(stored.m_dAmount - amount) >= 0.005 ||
           std::fabs(stored.m_dQuantity - quantity) >= 0.00005;
}

// Saves under m_strParent, so the caller must first have replaced the prefix with the full code.
// ValidateInput has stored code and name by then and ignores the result, so a failure here shows a
// message and leaves those in place.
bool CZwSubtEditDlg::SaveOpening(const QString& note)
{
    const double quantity = m_strFZ == QLatin1String("0") || m_nAdd ? 0 : NumberOf(m_strQuantity);
    const double amount = NumberOf(m_strAmount);
    if (CZwOpenBal::IsClosed(m_db, m_nLedger)) {
        VkMessageBox(CZwOpenBal::ClosedMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!CZwOpenBal(m_nLedger).Save(m_strParent, m_nDirection, quantity, amount, m_db)) {
        VkMessageBox(QStringLiteral("请先设置业务月，否则不能保存期初余额。"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CVkLogDb(m_nLedger ? 1 : 2, 1, note + m_strAmount.trimmed());
    return true;
}

// Checks the input first and writes only once it has passed; false means a check or a database
// step refused. The code and name are stored before the opening balance, which needs the final
// code.
bool CZwSubtEditDlg::ValidateInput()
{
    bool number = false;
    const qlonglong segment = m_strCode.toLongLong(&number);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The conversion fails on overflow as well as on other characters, so text of digits alone
    // that failed must be too long, twenty nines for example. Empty text does not match and falls
    // through to the next check.
    if (!number && digits.match(m_strCode).hasMatch()) {
        VkMessageBox(QStringLiteral("账户代码“%1”太长：本级代码最多18位数字！").arg(m_strCode), MB_OK | MB_ICONEXCLAMATION);
        m_pCode->setFocus();
        return false;
    }
    if (!number || segment < 1) {
        VkMessageBox(QStringLiteral("账户代码不能为空值或小于1！"), MB_OK | MB_ICONEXCLAMATION);
        m_pCode->setFocus();
        return false;
    }
    // Writing the number back drops leading zeros, so "007" and "7" cannot become two different
    // codes.
    m_strCode = QString::number(segment);
    m_pCode->setText(m_strCode);
    if (m_strName.isEmpty()) {
        VkMessageBox(QStringLiteral("账户名称不能为空！"), MB_OK | MB_ICONEXCLAMATION);
        m_pName->setFocus();
        return false;
    }
    const QString parent = m_strParent;
    const QString full = parent + m_strCode;
    // Must be set before OpeningWouldChange, which compares it with the stored side.
    m_nDirection = m_pDebit->isChecked() ? 1 : -1;
    const int module = m_nLedger ? 1 : 2;
    // Refused before the code or name is touched, so a refusal leaves everything stored.
    const bool openingClosed = CZwOpenBal::IsClosed(m_db, m_nLedger);
    if (openingClosed && OpeningWouldChange()) {
        VkMessageBox(CZwOpenBal::ClosedMessage(), MB_OK | MB_ICONEXCLAMATION);
        if (QWidget* first = m_nAmountLayout == 2 ? m_pQuantity : m_pAmount; first->isEnabled())
            first->setFocus();
        return false;
    }

    if (m_nAdd) {
        CZwSubt subject(m_nLedger);
        // Counted as in ProposeSegment, "1601-2" giving level 2; a different count would hide the
        // new subject from its siblings' numbering.
        subject.Long(CZwSubt::CLAS) = int(full.count(u'-')) + 1;
        subject.Long(CZwSubt::DLF) = 0;
        subject.Long(CZwSubt::DLW) = 0;
        subject.Code() = full;
        subject.Name() = m_strName;
        subject.Text(CZwSubt::OP) = QStringLiteral("0");
        subject.Text(CZwSubt::FZ) = QStringLiteral("0");
        subject.Text(CZwSubt::DL) = QStringLiteral("0");
        if (!subject.Insert(m_db, true))
            return false;
        CVkLogDb(module, 0, QStringLiteral("增加科目：") + m_strName + u'(' + full + u')');
        // From here m_strParent is the full code, which SaveOpening uses as its key.
        m_strParent = full;
        if (m_pAmount->isVisible() && std::fabs(NumberOf(m_strAmount)) > 0.0001)
            SaveOpening(QStringLiteral("录入科目") + m_strName + u'(' + full + QStringLiteral(")的期初余额："));
        return true;
    }

    // The stored row is read again and copied, so Modify gets both the old and the new state and
    // the fields not edited here carry over unchanged.
    CZwSubt stored(m_nLedger);
    stored.Code() = m_strPassedCode;
    if (stored.Find(m_db, VK_FIND_SELF, false) <= 0)
        return false;
    CZwSubt changed(stored);
    changed.Code() = full;
    changed.Name() = m_strName;
    if ((changed.Code() != stored.Code() || changed.Name() != stored.Name()) && !changed.Modify(m_db, stored, true))
        return false;
    CVkLogDb(module, 0,
             QStringLiteral("修改科目：") + m_strOldName + u'(' + m_strPassedCode + QStringLiteral(")成") + m_strName +
                 u'(' + full + u')');
    m_strParent = full;
    // In a closed ledger this point is reached only with an unchanged balance, so skipping the
    // save loses nothing and avoids a needless refusal message.
    if (m_nOpenBalance && m_nAmountLayout > 0 && !openingClosed)
        SaveOpening(QStringLiteral("将(") + full + QStringLiteral(")的期初余额修改成："));
    return true;
}
