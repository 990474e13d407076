/*
 * Shows the attributes of one or several subjects and writes them back as one batch change.
 * OnInitDialog fills the currency list, finds out whether the parent has a multi-column page, and
 * then loads the boxes from the single subject or from the values a selection has in common.
 * Beside the values, m_mask records which fields a confirmation writes. ValidateInput checks the
 * entries, unmarks what stayed undecided and performs the update itself, so a true answer from it
 * means the change has already been handed to the database layer.
 */
#include "ledger/ZwSubtAttrDlg.h"

#include "admin/VkLogDb.h"
#include "data/VkData.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CZwSubtAttrDlg::CZwSubtAttrDlg(int ledger, JetDb& db, const QString& parent, const QStringList& codes,
                               QWidget* parentWindow)
    : CVkPosDlg(862, parentWindow), m_db(db), m_strParent(parent), m_codes(codes), m_nLedger(ledger),
      m_mask(ledger)
{
    m_nPlacement = 10;
    auto* auxiliary = new QGroupBox(QStringLiteral("辅助核算"), this);
    m_pQuantity = new QCheckBox(QStringLiteral("数量金额"), auxiliary);
    m_pUnit = new CVkEdit(auxiliary);
    m_pForeign = new QCheckBox(QStringLiteral("外币核算"), auxiliary);
    m_pCurrency = new QComboBox(auxiliary);
    SetControlId(m_pQuantity, 1038);
    SetControlId(m_pUnit, 1001);
    SetControlId(m_pForeign, 1039);
    SetControlId(m_pCurrency, 1040);
    auto* a = new QGridLayout(auxiliary);
    a->addWidget(m_pQuantity, 0, 0);
    a->addWidget(new QLabel(QStringLiteral("数量单位："), auxiliary), 0, 1);
    a->addWidget(m_pUnit, 0, 2);
    a->addWidget(m_pForeign, 1, 0);
    a->addWidget(new QLabel(QStringLiteral("币种："), auxiliary), 1, 1);
    a->addWidget(m_pCurrency, 1, 2);

    auto* multi = new QGroupBox(QStringLiteral("多栏式账页"), this);
    m_pMulti = new QCheckBox(QStringLiteral("需要"), multi);
    m_pDebitColumn = new QCheckBox(QStringLiteral("借方栏"), multi);
    m_pWidth = new CVkEdit(multi);
    m_pSpin = new QSpinBox(multi);
    SetControlId(m_pMulti, 1041);
    SetControlId(m_pDebitColumn, 1048);
    SetControlId(m_pWidth, 1044);
    SetControlId(m_pSpin, 1045);
    m_pSpin->setFixedWidth(m_pSpin->sizeHint().height());  // the arrows only: the edit shows the value
    auto* m = new QGridLayout(multi);
    m->addWidget(m_pMulti, 0, 0);
    m->addWidget(new QLabel(QStringLiteral("多栏方向："), multi), 0, 1);
    m->addWidget(m_pDebitColumn, 0, 2);
    m->addWidget(new QLabel(QStringLiteral("输出栏宽："), multi), 1, 1);
    auto* width = new QHBoxLayout;
    width->addWidget(m_pWidth);
    width->addWidget(m_pSpin);
    width->addWidget(new QLabel(QStringLiteral("个汉字"), multi));
    m->addLayout(width, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(auxiliary);
    layout->addWidget(multi);
    layout->addLayout(buttons);

    connect(m_pQuantity, &QCheckBox::clicked, this, &CZwSubtAttrDlg::OnQuantityClicked);
    connect(m_pForeign, &QCheckBox::clicked, this, &CZwSubtAttrDlg::OnCurrencyClicked);
    // The first click switches the third state off, so a mixed value, once decided, cannot be made
    // undecided again by clicking.
    for (QCheckBox* box : {m_pMulti, m_pDebitColumn})
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    connect(m_pSpin, &QSpinBox::valueChanged, this, [this](int value) {
        // The comparison leaves the user's typing alone: "07" sets the arrows to 7, and the text
        // already equals 7, so it is not rewritten. There is no loop either, because textEdited is
        // not emitted for setText.
        if (m_pWidth->text().toInt() != value)
            m_pWidth->setText(QString::number(value));
    });
    connect(m_pWidth, &QLineEdit::textEdited, this, [this](const QString& text) { m_pSpin->setValue(text.toInt()); });
}

void CZwSubtAttrDlg::FillCurrencies()
{
    m_pCurrency->clear();
    // Val sorts the codes as numbers, so 2 comes before 10. Each item is the code padded to four
    // characters, a space and the name; the code is later read back as the text before the first
    // space.
    for (JetRecordset rs = m_db.OpenRecordset(QStringLiteral("Select Trim(WNO),Trim(NA) From WBT Order By Val(WNO)"));
         !rs.isEOF(); rs.moveNext())
        m_pCurrency->addItem(rs.getText(0).leftJustified(4, u' ') + u' ' + rs.getText(1));
    m_bHasCurrencies = m_pCurrency->count() > 0;
    if (!m_bHasCurrencies) {
        m_pForeign->setEnabled(false);
        m_pCurrency->setEnabled(false);
    }
    // Qt selects the first item added to an empty box. Clearing that makes a missing choice
    // visible to ValidateInput as an index below 0.
    m_pCurrency->setCurrentIndex(-1);
}

void CZwSubtAttrDlg::SelectCurrency(const QString& code)
{
    // When no item has this code, the box stays without a selection.
    for (int i = 0; i < m_pCurrency->count(); ++i)
        if (m_pCurrency->itemText(i).section(u' ', 0, 0) == code) {
            m_pCurrency->setCurrentIndex(i);
            return;
        }
}

void CZwSubtAttrDlg::SyncEnables()
{
    // For a subject with children both check boxes are unticked and disabled, so this also keeps
    // its unit and currency disabled.
    m_pUnit->setEnabled(m_pQuantity->isChecked());
    m_pCurrency->setEnabled(m_bHasCurrencies && m_pForeign->isChecked());
}

void CZwSubtAttrDlg::InitSingle()
{
    m_pMulti->setTristate(false);
    m_pDebitColumn->setTristate(false);
    CZwSubt subject(m_nLedger);
    subject.Code() = m_codes.value(0);
    const int rows = subject.Find(m_db, VK_FIND_SUBTREE, true);
    // The subtree count includes the subject itself, so more than one row means it has children.
    if (rows > 1) {
        // Auxiliary accounting belongs to lowest-level subjects.
        for (QWidget* w : std::initializer_list<QWidget*>{m_pQuantity, m_pUnit, m_pForeign, m_pCurrency})
            w->setEnabled(false);
        m_pMulti->setChecked(subject.Text(CZwSubt::DL) == QLatin1String("1"));
    } else {
        const QString fz = subject.Text(CZwSubt::FZ);
        if (fz == QLatin1String("1")) {
            m_pQuantity->setChecked(true);
            m_strUnit = subject.Text(CZwSubt::FZN);
        } else if (fz == QLatin1String("2") && m_bHasCurrencies) {
            m_pForeign->setChecked(true);
            SelectCurrency(subject.Text(CZwSubt::FZN));
        }
        // The box stays unticked, so confirming stores DL "0" for a subject without children.
        m_pMulti->setEnabled(false);  // multi-column pages belong to upper-level subjects
    }
    if (m_bMultiParent) {
        // Anything but -1 counts as the debit side, so a subject whose DLF is still 0 shows the
        // box ticked.
        m_pDebitColumn->setChecked(subject.Long(CZwSubt::DLF) != -1);
        m_pSpin->setValue(subject.Long(CZwSubt::DLW));
    }
    // A single subject has no undecided values, so all five fields are marked. This includes DLF
    // and DLW when the parent has no multi-column page: the disabled controls then give -1 and 0,
    // and these are what gets written.
    for (int f : {CZwSubt::FZ, CZwSubt::FZN, CZwSubt::DL})
        m_mask.m_textValues[f] = QStringLiteral("1");
    m_mask.Long(CZwSubt::DLF) = m_mask.Long(CZwSubt::DLW) = 1;
}

void CZwSubtAttrDlg::InitSelection()
{
    CVkWaitBox wait;
    CZwSubt base(m_nLedger), flags(m_nLedger), common(m_nLedger);
    CVkDataArray selection;
    base.MakeSelection(m_db, m_codes, selection);
    // flags comes back with 1 for each field in which the selected subjects agree, and common
    // holds the agreed value.
    base.GetCommonValues(m_db, flags, common, selection);
    auto same = [&](CZwSubt::TextField f) { return flags.m_textValues.value(f) == QLatin1String("1"); };
    const bool sameFZ = same(CZwSubt::FZ), sameFZN = same(CZwSubt::FZN);
    const QString fz = common.m_textValues.value(CZwSubt::FZ);
    const QString fzn = common.m_textValues.value(CZwSubt::FZN);

    m_pQuantity->setEnabled(sameFZ);
    m_pQuantity->setChecked(sameFZ && fz == QLatin1String("1"));
    // The unit is shown when both kind and unit agree. With the same kind but different units the
    // edit stays empty, which ValidateInput takes as leaving the units alone.
    if (sameFZ && fz == QLatin1String("1") && sameFZN)
        m_strUnit = fzn;
    if (m_bHasCurrencies) {
        m_pForeign->setEnabled(sameFZ);
        m_pForeign->setChecked(sameFZ && fz == QLatin1String("2"));
        if (sameFZ && fz == QLatin1String("2") && sameFZN)
            SelectCurrency(fzn);
    }
    if (same(CZwSubt::DL)) {
        m_pMulti->setTristate(false);
        m_pMulti->setChecked(common.m_textValues.value(CZwSubt::DL) == QLatin1String("1"));
    } else {
        m_pMulti->setTristate(true);
        m_pMulti->setCheckState(Qt::PartiallyChecked);
    }
    if (m_bMultiParent) {
        if (flags.m_longValues.value(CZwSubt::DLF) != 1) {
            m_pDebitColumn->setTristate(true);
            m_pDebitColumn->setCheckState(Qt::PartiallyChecked);
        } else {
            m_pDebitColumn->setTristate(false);
            m_pDebitColumn->setChecked(common.m_longValues.value(CZwSubt::DLF) == 1);
        }
        // Differing widths leave the arrows at 0, the value that ValidateInput treats as no change
        // for several subjects.
        if (flags.m_longValues.value(CZwSubt::DLW) == 1)
            m_pSpin->setValue(common.m_longValues.value(CZwSubt::DLW));
    }
    // When the kinds differ, FZ and FZN stay unmarked and each subject keeps its own. The same
    // holds when all are foreign-currency subjects but WBT has no rows, since the disabled boxes
    // cannot show that kind.
    if (sameFZ && !(fz == QLatin1String("2") && !m_bHasCurrencies))
        m_mask.Text(CZwSubt::FZ) = m_mask.Text(CZwSubt::FZN) = QStringLiteral("1");
    // Marked for now even if the box is undecided; ValidateInput takes the mark away if it still
    // is when the user confirms.
    m_mask.Text(CZwSubt::DL) = QStringLiteral("1");
    if (m_bMultiParent)
        m_mask.Long(CZwSubt::DLF) = m_mask.Long(CZwSubt::DLW) = 1;
}

bool CZwSubtAttrDlg::OnInitDialog()
{
    // This has to come before InitSingle and InitSelection, which depend on m_bHasCurrencies and
    // pick from the filled list.
    FillCurrencies();
    m_pSpin->setRange(0, 50);
    m_pWidth->SetInputType(QStringLiteral("STRING DIGIT"), 2);
    // A stored width of 0 does not change the arrows, so no signal would fill the edit; it needs
    // its own starting text.
    m_pWidth->setText(QStringLiteral("0"));
    CZwSubt parent(m_nLedger);
    parent.Code() = m_strParent;
    // A subject at the top level has no parent page to be a column of, and a parent that cannot be
    // found counts the same.
    m_bMultiParent = !m_strParent.isEmpty() && parent.Find(m_db, VK_FIND_SELF, false) > 0 &&
                     parent.Text(CZwSubt::DL) == QLatin1String("1");
    for (QWidget* w : std::initializer_list<QWidget*>{m_pDebitColumn, m_pSpin, m_pWidth})
        w->setEnabled(m_bMultiParent);
    if (m_codes.size() == 1)
        InitSingle();
    else
        InitSelection();
    m_pUnit->SetInputType(QStringLiteral("STRING NOT |[]'\""), 10);
    m_pUnit->setMaxLength(10);
    CVkPosDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("账户属性设置、修改"));
    return true;
}

bool CZwSubtAttrDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strUnit = m_pUnit->text().trimmed();
    else
        m_pUnit->setText(m_strUnit);
    SyncEnables();
    return true;
}

void CZwSubtAttrDlg::OnQuantityClicked()
{
    // FZ holds one kind, so ticking one box clears the other. Both may be unticked, which gives
    // kind "0".
    if (m_pQuantity->isChecked())
        m_pForeign->setChecked(false);
    SyncEnables();
}

void CZwSubtAttrDlg::OnCurrencyClicked()
{
    if (m_pForeign->isChecked())
        m_pQuantity->setChecked(false);
    SyncEnables();
}

bool CZwSubtAttrDlg::ValidateInput()
{
    CVkWaitBox wait;
    CZwSubt first(m_nLedger);
    first.Code() = m_codes.value(0);
    // Another operator may have deleted the subject while the dialog was open. Only the first code
    // is checked; its loaded record is also needed for the unit comparison below.
    if (m_codes.isEmpty() || first.Find(m_db, VK_FIND_SELF, false) <= 0) {
        wait.Hide();
        VkMessageBox(QStringLiteral("被选择对象已被删除，无法更新设置！"), MB_OK | MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return false;
    }
    CZwSubt values(m_nLedger);
    values.Long(CZwSubt::DLW) = m_pWidth->text().toInt();
    values.Text(CZwSubt::FZ) = m_pQuantity->isChecked() ? QStringLiteral("1")
                               : m_pForeign->isChecked() ? QStringLiteral("2")
                                                         : QStringLiteral("0");
    const QString fz = values.Text(CZwSubt::FZ);
    // The first subject's unit or currency counts only while the chosen kind is the one it already
    // has. For several subjects that are all quantity subjects with different units, it lets the
    // unit be left blank; a single subject must always name one.
    QString firstFZN = fz == first.Text(CZwSubt::FZ) ? first.Text(CZwSubt::FZN) : QString();
    if (m_codes.size() == 1 || firstFZN.isEmpty()) {
        if (fz == QLatin1String("1") && m_strUnit.isEmpty()) {
            wait.Hide();
            VkMessageBox(QStringLiteral("你已设置了数量金额式核算，请确定计量单位。"), MB_OK | MB_ICONEXCLAMATION);
            m_pUnit->setFocus();
            return false;
        }
        if (fz == QLatin1String("2") && m_pCurrency->currentIndex() < 0) {
            wait.Hide();
            VkMessageBox(QStringLiteral("你已设置了外币核算，请选择币种。"), MB_OK | MB_ICONEXCLAMATION);
            m_pCurrency->setFocus();
            return false;
        }
    }
    values.Text(CZwSubt::FZN) = fz == QLatin1String("1")   ? m_strUnit
                                : fz == QLatin1String("2") ? m_pCurrency->currentText().section(u' ', 0, 0)
                                                           : QString();
    const bool debitUndecided = m_pDebitColumn->checkState() == Qt::PartiallyChecked;
    const bool multiUndecided = m_pMulti->checkState() == Qt::PartiallyChecked;
    // An undecided box also yields a value here; for several subjects the mask below keeps it from
    // being written.
    values.Long(CZwSubt::DLF) = m_pDebitColumn->isChecked() ? 1 : -1;
    values.Text(CZwSubt::DL) = multiUndecided ? QString() : m_pMulti->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (m_codes.size() > 1) {
        // Without a unit or currency to give, FZN is left out of the write, so a blank entry does
        // not wipe differing units.
        if (fz == QLatin1String("0") || values.Text(CZwSubt::FZN).isEmpty())
            m_mask.Text(CZwSubt::FZN) = QStringLiteral("0");
        if (multiUndecided)
            m_mask.Text(CZwSubt::DL) = QStringLiteral("0");
        if (debitUndecided)
            m_mask.Long(CZwSubt::DLF) = 0;
        // For several subjects a width of 0 means leave the widths alone; for a single subject 0
        // is written.
        if (values.Long(CZwSubt::DLW) == 0)
            m_mask.Long(CZwSubt::DLW) = 0;
    }
    // The note names at most two codes: 1001, 1002 and 1003 are logged as 1001、1002等.
    QString note = QStringLiteral("修改科目：") + m_codes[0];
    if (m_codes.size() > 1)
        note += QStringLiteral("、") + m_codes[1] + QStringLiteral("等");
    CVkLogDb(m_nLedger ? 1 : 2, 0, note + QStringLiteral("的属性。"));
    CVkDataArray selection;
    first.MakeSelection(m_db, m_codes, selection);
    first.ModifySelection(m_db, m_mask, values, selection);
    return true;
}
