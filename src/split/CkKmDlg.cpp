/*
 * Lets the user add or change one project subject together with its opening balance. The
 * constructor builds the controls, and OnInitDialog loads the subject, suggests the next free code
 * for a new one, and hides the fields that do not apply. While the user types, the edit handlers
 * keep amount equal to quantity times price. ValidateInput checks the entries and writes subject
 * and balance in one transaction. Parent and code are held without the category digit, which is
 * put in front for each database call; the members describing the opening line must be set before
 * OnInitDialog runs.
 */
#include "split/CkKmDlg.h"

#include "data/NumberText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkPm.h"
#include "split/CkType.h"
#include "ui/VkEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {

// The text of a number input: no thousands separator, empty for zero at that precision.
QString InputText(double value, int maxDecimals)
{
    return FormatNumber(value, 0, 0, maxDecimals).trimmed().remove(u',');
}

double Value(const CVkEdit* edit)
{
    return StrToDouble(edit->text().trimmed());
}

} // namespace

CCkKmDlg::CCkKmDlg(JetDb& db, int category, const QString& parent, const QString& code, bool isNew,
                   QWidget* parentWindow)
    : CVkPosDlg(IDD, parentWindow), m_db(db), m_nCategory(category), m_strParent(parent), m_strCode(code), m_bNew(isNew)
{
    m_nPlacement = 10;
    m_pParent = MakeDlgLabel(this, IDC_PARENT, QString());
    m_pCode = new CVkEdit(this);
    SetControlId(m_pCode, IDC_CODE);
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, IDC_NAME);
    m_pUnit = new CVkEdit(this);
    SetControlId(m_pUnit, IDC_UNIT);
    m_pSide = new QComboBox(this);
    SetControlId(m_pSide, IDC_SIDE);
    m_pQuantity = new CVkEdit(this);
    SetControlId(m_pQuantity, IDC_QUANTITY);
    m_pPrice = new CVkEdit(this);
    SetControlId(m_pPrice, IDC_PRICE);
    m_pAmount = new CVkEdit(this);
    SetControlId(m_pAmount, IDC_AMOUNT);

    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&1.代    码："), m_pCode), 0, 0);
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(0);
    codeRow->addWidget(m_pParent);
    codeRow->addWidget(m_pCode, 1);
    grid->addLayout(codeRow, 0, 1);
    grid->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&2.名    称："), m_pName), 1, 0);
    grid->addWidget(m_pName, 1, 1);
    grid->addWidget(MakeDlgLabel(this, IDC_UNIT_LABEL, QStringLiteral("&3.单    位："), m_pUnit), 2, 0);
    grid->addWidget(m_pUnit, 2, 1);
    grid->addWidget(MakeDlgLabel(this, IDC_QUANTITY_LABEL, QStringLiteral("&4.年初数量："), m_pQuantity), 3, 0);
    grid->addWidget(m_pQuantity, 3, 1);
    grid->addWidget(MakeDlgLabel(this, IDC_PRICE_LABEL, QStringLiteral("&5.年初单价："), m_pPrice), 4, 0);
    grid->addWidget(m_pPrice, 4, 1);
    grid->addWidget(MakeDlgLabel(this, IDC_AMOUNT_LABEL, QStringLiteral("&6.年初金额："), m_pAmount), 5, 0);
    auto* amount = new QHBoxLayout;
    amount->addWidget(m_pSide);
    amount->addWidget(m_pAmount, 1);
    grid->addLayout(amount, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("确定")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消")));
    grid->addLayout(buttons, 6, 0, 1, 2);

    // textEdited fires for typing only, not for setText, so one handler can fill another field
    // without setting off that field's handler.
    connect(m_pQuantity, &QLineEdit::textEdited, this, [this] { OnQuantityEdited(); });
    connect(m_pPrice, &QLineEdit::textEdited, this, [this] { OnPriceEdited(); });
    connect(m_pAmount, &QLineEdit::textEdited, this, [this] { OnAmountEdited(); });
}

// Gives the length of the segment being edited, which is one level below the parent. With level
// lengths 3 and 2, the parent 001 has the 3 characters of level 0, so the result is 2. A parent
// that fits none of levels 0 to 4 gives 0.
int CCkKmDlg::LevelLength() const
{
    if (m_strParent.isEmpty())
        return GetCkLevelLength(m_nCategory, 0);
    for (int level = 0; level <= 4; ++level)
        if (m_strParent.size() == GetCkCodeLengthToLevel(m_nCategory, level))
            return GetCkLevelLength(m_nCategory, level + 1);
    return 0;
}

bool CCkKmDlg::OnInitDialog()
{
    setWindowTitle(m_bNew ? QStringLiteral("增加项目科目...") : QStringLiteral("修改项目科目..."));
    int quantity = 0;
    QString categoryName;
    CCkKm::GetProjectInfo(m_nCategory, quantity, categoryName, m_db);
    m_bQuantity = quantity != 0;
    // A negative mode turns the opening balance off. Otherwise it is the index of the project
    // column being edited and must be 0 or 1, since 1 - mode addresses the other column.
    m_bOpening = m_nOpeningMode >= 0;

    const QString prefix = QString::number(m_nCategory);
    CCkKm record(prefix + m_strCode);
    // Mode 1 counts the subject and everything below it, so 1 together with an exact hit further
    // down means the subject has no children.
    const int found = m_strCode.isEmpty() ? 0 : record.Find(m_db, 1);
    m_previous = record;
    QString segment;
    if (m_bNew) {
        record = CCkKm();
        const QString next = CCkKm(prefix + m_strParent).GetNextCode(m_db);
        // Cuts the category digit and the parent off the suggested code: 100108 under parent 001
        // of category 1 leaves 08. When no number is free the suggestion is empty and the field
        // starts blank.
        segment = next.mid(prefix.size() + m_strParent.size());
    } else {
        CCkKm exact(prefix + m_strCode);
        // Unit and opening balance belong to lowest-level subjects, so both groups of fields are
        // switched off for a subject with children.
        const bool leaf = exact.Find(m_db, 0) == 1 && found == 1;
        m_bOpening = m_bOpening && leaf;
        m_bQuantity = m_bQuantity && leaf;
        // Modify later needs the code as it was when the dialog opened, to find the row and to
        // recode what hangs on it.
        m_previous = exact;
        record = exact;
        segment = m_strCode.mid(m_strParent.size());
    }

    m_pCode->SetInputType(QStringLiteral("STRING DIGIT"), LevelLength());
    m_pCode->setMaxLength(qMax(1, LevelLength()));
    m_pName->SetInputType(QStringLiteral("MDBSTRING"));
    m_pUnit->SetInputType(QStringLiteral("MDBSTRING"), 10);
    m_pUnit->setMaxLength(10);
    for (CVkEdit* number : {m_pQuantity, m_pPrice})
        number->SetInputType(QStringLiteral("NUMBER"), 14, 4);
    m_pAmount->SetInputType(QStringLiteral("NUMBER"), 14, 2);
    m_pSide->addItems({QStringLiteral("借"), QStringLiteral("贷")});
    m_pSide->setCurrentIndex(0);

    m_pParent->setText(m_strParent);
    m_pCode->setText(segment);
    m_pName->setText(record.NA);
    m_pUnit->setText(record.UN);
    if (m_bOpening && !m_bNew)
        LoadOpening();

    // Hidden widgets are disabled as well, so they take no part in keyboard input. Quantity and
    // price appear only if both the balance and quantities apply.
    const auto show = [](std::initializer_list<QWidget*> widgets, bool on) {
        for (QWidget* w : widgets) {
            w->setVisible(on);
            w->setEnabled(on);
        }
    };
    show({m_pSide, m_pAmount, GetDlgItem(IDC_AMOUNT_LABEL)}, m_bOpening);
    show({m_pUnit, GetDlgItem(IDC_UNIT_LABEL)}, m_bQuantity);
    show({m_pQuantity, m_pPrice, GetDlgItem(IDC_QUANTITY_LABEL), GetDlgItem(IDC_PRICE_LABEL)}, m_bOpening && m_bQuantity);
    // The hidden rows close up.
    layout()->activate();
    adjustSize();

    CVkPosDlg::OnInitDialog();
    return true;
}

void CCkKmDlg::LoadOpening()
{
    CCkPm line;
    line.KNO = m_strSplitSubject;
    line.KNOx[m_nOpeningMode] = QString::number(m_nCategory) + m_strCode;
    line.KNOx[1 - m_nOpeningMode] = m_strOtherProject;
    line.DW = m_strUnit;
    double amount = 0, quantity = 0;
    line.GetOpening(amount, quantity, m_db);
    // The stored values are signed, with debit positive. The amount decides the side, and if it is
    // zero the quantity does: amount 0 with quantity -3 is shown as credit with quantity 3.
    const bool debit = amount >= -0.00001 && (amount > 0.00001 || quantity >= -0.00001);
    const int sign = debit ? 1 : -1;
    m_pSide->setCurrentIndex(debit ? 0 : 1);
    m_pAmount->setText(InputText(sign * amount, 2));
    m_pQuantity->setText(InputText(sign * quantity, 4));
    // Amount and quantity with the same sign give a positive price, such as -500 / -10 = 50. With
    // a zero quantity or opposite signs the price is taken as 0, which leaves the field empty.
    const double price = std::fabs(quantity) > 0.00001 && amount / quantity >= -0.00001 ? amount / quantity : 0;
    m_pPrice->setText(InputText(price, 4));
}

void CCkKmDlg::SaveOpening(const QString& fullCode)
{
    CCkPm line;
    line.KNO = m_strSplitSubject;
    line.KNOx[m_nOpeningMode] = fullCode;
    line.KNOx[1 - m_nOpeningMode] = m_strOtherProject;
    line.DW = m_strUnit;
    // The side goes into the factor and the fields are stored as typed. Balances are summed as
    // factor times amount, so a credit of 500 counts as -500.
    line.F = m_pSide->currentIndex() == 1 ? -1 : 1;
    line.MY = Value(m_pAmount);
    // Without quantities the field is hidden, and a zero is stored whatever it contains.
    line.NU = m_bQuantity ? Value(m_pQuantity) : 0;
    // A refusal has shown its message; the subject stays saved all the same.
    line.SaveOpening(m_db);
}

void CCkKmDlg::OnQuantityEdited()
{
    const double price = Value(m_pPrice);
    // Without a price the amount is left alone, so one typed directly survives a change of
    // quantity.
    if (price >= 0.00001)
        m_pAmount->setText(InputText(Value(m_pQuantity) * price, 2));
}

void CCkKmDlg::OnPriceEdited()
{
    const double price = Value(m_pPrice);
    // Unlike a quantity change, a price of zero is accepted here: clearing the price also clears
    // the amount. A negative price changes nothing.
    if (price >= -0.00001)
        m_pAmount->setText(InputText(Value(m_pQuantity) * price, 2));
}

void CCkKmDlg::OnAmountEdited()
{
    const double quantity = Value(m_pQuantity);
    // Guards the division below. With no quantity there is no price to derive.
    if (std::fabs(quantity) < 0.00001)
        return;
    const double price = Value(m_pAmount) / quantity;
    // The price is rounded to 4 decimals and the typed amount is kept: 10 for a quantity of 3
    // gives 3.3333. A negative result leaves the old price standing.
    if (price >= -0.00001)
        m_pPrice->setText(InputText(price, 4));
}

// The result is false in every case, so a check can show its message, move the focus and leave in
// one return statement.
bool CCkKmDlg::Refuse(const QString& message, QWidget* focus)
{
    VkMessageBox(message, MB_ICONERROR, QString(), this);
    focus->setFocus();
    return false;
}

bool CCkKmDlg::ValidateInput()
{
    const int length = LevelLength();
    QString segment = m_pCode->text().trimmed();
    // StrToFixedWidth works on the segment itself, and the following test and the full code use
    // its result. A segment whose number is zero, such as 000, is refused.
    const bool fits = !segment.isEmpty() && IsAllDigits(segment) && StrToFixedWidth(segment, length, false) == 1;
    if (!fits || segment.size() != length || StrToInt(segment) <= 0)
        return Refuse(QStringLiteral("代码不合适!"), m_pCode);
    const QString name = m_pName->text().trimmed();
    if (name.isEmpty())
        return Refuse(QStringLiteral("名称不能为空，请重输!"), m_pName);
    // When the unit field is hidden, the subject is written with an empty unit.
    const QString unit = m_bQuantity ? m_pUnit->text().trimmed() : QString();
    const QString full = QString::number(m_nCategory) + m_strParent + segment;
    CCkKm record(full, name, unit);
    try {
        // The subject and its opening balance are written together: an engine error (a file
        // another operator holds, whose 重试 runs the button again) leaves neither stored.
        JetTransaction transaction(m_db);
        // Insert and Modify open a transaction of their own inside this one and show their own
        // messages, so only the focus is set here after a refusal.
        const bool saved = m_bNew ? record.Insert(m_db, true) : record.Modify(m_db, m_previous, true);
        if (!saved) {
            m_pCode->setFocus();
            return false;
        }
        // A refused opening balance leaves the subject saved all the same.
        if (m_bOpening)
            SaveOpening(full);
        transaction.commit();
    } catch (const JetError& error) {
        // A busy file is passed on to the caller before the general error message, so that the
        // retry is offered there.
        PassOnBusyFile(error);
        return Refuse(DatabaseErrorText(error), m_pCode);
    }
    // Set only after the commit, so the code is that of a stored subject. It leaves out the
    // category digit, as the parent and code given to the dialog do.
    m_strSavedCode = m_strParent + segment;
    return true;
}
