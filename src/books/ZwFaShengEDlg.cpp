/*
 * Asks for the conditions of a balance and turnover table and checks them against the account
 * tables and the accounting year. The constructor builds the controls and splits the preset dates,
 * OnInitDialog adapts them to the kind of ledger, and DoDataExchange moves texts and check boxes
 * between controls and members. ValidateOK works on those members, so the exchange with save set
 * has to come first. It writes the joined dates and the level only once its checks have passed.
 * The radio buttons are not part of the exchange and are read directly.
 */
#include "books/ZwFaShengEDlg.h"

#include "admin/VkYearFile.h"
#include "books/BookText.h"
#include "data/AccountCalendar.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// The first option presets both 1052 and 1057, because OnInitDialog leaves only one of them
// visible, depending on the ledger.
CZwFaShengEDlg::CZwFaShengEDlg(int isDoubleEntry, JetDb& db, const QString& startDate, const QString& endDate,
                               const QString& code, const QString& level, int firstOption, int secondOption,
                               int dropZeroBalance, int dropZeroTurnover, int balanceOnly, int dialogId,
                               QWidget* parent)
    : CVkDlg(std::uint32_t(dialogId), parent),
      m_strStartDate(startDate),
      m_strEndDate(endDate),
      m_strCode(code),
      m_strLevel(level),
      m_nCheck1052(firstOption),
      m_nCheck1054(secondOption),
      m_nCheck1057(firstOption),
      m_nDropZeroBalance(dropZeroBalance),
      m_nDropZeroTurnover(dropZeroTurnover),
      m_nBalanceOnly(balanceOnly),
      m_nDoubleEntry(isDoubleEntry),
      m_db(db)
{
    setWindowTitle(QStringLiteral("账簿余额发生额查询"));
    // The presets are cut by position as year, month and day: 20240315 becomes 2024, 03 and 15.
    m_strStartYear = startDate.left(4);
    m_strStartMonth = startDate.mid(4, 2);
    m_strStartDay = startDate.mid(6, 2);
    m_strEndYear = endDate.left(4);
    m_strEndMonth = endDate.mid(4, 2);
    m_strEndDay = endDate.mid(6, 2);

    auto* grid = new QGridLayout(this);
    m_pYear = new QLabel(this);
    SetControlId(m_pYear, 1106);
    grid->addWidget(new QLabel(QStringLiteral("会计年度："), this), 0, 0);
    grid->addWidget(m_pYear, 0, 1);
    // The ids must stay consecutive within each date: ValidateOK finds the month and day fields as
    // the year's id plus 1 and plus 2.
    const int ids[6] = {1072, 1073, 1074, 1075, 1076, 1077};
    const int lengths[6] = {4, 2, 2, 4, 2, 2};
    for (int k = 0; k < 6; ++k) {
        m_dates[k] = new QLineEdit(this);
        m_dates[k]->setMaxLength(lengths[k]);
        SetControlId(m_dates[k], ids[k]);
    }
    // The argument first is the index of the year field in m_dates, 0 for the start and 3 for the
    // end; month and day follow it.
    const auto dateRow = [&](int row, const QString& caption, int first) {
        auto* line = new QHBoxLayout;
        line->addWidget(m_dates[first]);
        line->addWidget(new QLabel(QStringLiteral("年"), this));
        line->addWidget(m_dates[first + 1]);
        line->addWidget(new QLabel(QStringLiteral("月"), this));
        line->addWidget(m_dates[first + 2]);
        line->addWidget(new QLabel(QStringLiteral("日"), this));
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addLayout(line, row, 1);
    };
    dateRow(1, QStringLiteral("起始日期："), 0);
    dateRow(2, QStringLiteral("终止日期："), 3);
    m_pCode = new CVkEdit(this);
    m_pCode->SetInputType(QStringLiteral("CLASSNOSTRING"), 25);
    m_pCode->setMaxLength(25);
    SetControlId(m_pCode, 1080);
    auto* codeLine = new QHBoxLayout;
    codeLine->addWidget(m_pCode);
    codeLine->addWidget(MakeButton(1029, QStringLiteral("浏览...")));
    grid->addWidget(new QLabel(QStringLiteral("账户："), this), 3, 0);
    grid->addLayout(codeLine, 3, 1);

    const auto radio = [this](int id, const QString& text) {
        auto* r = new QRadioButton(text, this);
        SetControlId(r, id);
        return r;
    };
    const auto check = [this](int id, const QString& text) {
        auto* c = new QCheckBox(text, this);
        SetControlId(c, id);
        return c;
    };
    m_pNextLevel = radio(1047, QStringLiteral("下一级"));
    m_pAllLevels = radio(1048, QStringLiteral("所有下级"));
    auto* levels = new QWidget(this);  // its own group of radio buttons
    auto* levelLine = new QHBoxLayout(levels);
    m_pNextLevel->setParent(levels);
    m_pAllLevels->setParent(levels);
    levelLine->addWidget(m_pNextLevel);
    levelLine->addWidget(m_pAllLevels);
    grid->addWidget(levels, 4, 1);
    m_p1052 = check(1052, QStringLiteral("&P.包含未复核凭证"));
    m_p1054 = check(1054, QStringLiteral("本账"));
    m_p1057 = check(1057, QStringLiteral("对方账户"));
    m_p1060 = check(1060, QStringLiteral("去掉期末余额平的账户"));
    m_p1061 = check(1061, QStringLiteral("去掉零发生额的账户"));
    grid->addWidget(m_p1052, 5, 1);
    grid->addWidget(m_p1054, 6, 1);
    grid->addWidget(m_p1057, 7, 1);
    grid->addWidget(m_p1060, 8, 1);
    grid->addWidget(m_p1061, 9, 1);
    // Qt makes radio buttons with the same parent exclude each other, so this pair needs a parent
    // of its own. Sharing one with the level buttons would let a choice of table kind clear the
    // chosen level.
    auto* kinds = new QWidget(this);
    auto* kindLine = new QHBoxLayout(kinds);
    m_pBalance = radio(1002, QStringLiteral("余额表"));
    m_pTurnover = radio(1003, QStringLiteral("余额及发生额表"));
    m_pBalance->setParent(kinds);
    m_pTurnover->setParent(kinds);
    kindLine->addWidget(m_pBalance);
    kindLine->addWidget(m_pTurnover);
    grid->addWidget(kinds, 10, 1);
    // The clicked signal comes from user action and not from setChecked, which is why OnInitDialog
    // calls OnTableKind itself.
    connect(m_pBalance, &QRadioButton::clicked, this, [this] { OnTableKind(); });
    connect(m_pTurnover, &QRadioButton::clicked, this, [this] { OnTableKind(); });
    auto* buttons = new QHBoxLayout;
    // The ids 1 and 2 are the Windows values of IDOK and IDCANCEL.
    buttons->addWidget(MakeButton(1, QStringLiteral("&O.打开")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.关闭")));
    grid->addLayout(buttons, 11, 1);
}

bool CZwFaShengEDlg::OnInitDialog()
{
    CVkYearFile* year = books::OpenYearFile();
    m_strYear = QString::number(year ? year->GetYear() : 0);
    m_pYear->setText(m_strYear);
    const QString table = m_nDoubleEntry ? QStringLiteral("Subt") : QStringLiteral("XM");
    // An empty account table ends the dialog before the base initialisation, since there is
    // nothing to choose from.
    if (ExecScalarLong(m_db, QStringLiteral("Select Count(*) From ") + table) < 1) {
        VkMessageBox(QStringLiteral("本年度尚未建立会计科目"), MB_ICONERROR);
        EndDialog(IDCANCEL);
        return false;
    }
    // Double entry keeps only 1052 of the three record options; single entry keeps 1054 and 1057.
    for (QWidget* w : m_nDoubleEntry ? QList<QWidget*>{m_p1054, m_p1057} : QList<QWidget*>{m_p1052}) {
        w->setEnabled(false);
        w->hide();
    }
    // The radio buttons are set separately below, as DoDataExchange does not cover them; a level
    // of "0" selects all levels and other values the next level.
    const bool result = CVkDlg::OnInitDialog();
    (m_strLevel == u"0" ? m_pAllLevels : m_pNextLevel)->setChecked(true);
    (m_nBalanceOnly ? m_pBalance : m_pTurnover)->setChecked(true);
    // Has to follow the setting of the table kind, because it reads that button to enable or
    // disable the start date.
    OnTableKind();
    return result;
}

bool CZwFaShengEDlg::DoDataExchange(bool save)
{
    // The order must match m_dates, since both are walked with the same index.
    QString* fields[6] = {&m_strStartYear, &m_strStartMonth, &m_strStartDay, &m_strEndYear, &m_strEndMonth,
                          &m_strEndDay};
    if (save) {
        for (int k = 0; k < 6; ++k)
            *fields[k] = m_dates[k]->text();
        m_strCode = m_pCode->text().trimmed();
        // Hidden boxes are exchanged too, so an option that the ledger does not show keeps its
        // preset.
        m_nCheck1052 = m_p1052->isChecked();
        m_nCheck1054 = m_p1054->isChecked();
        m_nCheck1057 = m_p1057->isChecked();
        m_nDropZeroBalance = m_p1060->isChecked();
        m_nDropZeroTurnover = m_p1061->isChecked();
    } else {
        for (int k = 0; k < 6; ++k)
            m_dates[k]->setText(*fields[k]);
        m_pCode->setText(m_strCode);
        m_p1052->setChecked(m_nCheck1052);
        m_p1054->setChecked(m_nCheck1054);
        m_p1057->setChecked(m_nCheck1057);
        m_p1060->setChecked(m_nDropZeroBalance);
        m_p1061->setChecked(m_nDropZeroTurnover);
    }
    return true;
}

bool CZwFaShengEDlg::OnCommand(int id)
{
    if (id == 1029) {
        OnBrowse();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CZwFaShengEDlg::OnTableKind()
{
    // A pure balance table has no period, so the start date and the zero-turnover drop are
    // switched off. The drop is also unchecked, and going back to the turnover table does not
    // check it again.
    m_nBalanceOnly = m_pBalance->isChecked() ? 1 : 0;
    const bool turnover = !m_nBalanceOnly;
    for (int k = 0; k < 3; ++k)
        m_dates[k]->setEnabled(turnover);
    m_p1061->setEnabled(turnover);
    if (!turnover)
        m_p1061->setChecked(false);
}

void CZwFaShengEDlg::OnBrowse()
{
    CZwSubtDlg dialog(m_nDoubleEntry ? 1 : 0, m_db, 3, m_pCode->text().trimmed(), 0, 0, 0, 0, 0, 0, this);
    // Cancelling, or confirming without a code, leaves the typed account as it was; the focus
    // returns to the field in either case.
    if (dialog.DoModal() == IDOK && !dialog.m_strLevelCode.isEmpty())
        m_pCode->setText(dialog.m_strLevelCode);
    m_pCode->setFocus();
}

// Always returns false, so a failed check can report, move the focus and leave in one return
// statement.
bool CZwFaShengEDlg::Refuse(const QString& message, int focusId)
{
    VkMessageBox(message, MB_ICONERROR);
    if (QWidget* w = GetDlgItem(focusId))
        w->setFocus();
    return false;
}

bool CZwFaShengEDlg::ValidateOK()
{
    // Read from the button first, because the checks below depend on the kind of table.
    m_nBalanceOnly = m_pBalance->isChecked() ? 1 : 0;
    const auto checkDate = [this](const QString& y, const QString& m, const QString& d, int firstId,
                                  const QString& which) {
        // The order matters: DaysInMonth is asked only after the month is known to be 1 to 12. For
        // 2023, month 2 and day 29 the day is refused, as that February has 28 days.
        const int year = StrToInt(y), month = StrToInt(m), day = StrToInt(d);
        if (year < 1990 || year > 9999)
            return Refuse(which + QStringLiteral("年度不合理，请重输！"), firstId);
        if (month < 1 || month > 12)
            return Refuse(which + QStringLiteral("月份不合理，请重输！"), firstId + 1);
        if (day < 1 || day > DaysInMonth(year, month))
            return Refuse(which + QStringLiteral("日不合理，请重输！"), firstId + 2);
        return true;
    };
    // The start fields are disabled for a pure balance table, so their content is not checked.
    if (!m_nBalanceOnly && !checkDate(m_strStartYear, m_strStartMonth, m_strStartDay, 1072, QStringLiteral("起始")))
        return false;
    if (!checkDate(m_strEndYear, m_strEndMonth, m_strEndDay, 1075, QStringLiteral("终止")))
        return false;
    // Padding to 4, 2 and 2 digits makes a text comparison follow the calendar: 2024, 3 and 5 give
    // 20240305, which sorts before 20241001.
    const auto dateText = [](const QString& y, const QString& m, const QString& d) {
        return QStringLiteral("%1%2%3")
            .arg(StrToInt(y), 4, 10, QChar(u'0'))
            .arg(StrToInt(m), 2, 10, QChar(u'0'))
            .arg(StrToInt(d), 2, 10, QChar(u'0'));
    };
    QString start = dateText(m_strStartYear, m_strStartMonth, m_strStartDay);
    const QString end = dateText(m_strEndYear, m_strEndMonth, m_strEndDay);
    // Replaces the unchecked start text before it is compared, so the range and order checks below
    // see a valid date.
    if (m_nBalanceOnly)
        start = end;
    // The limits are the start of accounting month 1 and the end of month 12 as
    // FormatMonthBoundary gives them, both inside the permitted range.
    const QString first = FormatMonthBoundary(m_db, 1, false);
    const QString last = FormatMonthBoundary(m_db, 12, true);
    if (start < first || start > last || end < first || end > last)
        return Refuse(QStringLiteral("输入时间已不在当前会计年度内，请重输！"), 1072);
    if (start > end)
        return Refuse(QStringLiteral("起始时间大于终止时间，请重输！"), 1072);
    // An empty code is accepted without a lookup.
    if (!m_strCode.isEmpty()) {
        const QString table = m_nDoubleEntry ? QStringLiteral("Subt") : QStringLiteral("XM");
        const long count = ExecScalarLong(m_db, QStringLiteral("Select Count(*) From %1 Where KNO=%2 Or KNO Like '%3-*'")
                                                     .arg(table, JetQuote(m_strCode),
                                                          JetEscape(JetLikeLiteral(m_strCode))));
        // The account itself counts as one, so at least one descendant is needed to go on: an
        // unknown code gives 0, an account without sub-accounts 1, and both are refused.
        if (count <= 1)
            return Refuse(QStringLiteral("科目“") + m_strCode + QStringLiteral("”不存在或没有子科目，请重输！"), 1080);
    }
    // Reached only when no check has refused, so after a refusal the date results still hold their
    // earlier values.
    m_strStartDate = start;
    m_strEndDate = end;
    m_strLevel = m_pNextLevel->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // Single entry shows its first option as 1057, so it is copied here and m_nCheck1052 carries
    // the first option for both kinds of ledger.
    if (!m_nDoubleEntry)
        m_nCheck1052 = m_nCheck1057;
    return true;
}
