/*
 * Shows and edits the unit data of the open year file together with the operation-log switch.
 * OnInitDialog copies the values the year file holds into the members, DoDataExchange moves them
 * between members and controls, and every edit runs UpdateOkButton, which compares the controls
 * with the year file again. ValidateInput stores in a fixed order: the SYSTAB row, the year file's
 * own fields, a log entry and last the switch in the settings database. A refusal or error up to
 * the SYSTAB row keeps the dialog open; once that row is written the answer is true.
 */
#include "admin/VkYearFileInfoDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The dialog keeps references to the caller's year file and its database, not copies, so both must
// outlive it, and what it stores goes through the connection already open.
CVkYearFileInfoDlg::CVkYearFileInfoDlg(CVkYearFile& yearFile, QWidget* parent)
    : CVkDlg(816, parent), m_yearFile(yearFile), m_database(yearFile.m_database)
{
    setWindowTitle(QStringLiteral("年度文件信息"));
    m_pPath = new QLabel(this);
    SetControlId(m_pPath, 1147);
    m_pYear = new QLabel(this);
    SetControlId(m_pYear, 1148);
    const auto makeEdit = [this](int id, int limit) {
        auto* edit = new CVkEdit(this);
        SetControlId(edit, id);
        edit->SetInputType(QStringLiteral("MDBSTRING"), limit);
        edit->setMaxLength(limit);
        // Connected before m_pOk exists, which is why UpdateOkButton starts with a null check.
        connect(edit, &QLineEdit::textChanged, this, &CVkYearFileInfoDlg::UpdateOkButton);
        return edit;
    };
    m_pNA = makeEdit(1105, 40);
    m_pT1 = makeEdit(1152, 8);
    m_pKJ = makeEdit(1150, 8);
    m_pAN = makeEdit(1151, 10);
    m_pOn = new QRadioButton(QStringLiteral("开"), this);
    SetControlId(m_pOn, 1067);
    m_pOff = new QRadioButton(QStringLiteral("关"), this);
    SetControlId(m_pOff, 1068);
    connect(m_pOn, &QRadioButton::toggled, this, &CVkYearFileInfoDlg::UpdateOkButton);
    connect(m_pOff, &QRadioButton::toggled, this, &CVkYearFileInfoDlg::UpdateOkButton);

    auto* grid = new QGridLayout;
    int row = 0;
    const auto addRow = [&](const QString& label, QWidget* field) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(QStringLiteral("文    件:"), m_pPath);
    addRow(QStringLiteral("年    度:"), m_pYear);
    addRow(QStringLiteral("单位名称:"), m_pNA);
    addRow(QStringLiteral("法人代表:"), m_pT1);
    addRow(QStringLiteral("业务主管:"), m_pKJ);
    addRow(QStringLiteral("标 识 码:"), m_pAN);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_pOn);
    radios->addWidget(m_pOff);
    radios->addStretch();
    // Continues at the row addRow has counted up to: six fields fill rows 0 to 5, so the switch
    // lands in row 6. A field added above moves it down by itself.
    grid->addWidget(new QLabel(QStringLiteral("日志开关:"), this), row, 0);
    grid->addLayout(radios, row, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pOk = MakeButton(IDOK, QStringLiteral("&S.确认"));
    m_pOk->setDefault(true);
    buttons->addWidget(m_pOk);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool CVkYearFileInfoDlg::OnInitDialog()
{
    m_strYear = QString::number(m_yearFile.GetYear());
    m_strKJ = m_yearFile.GetKJ();
    m_strNA = m_yearFile.GetUnitName();
    m_strAN = m_yearFile.GetAccountSetNo();
    m_strPath = m_yearFile.GetPathName();
    m_strT1 = m_yearFile.GetT1();
    CVkAppServices* services = GetAppServices();
    // Without services the log counts as on. UpdateOkButton assumes the same, so an untouched
    // switch never passes for a change.
    m_bLogOn = services ? services->IsLogOn() : true;
    // The empty field says what it takes before anything is typed.
    if (const int length = services ? services->GetOwnUnitCodeLength() : 0; length > 0)
        m_pAN->setPlaceholderText(QStringLiteral("%1位数字").arg(length));
    CVkDlg::OnInitDialog();
    // Each setText while filling runs the check with some fields still empty; this last call
    // judges the complete form.
    UpdateOkButton();
    return true;
}

bool CVkYearFileInfoDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strNA = m_pNA->text();
        m_strT1 = m_pT1->text();
        m_strKJ = m_pKJ->text();
        m_strAN = m_pAN->text();
        m_bLogOn = m_pOn->isChecked();
    } else {
        m_pPath->setText(m_strPath);
        m_pYear->setText(m_strYear);
        m_pNA->setText(m_strNA);
        m_pT1->setText(m_strT1);
        m_pKJ->setText(m_strKJ);
        m_pAN->setText(m_strAN);
        m_pOn->setChecked(m_bLogOn);
        // Both buttons are set because Qt does not let setChecked(false) clear the checked button
        // of an exclusive group; checking the other one does.
        m_pOff->setChecked(!m_bLogOn);
    }
    return true;
}

// With a length of 6, "123456" passes, "12345" fails on its size and "12a456" on the letter. Only
// ASCII digits count, so full-width ones are refused. An empty code, or a length of 0 or less,
// means there is no rule to apply.
QString CVkYearFileInfoDlg::UnitCodeRefusal(const QString& code)
{
    CVkAppServices* services = GetAppServices();
    const int length = services ? services->GetOwnUnitCodeLength() : 0;
    if (code.isEmpty() || length <= 0)
        return QString();
    bool digits = code.size() == length;
    for (QChar ch : code)
        digits = digits && ch >= u'0' && ch <= u'9';
    if (digits)
        return QString();
    return QStringLiteral("标识码应为%1位数字，现为“%2”，请重输！").arg(length).arg(code);
}

void CVkYearFileInfoDlg::UpdateOkButton()
{
    if (!m_pOk)
        return;
    const QString na = m_pNA->text();
    const QString kj = m_pKJ->text();
    CVkAppServices* services = GetAppServices();
    const bool logOn = services ? services->IsLogOn() : true;
    // Compared with the values held in memory, as the getters are called without refresh. Typing
    // an old value back therefore greys the button again.
    const bool changed = m_pAN->text() != m_yearFile.GetAccountSetNo() || na != m_yearFile.GetUnitName()
                         || kj != m_yearFile.GetKJ() || m_pT1->text() != m_yearFile.GetT1()
                         || m_pOn->isChecked() != logOn;
    m_pOk->setEnabled(changed && !na.isEmpty() && !kj.isEmpty());
}

// Works on the members, so DoDataExchange(true) must have run first. The code is checked only when
// it differs from the held one: an older code that breaks the rule does not stop the other fields
// from being saved.
bool CVkYearFileInfoDlg::ValidateInput()
{
    // The button is the rule; Enter must not store what the button would refuse.
    UpdateOkButton();
    if (!m_pOk->isEnabled())
        return false;
    // The code is what another unit's program knows this set's reported data by: one it cannot
    // take is refused here, where it is typed, rather than at the first report.
    if (m_strAN != m_yearFile.GetAccountSetNo())
        if (const QString refusal = UnitCodeRefusal(m_strAN); !refusal.isEmpty()) {
            VkMessageBox(refusal, MB_ICONERROR, QString(), this);
            m_pAN->setFocus();
            m_pAN->selectAll();
            return false;
        }
    try {
        // The values are bound by position, in the order NA, AN, KJ, T1. No WHERE is needed, as
        // SYSTAB has a single row. The statement also runs when only the log switch was changed.
        m_database.Execute(QStringLiteral("Update Systab Set NA=?,AN=?,KJ=?,T1=?"), {m_strNA, m_strAN, m_strKJ, m_strT1},
                           dbFailOnError);
    } catch (const JetError& error) {
        // A busy file is thrown on to the command, which can run the whole step again because
        // nothing has been stored yet. Other errors are told here.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    // The held fields follow only after the table has taken the values, so a failed update leaves
    // them as they were. The supervisor comes before the legal representative here, unlike on the
    // form, and T13 is handed back unchanged because the setter takes all four.
    m_yearFile.SetUnitInfo(m_strNA, m_strKJ, m_strT1, m_yearFile.GetT13());
    m_yearFile.SetAccountSetNo(m_strAN);
    // The names are stored by now: a log that cannot take the entry is told as such, and the
    // dialog closes as stored, never as if refused.
    try {
        CVkLogDb(2, QStringLiteral("修改主体及主管名为：") + m_strNA + QStringLiteral(" 和 ") + m_strKJ);
    } catch (const JetError& error) {
        VkMessageBox(QStringLiteral("年度文件信息已保存，但操作日志未能记下这次修改：\n") + DatabaseErrorText(error),
                     MB_ICONWARNING);
    }

    CVkAppServices* services = GetAppServices();
    if (services && m_bLogOn != services->IsLogOn()) {
        // The unit's names are stored by now, so a file another operator holds is asked about
        // here, for the switch alone: 重试 stores it again, 取消 leaves it as it was.
        JetDb* settings = services->GetSettingsDatabasePtr();
        CSysCsTab table(settings);
        bool stored = true;
        try {
            stored = RunRetryingBusyFile([&] {
                if (settings && settings->IsOpen()) {
                    // The row and its absence are the two states: one transaction, never both.
                    JetTransaction transaction(*settings);
                    table.Delete(0, 0);
                    // Off is a row holding "0"; on is no row at all. The old row is deleted in
                    // both cases, so switching off twice cannot leave two.
                    if (!m_bLogOn) {
                        CSysCsTab row;
                        row.Set(0, 0, QStringLiteral("日志开关"), QStringLiteral("0"));
                        table.Insert(row, nullptr, dbFailOnError);
                    }
                    transaction.commit();
                }
            }, this);
        } catch (const JetError& error) {
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        }
        // False means the operator chose 取消 at the busy message: the running switch stays as it
        // was, and the dialog still closes because the unit data is stored.
        if (!stored)
            return true;
        services->SetLogOn(m_bLogOn);
        // The log task, when there is one, is started or ended to match the new switch. An error
        // here is only told; the switch keeps its new state.
        if (CVkLogDb* task = services->GetLogTaskPtr()) {
            try {
                if (m_bLogOn)
                    RunRetryingBusyFile([&] { task->BeginWork(QString()); }, this);
                else
                    RunRetryingBusyFile([&] { task->EndWork(); }, this);
            } catch (const JetError& error) {
                VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
            }
        }
    }
    return true;
}
