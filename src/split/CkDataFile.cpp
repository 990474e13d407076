/*
 * Runs both directions of the unit data exchange from one file dialog. The rows in `params`, the
 * two include flags and the panel's widgets hold the same values, and UpdateData moves them one
 * way or the other; the panel's handlers work on that shared state. The accept button copies the
 * panel back, fixes m_strPath and calls Execute, which stores the settings and then exports or
 * imports. An export builds a part file, reads it back and then renames it into place, while an
 * import checks all rows before the year database is changed. OnInitDialog has to fill the panel
 * before it is worked, which DoModal sees to.
 */
#include "split/CkDataFile.h"

#include "app/VkApp.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/VkDbset.h"
#include "ledger/LedgerSchema.h"
#include "platform/FileLists.h"
#include "platform/FileWrite.h"
#include "platform/DatabaseErrorReason.h"
#include "platform/FileNameText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkReported.h"
#include "split/CkType.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <unistd.h>

namespace {

// The name alone cannot tell an unknown code from a unit stored without a name, so `found` reports
// separately whether a row exists. An empty code counts as not found even if a row should match
// it.
QString UnitName(JetDb& db, const QString& code, bool* found = nullptr)
{
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Na From CKDW Where KNO=?"), {code});
    if (found)
        *found = !code.isEmpty() && !rs.isEOF();
    return rs.isEOF() ? QString() : rs.getText(0);
}

// Used where the content read back differs and where the engine itself finds the file just made to
// be no database.
const QString kCutExport = QStringLiteral("读回检查发现磁盘上的文件不完整（磁盘没有存下写入的全部内容）");

// What an export file holds, to compare the file read back from the disk with the one written.
QString ExportContent(JetDb& file)
{
    // The PM row count, its two sums and the number of parameter rows are joined into one text, so
    // two files compare as strings. The same queries run on both sides; a changed query changes
    // both at once.
    JetRecordset rs = file.OpenRecordset(QStringLiteral("Select Count(*),Sum(MY),Sum(NU) From PM"));
    return QStringLiteral("%1|%2|%3|%4")
        .arg(rs.getText(0), rs.getText(1), rs.getText(2))
        .arg(CountOf(file, QStringLiteral("Select Count(*) From SYSCSTAB")));
}

// Why the export file at `path`, read again from the disk, is not the one written (`content`,
// ExportContent); empty when it is.
QString CutExportReason(const QString& path, const QString& content)
{
    // The check opens the file through a connection of its own. A disk error keeps the engine's
    // own reason; another error, a failed quick check or a different content all end in the
    // general text below.
    try {
        JetDb check;
        check.Open(path, true);
        if (check.QuickCheck().isEmpty() && ExportContent(check) == content)
            return QString();
    } catch (const JetError& error) {
        if (IsDiskError(error))
            return DatabaseErrorReason(error);
    }
    return kCutExport;
}

// Null while there is no application object, so callers test the pointer before they use it.
CVkYearFile* YearFile()
{
    CVkApp* app = GetVkApp();
    return app ? &app->GetYearFile() : nullptr;
}

} // namespace

bool CheckOwnUnitCode()
{
    CVkYearFile* year = YearFile();
    const QString code = year ? year->GetAccountSetNo(true) : QString();
    // Starting from "not empty" makes an empty code fail without a test of its own. The comparison
    // with '0' to '9' refuses full-width digits, which QChar::isDigit would accept.
    bool digits = !code.isEmpty();
    for (QChar ch : code)
        digits = digits && ch >= u'0' && ch <= u'9';
    // Digits alone are not enough: with a length of 6, "00123" is refused because it has five
    // characters.
    const int length = GetCkUnitCodeLength();
    if (digits && code.size() == length)
        return true;
    // The operator learns what the code must be, and what it is now.
    const QString rule = QStringLiteral("\n单位代码应为%1位数字").arg(length)
                         + (code.isEmpty() ? QStringLiteral("。") : QStringLiteral("，现为“%1”。").arg(code));
    VkMessageBox(QStringLiteral("　　请使用“系统／年度文件信息”菜单\n功能，输入本单位的代码(标识码)，单位\n"
                                "码由一般由接受数据的单位给定。")
                     + rule,
                 MB_ICONERROR);
    return false;
}

// The extension here is five characters with its dot, and OnMonthChosen chops exactly five off to
// put the dialog's default extension in its place. Change both together.
QString CkExportFileName(const QString& unitName, int month)
{
    const QString name = FileNamePartOf(unitName, u'_', QStringLiteral(":*?\"<>|"));
    return QStringLiteral("%1_%2.ckbb").arg(name, TwoDigits(month));
}

// ---------------------------------------------------------------- CCkDataFileDlg

CCkDataFileDlg::CCkDataFileDlg(int mode, const QString& defaultExtension, const QString& filter,
                               const QString& fileName, QWidget* parent)
    : QFileDialog(parent, mode == 0 ? QStringLiteral("报出数据") : QStringLiteral("载入报入数据"), QString(),
                  FileFilterToQt(filter)),
      m_nMode(mode), m_strDefaultExtension(defaultExtension)
{
    setObjectName(QString::number(IDD));
    // The panel is added to the dialog's own grid layout and OnMonthChosen looks for its file name
    // box as a child widget. A native dialog offers neither.
    setOption(QFileDialog::DontUseNativeDialog, true);
    ShowFilesInProgramLocale(*this);
    // accept asks the overwrite question itself, so Qt's own question would be a second one.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(mode == 0 ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(mode == 0 ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    setDefaultSuffix(defaultExtension);

    auto* panel = new QWidget(this);
    panel->setObjectName(QString::number(IDD));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(panel);
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, 0, 0, 1, 4);
    // Hands the widget back after naming it, so creating and naming fit in one expression. The
    // casts below restore the type that was just created.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    m_pMonth = static_cast<QComboBox*>(named(new QComboBox(panel), IDC_MONTH));
    m_pDate = static_cast<QLabel*>(named(new QLabel(panel), IDC_DATE));
    m_pOperator = static_cast<QLabel*>(named(new QLabel(panel), IDC_OPERATOR));
    m_pOwn = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("&B.含账簿记录"), panel), IDC_OWN));
    m_pReported = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("&R.含报入报表"), panel), IDC_REPORTED));
    m_pUnitCode = static_cast<CVkEdit*>(named(new CVkEdit(panel), IDC_UNIT));
    m_pUnitName = static_cast<QLineEdit*>(named(new QLineEdit(panel), IDC_UNIT_NAME));
    m_pUnitName->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("报告期："), panel), 1, 0);
    grid->addWidget(m_pMonth, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("报出时间："), panel), 1, 2);
    grid->addWidget(m_pDate, 1, 3);
    grid->addWidget(m_pOwn, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("操作员："), panel), 2, 2);
    grid->addWidget(m_pOperator, 2, 3);
    grid->addWidget(m_pReported, 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("单  位："), panel), 4, 0);
    grid->addWidget(m_pUnitCode, 4, 1);
    grid->addWidget(m_pUnitName, 4, 2, 1, 2);
    // The panel takes a new row under Qt's own widgets and spans all their columns.
    if (auto* outer = qobject_cast<QGridLayout*>(layout()))
        outer->addWidget(panel, outer->rowCount(), 0, 1, outer->columnCount());

    // QComboBox::activated and QCheckBox::clicked fire on the operator's action and not on
    // setCurrentIndex or setChecked, so filling the panel from code does not run these handlers.
    connect(m_pMonth, &QComboBox::activated, this, [this] { OnMonthChosen(); });
    connect(m_pOwn, &QCheckBox::clicked, this, [this] { OnOptionClicked(IDC_OWN); });
    connect(m_pReported, &QCheckBox::clicked, this, [this] { OnOptionClicked(IDC_REPORTED); });
    // textChanged also fires on setText. Without the flag, each UpdateData(false) would start the
    // lookup again, which itself calls UpdateData.
    connect(m_pUnitCode, &QLineEdit::textChanged, this, [this] {
        if (!m_bUpdating)
            RunRetryingBusyFile([this] { OnUnitCodeChanged(); }, this);
    });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { OnFileSelected(path); });

    const FileChoice choice = mode == 0 ? FileChoice::Save : FileChoice::Open;
    // A first choice of folder; InitParameters replaces it when the settings hold one. It must
    // stand before that call, which takes the dialog's current folder when they hold none.
    setDirectory(QFileInfo(PromptStartPath(choice, fileName, filter)).absolutePath());
    if (!fileName.isEmpty())
        selectFile(fileName);
    InitParameters();
}

CCkDataFileDlg::~CCkDataFileDlg() = default;

JetDb& CCkDataFileDlg::YearDb() const
{
    return *GetYearDatabase();
}

// Rebuilds the list so that a row's position equals its CsN; the kCkParam numbers serve as plain
// indexes because of this, and the export writes the list as it stands.
void CCkDataFileDlg::ResetParams()
{
    params.clear();
    for (int row = 0; row < kCkExchangeRows; ++row) {
        CSysCsTab record;
        record.Set(kCkExchangeCs, row, QString(), QString());
        params.append(record);
    }
}

// A row outside the list is ignored, and GetParam answers an empty value for one, so neither can
// run past the end.
void CCkDataFileDlg::SetParam(int row, const QString& value)
{
    if (row >= 0 && row < params.size())
        params[row].CsVal = value;
}

void CCkDataFileDlg::InitParameters()
{
    m_pUnitCode->SetInputType(QStringLiteral("MDBSTRING"), GetCkUnitCodeLength());
    ResetParams();
    // An export starts with both parts ticked. An import starts with neither, since its flags come
    // from the file chosen.
    includeOwn = includeReported = m_nMode == 0 ? 1 : 0;
    JetDb* settings = GetSettingsDatabase();
    const bool haveSettings = settings && settings->IsOpen() && settings->TableExists(QStringLiteral("SysCsTab"));
    CSysCsTab row;
    // The settings rows are numbered by mode: the folder is CsN 0 for an export and CsN 100 for an
    // import. An empty stored folder counts as none.
    if (haveSettings && CSysCsTab(settings).Read(kCkExchangeCs, m_nMode * 100, row) == 1 && !row.CsVal.isEmpty()) {
        // The folder of the last exchange of this direction; the process's own folder stays.
        m_strFolder = row.CsVal;
        setDirectory(m_strFolder);
    } else {
        m_strFolder = directory().absolutePath();
    }
    if (m_nMode != 0)
        return;
    if (CVkYearFile* year = YearFile()) {
        SetParam(kCkParamUnitCode, year->GetAccountSetNo(true));
        SetParam(kCkParamUnitName, year->GetUnitName(true));
    }
    // Both options are taken over or neither, so a half-stored pair leaves both ticked. CsN 1 and
    // 2 need no mode offset because an import has returned above.
    CSysCsTab own, reported;
    if (haveSettings && CSysCsTab(settings).Read(kCkExchangeCs, 1, own) == 1 &&
        CSysCsTab(settings).Read(kCkExchangeCs, 2, reported) == 1) {
        includeOwn = own.CsVal.trimmed().toInt() ? 1 : 0;
        includeReported = reported.CsVal.trimmed().toInt() ? 1 : 0;
    }
}

// Saving takes back what the operator can edit here: the unit code and the two options. The month
// is not among them, so OnMonthChosen and accept store it themselves.
void CCkDataFileDlg::UpdateData(bool save)
{
    if (save) {
        SetParam(kCkParamUnitCode, m_pUnitCode->text());
        includeOwn = m_pOwn->isChecked() ? 1 : 0;
        includeReported = m_pReported->isChecked() ? 1 : 0;
        return;
    }
    m_bUpdating = true;
    m_pUnitCode->setText(GetParam(kCkParamUnitCode));
    m_pUnitName->setText(GetParam(kCkParamUnitName));
    m_pDate->setText(GetParam(kCkParamDate));
    m_pOperator->setText(GetParam(kCkParamOperator));
    m_pOwn->setChecked(includeOwn != 0);
    m_pReported->setChecked(includeReported != 0);
    m_bUpdating = false;
}

void CCkDataFileDlg::OnInitDialog()
{
    // A second call would throw away what was already entered, so the flag lets the setup run
    // once.
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    if (m_nMode == 0) {
        setLabelText(QFileDialog::Accept, QStringLiteral("&O.导出"));
        SetParam(kCkParamMode, QString::number(m_nMode));
        SetParam(kCkParamMonth, QString());
        const QDate today = QDate::currentDate();
        SetParam(kCkParamDate, QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()));
        if (CVkYearFile* year = YearFile())
            SetParam(kCkParamOperator, year->GetOperatorName());
    } else {
        setLabelText(QFileDialog::Accept, QStringLiteral("&O.载入"));
    }
    // An export carries the account set's own code. For an import the operator may correct the
    // code to say which unit the lines belong to.
    m_pUnitCode->setReadOnly(m_nMode == 0);
    m_pMonth->clear();
    for (int month = 1; month <= 12; ++month)
        m_pMonth->addItem(TwoDigits(month) + QStringLiteral(" 月"));
    // List index and month differ by one: March is index 2. An import shows no month until a file
    // has been read.
    m_pMonth->setCurrentIndex(m_nMode == 0 ? QDate::currentDate().month() - 1 : -1);
    m_pMonth->setEnabled(m_nMode == 0);
    // The panel has to be filled before OnMonthChosen, which begins by copying the panel back; a
    // still empty code box would wipe the unit code from `params`.
    UpdateData(false);
    if (m_nMode == 0)
        OnMonthChosen();
    m_pOwn->setEnabled(m_nMode == 0);
    m_pReported->setEnabled(m_nMode == 0);
    // No box has the id 0, so nothing counts as clicked. The call makes sure one option is on:
    // with both stored as 0, the export of own records is ticked.
    if (m_nMode == 0)
        OnOptionClicked(0);
}

int CCkDataFileDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CCkDataFileDlg::OnMonthChosen()
{
    if (m_nMode != 0)
        return;
    UpdateData(true);
    // The item text "03 月" gives "03". The two-digit form matters because the export's queries
    // compare TT with it as text, where "09" sorts before "10".
    SetParam(kCkParamMonth, m_pMonth->currentIndex() < 0 ? QString() : m_pMonth->currentText().left(2));
    if (GetParam(kCkParamUnitCode).isEmpty())
        return;
    const QString name = CkExportFileName(GetParam(kCkParamUnitName), GetParam(kCkParamMonth).toInt())
                             .chopped(5) + QLatin1Char('.') + m_strDefaultExtension;
    // Qt's widget dialog calls its name box fileNameEdit. Writing to it directly proposes a name
    // for a file that need not exist.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(name);
    else
        selectFile(name);
}

// Keeps at least one option ticked by undoing the click that would clear the last one. With own on
// and reported off, a click on own yields 0 and 0; the values before it were 1 and 0, and these
// are put back.
void CCkDataFileDlg::OnOptionClicked(int id)
{
    // The values before this click: the box clicked had the other state.
    const int ownBefore = id == IDC_OWN ? !m_pOwn->isChecked() : includeOwn;
    const int reportedBefore = id == IDC_REPORTED ? !m_pReported->isChecked() : includeReported;
    UpdateData(true);
    if (includeOwn || includeReported)
        return;
    includeOwn = ownBefore;
    includeReported = reportedBefore;
    if (!includeOwn && !includeReported)
        includeOwn = 1;
    UpdateData(false);
}

// The code is taken from the box first, then looked up, then shown with its name. An unknown code
// empties the name, so the operator sees it while typing.
void CCkDataFileDlg::OnUnitCodeChanged()
{
    UpdateData(true);
    SetParam(kCkParamUnitName, UnitName(YearDb(), GetParam(kCkParamUnitCode)));
    UpdateData(false);
}

void CCkDataFileDlg::OnFileSelected(const QString& path)
{
    // Folders are passed over, and so is the file read last: reading it again would overwrite a
    // unit code typed since then.
    if (m_nMode != 1 || !QFileInfo(path).isFile() || path.compare(m_strLastSelected, Qt::CaseInsensitive) == 0)
        return;
    m_strLastSelected = path;
    m_strPath = path;
    // Choosing a file is no command: a file another operator holds is asked about here.
    RunRetryingBusyFile([this] {
        JetDb file;
        ReadCkDataFileParameters(file);
    }, this);
}

void CCkDataFileDlg::MakeCkDataFile(JetDb& db, const QString& path)
{
    db.Create(path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
    db.Execute(QStringLiteral("CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,\t\tCSNA CHAR(200),CSVAL CHAR(200))"),
               dbFailOnError);
    CreateSplitAccountingTables(db);
}

bool CCkDataFileDlg::ReadCkDataFileParameters(JetDb& db)
{
    bool ok = false;
    try {
        db.Open(m_strPath, true);
        ok = db.TableExists(QStringLiteral("SysCsTab"));
        if (ok) {
            CSysCsTabArray rows;
            CSysCsTab(&db).ReadAll(kCkExchangeCs, rows);
            // Cleared before the copy, so a row the file lacks reads empty instead of keeping the
            // value of the file chosen before. Rows with a CsN outside 0 to 7 are skipped.
            ResetParams();
            for (const CSysCsTab& row : rows)
                if (row.CsN >= 0 && row.CsN < kCkExchangeRows)
                    params[row.CsN].CsVal = row.CsVal;
        }
    } catch (const JetError& error) {
        // A file another operator holds is no invalid file: the busy message, with 重试.
        PassOnBusyFile(error);
        ok = false;
    }
    // An error may have come halfway through the copy; a failed read leaves no parameters at all.
    if (!ok)
        ResetParams();
    const int month = GetParam(kCkParamMonth).toInt();
    m_pMonth->setCurrentIndex(month >= 1 && month <= 12 ? month - 1 : -1);
    includeOwn = GetParam(kCkParamOwn).toInt() ? 1 : 0;
    includeReported = GetParam(kCkParamReported).toInt() ? 1 : 0;
    UpdateData(false);
    // Replaces the unit name found in the file by the one this account set holds for the code.
    if (m_nMode == 1)
        OnUnitCodeChanged();
    return ok;
}

// Whether the database is open tells the two failures apart: a file that could not be opened, or
// one that opened without readable parameters. On success it stays open for the import to read.
bool CCkDataFileDlg::ValidateCkDataFile(JetDb& db)
{
    if (!ReadCkDataFileParameters(db)) {
        VkMessageBox(db.IsOpen() ? QStringLiteral("不是有效的数据文件！") : QStringLiteral("打开数据文件失败！"),
                     MB_ICONERROR);
        return false;
    }
    if (!db.TableExists(QStringLiteral("PM"))) {
        VkMessageBox(QStringLiteral("无数据库表或数据库表不全！"), MB_ICONERROR);
        return false;
    }
    return CheckImportCodes(db);
}

bool CCkDataFileDlg::CheckImportCodes(JetDb& file)
{
    JetDb& year = YearDb();
    QStringList used, subjects, projects;
    QString listing;
    bool ok = true;
    // The lambda reads `listing` by reference, so each call shows the codes of the check just
    // made. All three checks run even after one fails, and the operator gets every fault in one
    // attempt.
    auto report = [&](const QString& kind) {
        VkMessageBox(QStringLiteral("待载入数据中下列代码为：\n%1\n的%2在本账套中未被定义或非最低级！").arg(listing, kind),
                     MB_ICONERROR);
        ok = false;
    };
    LoadDistinctCodes(QStringLiteral("PM"), QStringLiteral("KNO"), used, file);
    LoadDistinctCodes(QStringLiteral("Subt"), QStringLiteral("KNO"), subjects, year);
    if (!FindUndefinedCodes(used, subjects, listing, 0))
        report(QStringLiteral("会计科目"));
    LoadDistinctCodes(QStringLiteral("PM"), QStringLiteral("KNO0"), used, file);
    LoadDistinctCodes(QStringLiteral("PRG"), QStringLiteral("KNO"), projects, year);
    if (!FindUndefinedCodes(used, projects, listing, 1))
        report(QStringLiteral("项目科目"));
    LoadDistinctCodes(QStringLiteral("PM"), QStringLiteral("KNO1"), used, file);
    if (!FindUndefinedCodes(used, projects, listing, 1))
        report(QStringLiteral("项目科目"));
    return ok;
}

bool CCkDataFileDlg::ExportCkData()
{
    JetDb& year = YearDb();
    const QString month = GetParam(kCkParamMonth);
    // Months count cumulatively: choosing "05" is refused for an unreviewed line of "02" as well.
    if (CountOf(year, QStringLiteral("Select Count(*) From PM Where TT<=? And Mk<>'4' And JC='0'"), {month}) >= 1) {
        VkMessageBox(QStringLiteral("本月以前还有未复核的会计凭证，不能报出数据！"), MB_ICONINFORMATION);
        return false;
    }
    // -1 leaves out the JC condition when both options are on; otherwise 1 selects the reported
    // lines and 0 the account set's own. This is also the filter LoadTotals gets below.
    const int filter = includeOwn && includeReported ? -1 : (includeReported ? 1 : 0);
    QString count = QStringLiteral("Select Count(*) From PM Where Mk='4' And TT<=?");
    JetValues values{month};
    if (filter >= 0) {
        count += QStringLiteral(" And JC=?");
        values.push_back(QString::number(filter));
    }
    if (CountOf(year, count, values) <= 0) {
        VkMessageBox(QStringLiteral("无此月以前的分项目单位核算数据！"), MB_ICONERROR);
        return false;
    }
    // A year in use is never the target, and a year nobody uses only when the operator says so,
    // before anything is made.
    if (!MayWriteOver(m_strPath, QStringLiteral("报出数据失败！")))
        return false;
    CVkWaitBox box;
    // The file is made whole beside its place under a name of this run's own (two exports to one
    // target never meet) and put there in one rename: until then an older export stays as it was.
    PartFile part(m_strPath);
    const QString partial = part.Path();
    // Decided before anything is built, so each failure message can tell the operator that his
    // older file still stands.
    const QString kept = QFileInfo::exists(m_strPath) ? QStringLiteral("\n原有的文件%1没有改变。").arg(m_strPath)
                                                      : QString();
    // Removes the part file and hides the wait box before the message appears. It returns false so
    // that a failing step can end with one return statement.
    const auto failed = [&](QString reason) {
        part.Remove();
        box.Hide();
        // The operator knows the file he chose, not the name it was built under.
        reason.replace(partial, m_strPath);
        VkMessageBox(QStringLiteral("创建数据文件%1失败！\n原因：%2").arg(m_strPath, reason) + kept, MB_ICONERROR);
        return false;
    };
    QString content;
    {
        JetDb file;
        try {
            MakeCkDataFile(file, partial);
            // Marked in use while this run works on it; closed only after the engine's last
            // connection to it, whose locks a close of another descriptor would drop.
            part.Mark();
            CCkPmArray totals;
            CCkPm().LoadTotals(filter, month, totals, year);
            // Totals and parameters are committed together, and the content to compare with is
            // taken after the commit, through the connection that wrote it.
            JetTransaction transaction(file);
            CCkPm::InsertList(1, totals, file);
            SetParam(kCkParamOwn, QString::number(includeOwn));
            SetParam(kCkParamReported, QString::number(includeReported));
            CSysCsTab(&file).InsertAll(params, &file, dbFailOnError);
            transaction.commit();
            content = ExportContent(file);
        } catch (const JetError& error) {
            file.Close();
            // A locked database is passed on to the retry in accept, not reported here. The part
            // file goes first, since the next attempt makes a new one.
            if (error.kind() == JetErrorClass::Locked) {
                part.Remove();
                throw;
            }
            // The file this run is making found damaged: the disk did not keep what was written.
            return failed(error.kind() == JetErrorClass::NotADatabase && error.file() == partial ? kCutExport
                                                                                   : DatabaseErrorText(error));
        }
    }
    // Read back from the disk, as the backup's set is: a disk that took a write without
    // keeping it shows here, before the file takes the older one's place.
    if (const QString cut = CutExportReason(partial, content); !cut.isEmpty())
        return failed(cut);
    if (QString reason; !part.PutInPlace(&reason))
        return failed(reason);
    box.Hide();
    VkMessageBox(QStringLiteral("已成功地卸出数据！"), MB_ICONINFORMATION);
    return true;
}

bool CCkDataFileDlg::ImportCkData()
{
    CVkWaitBox box;
    UpdateData(true);
    // Kept aside because the validation reloads `params` from the file and would lose the code the
    // operator entered. It is put back once the file has passed.
    const QString code = GetParam(kCkParamUnitCode);
    JetDb file;
    auto refuse = [&box](const QString& message) {
        box.Hide();
        VkMessageBox(message, MB_ICONERROR);
        return false;
    };
    if (!ValidateCkDataFile(file))
        return false;
    if (CountOf(file, QStringLiteral("Select Count(*) From PM")) <= 0)
        return refuse(QStringLiteral("上报文件中无分项目单位核算数据！"));
    SetParam(kCkParamUnitCode, code);
    UpdateData(false);
    JetDb& year = YearDb();
    bool found = false;
    const QString name = UnitName(year, code, &found);
    if (!found)
        return refuse(QStringLiteral("未录入有效的单位码！"));
    SetParam(kCkParamUnitName, name);
    UpdateData(false);

    // Every row is read and checked before anything is written.
    const QString month = GetParam(kCkParamMonth);
    CCkPmArray lines;
    bool valid = IsReportMonth(month);
    try {
        CCkPm().LoadList(QString(), QStringLiteral("KNO"), lines, file);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        valid = false;
    }
    // One bad line refuses the whole file, and so does a line later than the file's month: with
    // month "03", a TT of "04" is invalid.
    for (const CCkPm& line : lines)
        valid = valid && IsValidReportedLine(line) && line.TT <= month;
    file.Close();
    if (!valid)
        return refuse(QStringLiteral("不是有效的数据文件！"));

    // The question concerns stored lines of this unit, this month and JC '1'. Answering no leaves
    // the year database as it was.
    if (CountOf(year, QStringLiteral("Select Count(*) From PM Where DW=? And JC='1' And TT=?"), {code, month}) > 0) {
        box.Hide();
        if (VkMessageBox(QStringLiteral("已有该单位的此时段内的数据。\n\t要覆盖它吗？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    ReplaceReportedLines(year, code, name, month, lines);
    box.Hide();
    VkMessageBox(QStringLiteral("已成功地载入数据！"), MB_ICONINFORMATION);
    return true;
}

void CCkDataFileDlg::SaveSettings()
{
    JetDb* settings = GetSettingsDatabase();
    if (!settings || !settings->IsOpen() || !settings->TableExists(QStringLiteral("SysCsTab")))
        return;
    const QString values[] = {m_strFolder, QString::number(includeOwn), QString::number(includeReported)};
    // Each row is deleted and written anew inside one transaction, so a failure between the two
    // cannot lose a stored value. An import uses CsN 100 to 102, an export 0 to 2.
    JetTransaction transaction(*settings);
    CSysCsTab store(settings);
    for (int k = 0; k < 3; ++k) {
        store.Delete(kCkExchangeCs, m_nMode * 100 + k);
        CSysCsTab row;
        row.Set(kCkExchangeCs, m_nMode * 100 + k, QString(), values[k]);
        store.Insert(row, settings, dbFailOnError);
    }
    transaction.commit();
}

// The settings go first, so the folder is remembered even when the exchange itself is refused.
bool CCkDataFileDlg::Execute()
{
    SaveSettings();
    return m_nMode == 0 ? ExportCkData() : ImportCkData();
}

void CCkDataFileDlg::accept()
{
    UpdateData(true);
    const QString chosen = selectedFiles().value(0);
    if (chosen.isEmpty() || QFileInfo(chosen).isDir() || (m_nMode == 1 && !QFileInfo(chosen).isFile())) {
        QFileDialog::accept();  // the dialog's own handling: open the folder, or say the file is missing
        return;
    }
    m_strFolder = directory().absolutePath();
    m_strPath = chosen;
    if (m_nMode == 0) {
        // UpdateData does not carry the month, so it is taken from the list once more before the
        // export relies on it.
        SetParam(kCkParamMonth, m_pMonth->currentIndex() < 0 ? QString() : m_pMonth->currentText().left(2));
        if (QFileInfo::exists(m_strPath) &&
            VkMessageBox(QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(m_strPath).fileName()),
                         MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    // The file dialog's button is no command of the program's: a file another operator holds
    // is asked about here, and 重试 runs the export or import again (what it wrote is undone).
    bool ok = false;
    try {
        RunRetryingBusyFile([&] { ok = Execute(); }, this);
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    // An import leaves the dialog open for the next unit's file. done() ends an export directly,
    // without going through Qt's own accept handling again.
    if (ok && m_nMode == 0)
        done(QDialog::Accepted);
}
