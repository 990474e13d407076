/*
 * Asks for a date, voucher number and attachment count and writes a complete voucher from lines
 * that BuildEntries supplies. Confirming runs WriteVoucher, which checks the header, builds,
 * merges and checks the lines, and then stores header and lines in one transaction. BuildEntries,
 * CheckBeforeWrite, WriteAlongside and AfterWrite have neutral bodies here and mark the points
 * where a particular kind of voucher adds its part; with BuildEntries returning 0 nothing is
 * written. The number last drawn is remembered with its month, so a changed date can draw a new
 * one.
 */
#include "voucher/ZwCerWriteDlg.h"

#include "admin/VkYearFile.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"
#include "voucher/VoucherStore.h"
#include "voucher/ZwCerCls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

constexpr int kMaxNumberButton = 1006;

// The characters a voucher number may hold: digits and capital letters.
QString UpperAlphanumerics()
{
    return QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

} // namespace

CZwCerWriteDlg::CZwCerWriteDlg(JetDb& database, const QString& month, const QString& caption, QWidget* parent)
    : CVkPosDlg(796, parent), m_strCaption(caption), m_strInitialMonth(month), m_database(database)
{
    // Clearing comes first, as it would wipe the month that OnInitDialog needs to draw the first
    // number.
    m_header.Clear();
    m_header.TT = month;
    setWindowTitle(QStringLiteral("生成会计记账凭证"));

    m_pIntroduction = new QPlainTextEdit(this);
    SetControlId(m_pIntroduction, 1007);
    m_pIntroduction->setReadOnly(true);
    m_pIntroduction->setMaximumHeight(80);
    auto makeEdit = [this](int id, int width) {
        auto* edit = new CVkEdit(this);
        SetControlId(edit, id);
        edit->setMaximumWidth(width);
        return edit;
    };
    m_pYearEdit = makeEdit(1001, 60);
    m_pMonthEdit = makeEdit(1002, 36);
    m_pDayEdit = makeEdit(1003, 36);
    m_pNumberEdit = makeEdit(1004, 60);
    m_pAttachmentsEdit = makeEdit(1005, 60);
    QPushButton* maxNumber = MakeButton(kMaxNumberButton, QStringLiteral("&B.最大号"));
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("确认(&S)"));
    QPushButton* cancel = MakeButton(IDCANCEL, QStringLiteral("取消(&X)"));
    ok->setDefault(true);
    // As the form reads: the number's button beside it, then the attachments.
    QWidget* order[] = {m_pYearEdit, m_pMonthEdit, m_pDayEdit, m_pNumberEdit, maxNumber, m_pAttachmentsEdit, ok, cancel};
    // Chains neighbouring pairs, so the array alone fixes the tab order; a new control has to be
    // placed in it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    auto* grid = new QGridLayout;
    auto* date = new QHBoxLayout;
    date->addWidget(m_pYearEdit);
    date->addWidget(new QLabel(QStringLiteral("年"), this));
    date->addWidget(m_pMonthEdit);
    date->addWidget(new QLabel(QStringLiteral("月"), this));
    date->addWidget(m_pDayEdit);
    date->addWidget(new QLabel(QStringLiteral("日"), this));
    date->addStretch();
    const auto labelFor = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    grid->addWidget(labelFor(QStringLiteral("&1.制作时间："), m_pYearEdit), 0, 0);
    grid->addLayout(date, 0, 1);
    auto* number = new QHBoxLayout;
    number->addWidget(m_pNumberEdit);
    number->addWidget(maxNumber);
    number->addStretch();
    grid->addWidget(labelFor(QStringLiteral("&2.凭 证 号："), m_pNumberEdit), 1, 0);
    grid->addLayout(number, 1, 1);
    grid->addWidget(labelFor(QStringLiteral("&3.附 件 数："), m_pAttachmentsEdit), 2, 0);
    grid->addWidget(m_pAttachmentsEdit, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pIntroduction);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

// Sets what the fields accept and fills in the start values: the next number for the given month,
// the open year, or 0 without a year file, and the month. The final UpdateData carries these
// members into the controls, so they must be set before it.
bool CZwCerWriteDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    m_pYearEdit->SetInputType(QStringLiteral("STRING DIGIT"), 4);
    m_pMonthEdit->SetInputType(QStringLiteral("STRING DIGIT"), 2);
    m_pDayEdit->SetInputType(QStringLiteral("STRING DIGIT"), 2);
    m_pNumberEdit->SetInputType(QStringLiteral("STRING ") + UpperAlphanumerics(), 4);
    m_pAttachmentsEdit->SetInputType(QStringLiteral("STRING DIGIT"), 4);
    for (CVkEdit* edit : {m_pYearEdit, m_pNumberEdit, m_pAttachmentsEdit})
        edit->setMaxLength(4);
    m_pMonthEdit->setMaxLength(2);
    m_pDayEdit->setMaxLength(2);

    DrawNumber(QString(), m_header.TT);
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    m_strYear = QString::number(yearFile ? yearFile->GetYear() : 0);
    m_strMonth = m_header.TT;
    UpdateData(false);
    return true;
}

// Copies between the controls and the members, one direction per call. Code that changes a member
// has to send it to the control afterwards, or the next read from the controls overwrites it.
bool CZwCerWriteDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strYear = m_pYearEdit->text();
        m_strMonth = m_pMonthEdit->text();
        m_strDay = m_pDayEdit->text();
        m_header.CER = m_pNumberEdit->text();
        m_strAttachments = m_pAttachmentsEdit->text();
    } else {
        m_pYearEdit->setText(m_strYear);
        m_pMonthEdit->setText(m_strMonth);
        m_pDayEdit->setText(m_strDay);
        m_pNumberEdit->setText(m_header.CER);
        m_pAttachmentsEdit->setText(m_strAttachments);
        m_pIntroduction->setPlainText(m_strIntroduction);
    }
    return true;
}

bool CZwCerWriteDlg::OnCommand(int id)
{
    if (id == kMaxNumberButton) {
        OnMaxNumber();
        return true;
    }
    return CVkPosDlg::OnCommand(id);
}

// Draws the next number in the class of the number now typed. The fields are read first so that an
// unsaved edit counts, and the month is brought to two digits, "3" becoming "03", because numbers
// are looked up by that form.
void CZwCerWriteDlg::OnMaxNumber()
{
    UpdateData(true);
    const QString cls = ClassOfVoucherNumber(m_header.CER, m_database);
    StrToFixedWidth(m_strMonth, 2, true);
    DrawNumber(cls, m_strMonth);
    UpdateData(false);
    setFocus();
}

// Keeps the month and number of the draw beside the header. WriteVoucher compares them to tell a
// number that was drawn and left alone from one the operator typed.
void CZwCerWriteDlg::DrawNumber(const QString& cls, const QString& month)
{
    m_header.CER = NextMaxVoucherNumber(cls, month, m_database);
    m_strDrawnTT = month;
    m_strDrawnCER = m_header.CER;
}

// The whole write takes place during validation, so a refusal at any stage counts as input that
// failed.
bool CZwCerWriteDlg::ValidateInput()
{
    return WriteVoucher();
}

// Returns false so that a caller can show the message and leave in one statement. The focus is set
// after the message box closes, and a null control leaves it where it was.
bool CZwCerWriteDlg::Refuse(const QString& message, QWidget* focus)
{
    VkMessageBox(message, MB_OK | MB_ICONERROR, QString(), this);
    if (focus)
        focus->setFocus();
    return false;
}

// Carries the voucher from typed fields to stored rows. The cheap checks on date, period and
// attachments come first, then the lines, and the database is written last, so a refusal before
// the transaction leaves nothing stored.
bool CZwCerWriteDlg::WriteVoucher()
{
    // The texts are widened in place and shown again: 2024, 3 and 5 become the date "20240305".
    // All three are converted before any is judged, so the fields are uniform even when one is
    // refused.
    const bool yearValid = StrToFixedWidth(m_strYear, 4, true) == 1;
    const bool monthValid = StrToFixedWidth(m_strMonth, 2, true) == 1;
    const bool dayValid = StrToFixedWidth(m_strDay, 2, true) == 1;
    UpdateData(false);
    m_header.T = m_strYear + m_strMonth + m_strDay;
    // The result tells which part is wrong: -4 the day, -3 the month, -1 or -2 the year. Each
    // refusal puts the focus on the field concerned.
    const int r = CheckDateString(m_header.T);
    if (!dayValid || r == -4)
        return Refuse(QStringLiteral("日期不合适！"), m_pDayEdit);
    if (!monthValid || r == -3)
        return Refuse(QStringLiteral("月份不合适！"), m_pMonthEdit);
    if (!yearValid || r == -1 || r == -2)
        return Refuse(QStringLiteral("年份不合适！"), m_pYearEdit);

    const int period = PeriodOfDate(m_header.T, m_database);
    if (period < 1 || period > 12)
        return Refuse(QStringLiteral("时间不在本年度内！"), m_pDayEdit);
    // The booking month is the accounting period the date falls in, not the typed month, since the
    // two need not agree. It is padded to two digits, so period 3 becomes "03".
    m_header.TT = QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0'));
    // Kept, a number drawn for another month would leave this month a gap its closing refuses;
    // the field shows the number written.
    if (m_header.TT != m_strDrawnTT && m_header.CER == m_strDrawnCER) {
        DrawNumber(ClassOfVoucherNumber(m_header.CER, m_database), m_header.TT);
        m_pNumberEdit->setText(m_header.CER);
    }

    if (m_strAttachments.isEmpty())
        return Refuse(QStringLiteral("未录入附件数！"), m_pAttachmentsEdit);
    m_header.PN = StrToInt(m_strAttachments);
    m_header.OPP = CurrentOperatorNo();
    m_header.OPN.clear();
    m_header.MK = QStringLiteral("0");
    m_header.LY = QStringLiteral("0");
    m_header.bz = QStringLiteral("0");

    // Held in an optional so that the wait box can be removed early; the local refuse does so
    // before its message appears.
    std::optional<CVkWaitBox> wait(std::in_place);
    auto refuse = [this, &wait](const QString& message, QWidget* focus) {
        wait.reset();
        return Refuse(message, focus);
    };
    m_entries.clear();
    if (BuildEntries() == 0)
        return false;
    if (!CheckEntries())
        return false;

    // Only a balanced set of lines becomes a voucher; review would refuse it anyway.
    double sum = 0.0;
    bool anyLine = false;
    for (const CZwP0& line : m_entries) {
        // Debits count as plus and credits as minus, each rounded to the cent as it is summed: a
        // debit of 100.00 against credits of 60.00 and 40.00 gives 0.
        sum += line.F * FormatNumberFixed(line.MY, 2);
        // Quantity counts as well as money, so a line with a quantity and no amount is still a
        // real line.
        anyLine = anyLine || std::fabs(line.MY) + std::fabs(line.NU) >= 1e-6;
    }
    if (std::fabs(sum) > kBalanceTolerance)
        return refuse(QStringLiteral("借贷不平衡，不能生成凭证！"), m_pDayEdit);

    if (IsMonthClosed(m_header.TT, m_database))
        return refuse(QStringLiteral("本月已作月结，不能再作凭证！"), m_pDayEdit);
    // Lines that are all zero would leave a header without lines: nothing is written.
    if (!anyLine)
        return refuse(QStringLiteral("没有生成有效的分录行！"), nullptr);
    bool inserted = false;
    bool written = false;
    QString refusal;
    {
        // Header, lines and whatever WriteAlongside adds stand or fall together: leaving the block
        // without commit rolls all of it back. CheckBeforeWrite runs inside too, so what it finds
        // belongs to the same transaction as the write.
        JetTransaction transaction(m_database);
        refusal = CheckBeforeWrite();
        // The steps are chained: a refusal keeps the header from being inserted, and without a
        // header no lines are.
        inserted = refusal.isEmpty() && CZwCerDir::Insert(m_header, m_database);
        written = inserted && InsertVoucherEntries(m_header, m_entries, m_database);
        if (written) {
            WriteAlongside();
            transaction.commit();
        }
    }
    // The messages come after the rollback, so nobody waits on the lock while they show.
    if (!refusal.isEmpty())
        return refuse(refusal, nullptr);
    if (!inserted)
        return refuse(QStringLiteral("该凭证号已存在，不能存盘！"), m_pNumberEdit);
    if (!written)
        return refuse(QStringLiteral("本月已作月结，不能再作凭证！"), m_pDayEdit);
    wait.reset();
    // Runs after the commit, so a failure here can no longer take the voucher back.
    AfterWrite();
    VkMessageBox(QStringLiteral("凭证生成完毕！"), MB_OK | MB_ICONINFORMATION, QString(), this);
    return true;
}

// An empty text means no objection; any other text stops the write and is shown to the operator
// after the rollback.
QString CZwCerWriteDlg::CheckBeforeWrite()
{
    return QString();
}

// Brings the built lines into their final form and then checks their subjects. It changes
// m_entries, so the balance test in WriteVoucher works on the merged and rounded lines.
bool CZwCerWriteDlg::CheckEntries()
{
    // One line per subject and direction.
    for (int i = 0; i < m_entries.size(); ++i) {
        for (int j = i + 1; j < m_entries.size();) {
            if (m_entries[j].KNO == m_entries[i].KNO && m_entries[j].F == m_entries[i].F) {
                // The first line of a subject and direction takes in the later ones and keeps its
                // own summary. After a removal the next line slides into position j, which is why
                // j advances only when nothing was removed.
                m_entries[i].MY += m_entries[j].MY;
                m_entries[i].NU += m_entries[j].NU;
                m_entries.removeAt(j);
            } else {
                ++j;
            }
        }
        // Rounding follows the summing: 10.004 and 10.004 make 20.008 and so 20.01, where rounding
        // each part first would give 20.00.
        m_entries[i].MY = FormatNumberFixed(m_entries[i].MY, 2);
    }
    // Debits first, each side in its own order.
    CZwP0Array ordered;
    for (const CZwP0& line : m_entries)
        if (line.F >= 1)
            ordered << line;
    for (const CZwP0& line : m_entries)
        if (line.F < 1)
            ordered << line;
    m_entries = ordered;

    for (const CZwP0& line : m_entries) {
        // A count of 1 is a lowest-level subject and passes; 0 is unknown, and more than 1 has
        // subjects below it.
        const int subjects = CountSubjectAndBelow(line.KNO, m_database);
        if (subjects < 1)
            return Refuse(QStringLiteral("会计科目") + QStringLiteral("(%1)不存在").arg(line.KNO) + QStringLiteral("！"),
                          nullptr);
        if (subjects > 1)
            return Refuse(QStringLiteral("会计科目") + QStringLiteral("(%1)非最低级").arg(line.KNO) + QStringLiteral("！"),
                          nullptr);
    }
    if (m_entries.isEmpty())
        return Refuse(QStringLiteral("未生成有效的会计分录行！"), nullptr);
    return true;
}

// Fills m_entries and returns nonzero on success. A result of 0 ends WriteVoucher without a
// message, so whoever returns it has to tell the operator the reason.
int CZwCerWriteDlg::BuildEntries()
{
    return 0;
}

// Called between storing the lines and the commit, so records written here through the same
// database are kept or rolled back with the voucher.
void CZwCerWriteDlg::WriteAlongside()
{
}

void CZwCerWriteDlg::AfterWrite()
{
}
