#include "admin/VkSqlDlg.h"

#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/TextFile.h"
#include "platform/FileNameText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetParser.h"
#include "platform/db/JetWriteGuard.h"
#include "ui/VkWaitBox.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString kFilter = QStringLiteral("SQL语句(*.sql)|*.sql||");
const QString kProtectedTables = QStringLiteral("操作员表（OPR）和权限表（PWR）只有系统管理员才能修改！");

// Whether the logged-in operator is the supervisor (101); without a logged-in operator, no.
bool IsSupervisorAtWork()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile && yearFile->GetOperatorNo() == u"101";
}

} // namespace

CVkSqlDlg::CVkSqlDlg(JetDb& database, QWidget* parent) : CVkDlg(795, parent), m_database(database)
{
    setWindowTitle(QStringLiteral("SQL语言数据维护"));
    m_pText = new QPlainTextEdit(this);
    SetControlId(m_pText, 1000);
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the buttons, as in every dialog's text box; a statement needs no tab.
    m_pText->setTabChangesFocus(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(1063, QStringLiteral("&R.读取SQL")));
    buttons->addWidget(MakeButton(1064, QStringLiteral("&W.保存SQL")));
    buttons->addStretch();
    QPushButton* run = MakeButton(IDOK, QStringLiteral("&E.执行SQL"));
    run->setDefault(true);
    buttons->addWidget(run);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.关闭")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText, 1);
    layout->addLayout(buttons);
}

bool CVkSqlDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strSql = m_pText->toPlainText();
    else
        m_pText->setPlainText(m_strSql);
    return true;
}

bool CVkSqlDlg::ValidateInput()
{
    return OnExecute();
}

bool CVkSqlDlg::OnCommand(int id)
{
    switch (id) {
    case 1063: OnLoad(); return true;
    case 1064: OnSave(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

// The operator commits knowing how many rows of which table the statement changed.
QString CVkSqlDlg::FinishedQuestion(long rows) const
{
    const jetsql::Statement statement = jetsql::Parse(m_strSql);  // it ran: it parses
    QString verb;
    switch (statement.kind) {
    case jetsql::Statement::Insert: verb = QStringLiteral("增加"); break;
    case jetsql::Statement::Update: verb = QStringLiteral("修改"); break;
    case jetsql::Statement::Delete: verb = QStringLiteral("删除"); break;
    default: return QStringLiteral("SQL语句处理完毕！提交吗？");
    }
    return QStringLiteral("SQL语句处理完毕！表%1%2了%3行。\n提交吗？").arg(statement.table, verb).arg(rows);
}

bool CVkSqlDlg::OnExecute()
{
    CVkWaitBox wait;
    bool begun = false;
    // The operators, their passwords and rights are the supervisor's alone: anyone else may
    // read them here but not change them, and never sees a password.
    std::optional<JetWriteGuard> guard;
    if (!IsSupervisorAtWork())
        guard.emplace(m_database, QStringList{QStringLiteral("OPR"), QStringLiteral("PWR")},
                      QStringList{QStringLiteral("OPR.PSD")});
    try {
        m_database.BeginTrans();
        begun = true;
        const long rows = m_database.Execute(m_strSql, dbFailOnError);
        wait.Hide();
        if (VkMessageBox(FinishedQuestion(rows), MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_database.CommitTrans();
        else
            m_database.Rollback();
    } catch (const JetError& error) {
        if (begun) {
            try {
                m_database.Rollback();
            } catch (const JetError&) {
            }
        }
        wait.Hide();
        // A file another operator holds is no fault of the statement: the busy message, and
        // 重试 runs it again.
        PassOnBusyFile(error);
        // The operator must learn why nothing happened, in words that point into the
        // statement typed; the engine's own text goes to the log.
        const QString reason = guard && guard->Refused() ? kProtectedTables : DatabaseErrorText(error);
        VkMessageBox(QStringLiteral("SQL语句执行失败！\n") + reason, MB_ICONERROR);
    }
    return false;
}

QString CVkSqlDlg::ProposedFileName() const
{
    QString name;
    if (CVkAppServices* services = GetAppServices())
        if (CVkYearFile* yearFile = services->GetYearFilePtr())
            name = yearFile->GetUnitName();
    // The name becomes a file name of the home folder.
    return QDir::homePath() + u'/' + FileNamePartOf(name) + QStringLiteral(".sql");
}

void CVkSqlDlg::OnLoad()
{
    const QString path = PromptForFile(FileChoice::Open, QStringLiteral("打开"), ProposedFileName(), kFilter, this);
    if (path.isEmpty())
        return;
    CVkTextFile file;
    if (!file.OpenRead(path)) {
        VkMessageBox(QStringLiteral("读取文件“%1”失败！\n").arg(path) + file.Failure(), MB_ICONERROR, QString(), this);
        return;
    }
    QString text;
    QChar ch;
    while (file.GetChar(ch))
        text += ch;
    file.Close();
    m_strSql = text;
    m_pText->setPlainText(m_strSql);
    m_pText->setFocus();
}

void CVkSqlDlg::OnSave()
{
    UpdateData(true);
    if (m_strSql.isEmpty())
        return;
    QString path = PromptForFile(FileChoice::Save, QStringLiteral("另存为"), ProposedFileName(), kFilter, this);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sql");
    CVkTextFile file;
    bool written = file.OpenWrite(path);
    if (written) {
        file.Write(m_strSql);
        written = file.Close();
    }
    if (!written && !file.Declined())
        VkMessageBox(QStringLiteral("保存文件“%1”失败！\n").arg(path) + file.Failure() + KeptLine(path), MB_ICONERROR,
                     QString(), this);
    m_pText->setFocus();
}
