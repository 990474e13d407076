/*
 * Shows the log entries of one work task in a grid. OnInitDocument takes the last filters from the
 * template's condition list, QueryBeforeLoad lets the user choose a task and writes the filters
 * back, and OnOpenFrame then reads that task's entries into rows. The view fills the head of the
 * grid from the same m_task, so the task has to be read before either the rows or the head can be
 * right. A field code ties the default columns, kCodes and CellText together.
 */
#include "docview/VkLogDoc.h"

#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "data/AppServices.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkLogQueryDlg.h"
#include "platform/Prompt.h"
#include "ui/VkWaitBox.h"

#include <QDate>

namespace {

// The field codes the log fills (the last two digits of nType).
constexpr int kCodes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23};

} // namespace

CVkLogDoc::CVkLogDoc() = default;

// Hides the main frame's info box, then restores the filters. The conditions are held by
// reference, so the defaults set here also land in the template.
void CVkLogDoc::OnInitDocument()
{
    if (CVkApp* app = GetVkApp(); app && app->GetMainFrame() && app->GetMainFrame()->GetInfoBox())
        app->GetMainFrame()->ShowControlBar(app->GetMainFrame()->GetInfoBox(), false);
    CVkDocTemplate* docTemplate = GetDocTemplate();
    if (!docTemplate)
        return;
    QStringList& conditions = docTemplate->m_conditions;
    // Any size other than five counts as no stored query. The default date is the current month
    // with two blanks in place of the day, as in "202403  ", and the day's readers trim those
    // blanks.
    if (conditions.size() != 5) {
        const QDate today = QDate::currentDate();
        conditions = {QStringLiteral("%1%2  ").arg(today.year(), 4, 10, QLatin1Char('0')).arg(today.month(), 2, 10,
                                                                                           QLatin1Char('0')),
                      QString(), QString(), QString(), QString()};
    }
    // The order of the five parts must match the list that QueryBeforeLoad stores. An empty task
    // number reads as 0.
    m_strDate = conditions[0];
    m_strComputer = conditions[1];
    m_strOperator = conditions[2];
    m_strOperation = conditions[3];
    m_task.m_nTask = conditions[4].trimmed().toInt();
}

void CVkLogDoc::GetDefaultTitle(CFormTemplate& form)
{
    form.sFna = QStringLiteral("操作日志");
    form.nOpen = 0;
    form.nTopNum = 1;
}

void CVkLogDoc::GetDefaultColumns(CFormTemplate& form)
{
    // The last two digits of the first number are the field code, so 107 stands for code 7. These
    // are the same fourteen codes as in kCodes; a new one needs an entry there and a case in
    // CellText as well, or its column stays blank.
    static const CFormColumnDefault columns[] = {
        {2, 404, 0, 0, u"年/STRING/MID"},           {3, 202, 0, 0, u"月/STRING/MID"},
        {4, 202, 0, 0, u"日/STRING/MID"},           {5, 1010, 0, 0, u"年月日/STRING/MID"},
        {6, 505, 0, 0, u"月日/STRING/MID"},         {107, 808, 0, 0, u"时分秒/STRING/MID"},
        {8, 505, 0, 0, u"时分/STRING/MID"},         {9, 202, 0, 0, u"时/STRING/MID"},
        {10, 202, 0, 0, u"分/STRING/MID"},          {11, 202, 0, 0, u"秒/STRING/MID"},
        {120, 1111, 0, 0, u"操作员/MDBSTRING/LEFT"}, {21, 505, 0, 0, u"操作模块号/MDBSTRING/MID"},
        {122, 1414, 0, 0, u"操作模块/MDBSTRING/LEFT"}, {123, 5050, 0, 0, u"操作内容/MDBSTRING/LEFT"},
    };
    SetDefaultFormulas(form, columns);
    CVkDoc::GetDefaultColumns(form);
}

void CVkLogDoc::GetDefaultNotes(CFormTemplate& form)
{
    // FillSystemField finds its notes by the exact prompt, so renaming 任务号, 线程号, 机器名, 用户名 or 操作时间
    // here would leave the placeholder words standing. The leading labels have longer prompts and
    // so keep their fixed words.
    static const struct {
        int tail, row, position, overlay;
        const char16_t* prompt;
        const char16_t* words;
    } notes[] = {
        {0, 0, 0, 0, u"任务号前导", u"任务号："},   {0, 0, 8, 1, u"任务号", u"系统生成"},
        {0, 1, 0, 0, u"线程前导", u"线程号："},     {0, 1, 8, 1, u"线程号", u"系统生成"},
        {0, 0, 70, 0, u"机器名前导", u"机器名："},  {0, 0, 78, 1, u"机器名", u"系统生成"},
        {0, 1, 70, 0, u"用户名前导", u"用户名："},  {0, 1, 78, 1, u"用户名", u"系统生成"},
        {0, 0, 48, 1, u"页码", u"第 #pp 页"},       {0, 0, 49, 1, u"套打页码", u"#pp"},
        {0, 1, 35, 1, u"操作时间", u"系统生成"},    {1, 0, 0, 0, u"主体名", u"系统生成"},
        {1, 0, 60, 0, u"主管前导", u"主管："},      {1, 0, 66, 1, u"主管名", u"系统生成"},
        {1, 0, 80, 1, u"制表员前导", u"制表："},    {1, 0, 86, 1, u"操作员(制表)", u""},
    };
    for (const auto& n : notes) {
        CFormHeadNote note;
        note.Set(n.tail, n.row, n.position, n.overlay, 0, QString::fromUtf16(n.prompt), QString::fromUtf16(n.words));
        form.m_headNotes.append(note);
    }
}

// Runs before the entries are read; false gives up the opening. A log that is switched off is
// reported, while a closed log database or a cancelled dialog ends it without a message.
bool CVkLogDoc::QueryBeforeLoad(bool)
{
    CVkAppServices* services = GetAppServices();
    if (!services || !services->IsLogOn()) {
        VkMessageBox(QStringLiteral("日志开关未打开！"), MB_OK | MB_ICONERROR);
        return false;
    }
    JetDb* logDb = services->GetLogDatabasePtr();
    if (!logDb || !logDb->IsOpen())
        return false;
    CVkLogQueryDlg dialog(m_task, m_strDate, m_strComputer, m_strOperator, m_strOperation, GetMainWindow());
    if (dialog.DoModal() != IDOK)
        return false;
    // Read under the busy message's own 重试: the opening's would ask again.
    int read = 0;
    if (!RunRetryingBusyFile([&] { read = CVkLogDb::ReadTask(dialog.GetTask().m_nTask, m_task, *logDb); }) || !read)
        return false;
    // The filters are taken over after the task was read, so a cancelled dialog or a failed read
    // leaves the remembered query as it was.
    m_strDate = dialog.GetDate();
    m_strComputer = dialog.GetComputer();
    m_strOperator = dialog.GetOperator();
    m_strOperation = dialog.GetOperation();
    if (CVkDocTemplate* docTemplate = GetDocTemplate())
        docTemplate->m_conditions = {m_strDate, m_strComputer, m_strOperator, m_strOperation,
                                     QString::number(m_task.m_nTask)};
    return true;
}

void CVkLogDoc::OnOpenFrame()
{
    LoadEntries();
}

// Cuts the pieces from a time written as yyyymmddhhmmss. For "20240315143005" code 5 gives
// "2024.03.15", code 7 "14:30:05" and code 8 "14:30". Pieces beyond the end of a shorter text come
// out empty.
QString CVkLogDoc::CellText(int code, const CVkLogEntry& entry)
{
    const QString& t = entry.m_strTime;
    switch (code) {
    case 2: return t.left(4);
    case 3: return t.mid(4, 2);
    case 4: return t.mid(6, 2);
    case 5: return t.left(4) + u'.' + t.mid(4, 2) + u'.' + t.mid(6, 2);
    case 6: return t.mid(4, 2) + u'.' + t.mid(6, 2);
    case 7: return t.mid(8, 2) + u':' + t.mid(10, 2) + u':' + t.mid(12, 2);
    case 8: return t.mid(8, 2) + u':' + t.mid(10, 2);
    case 9: return t.mid(8, 2);
    case 10: return t.mid(10, 2);
    case 11: return t.mid(12, 2);
    case 20: return entry.m_strOp;
    case 21: return QString::number(entry.m_nCode);
    case 22: return entry.m_strName;
    case 23: return entry.m_strNote;
    default: return QString();
    }
}

void CVkLogDoc::LoadEntries()
{
    CVkWaitBox wait;
    // Cleared before the database is looked at, so a missing or closed one leaves an empty grid
    // and no rows of an earlier load.
    m_rows.clear();
    m_rowStates.clear();
    CVkAppServices* services = GetAppServices();
    JetDb* logDb = services ? services->GetLogDatabasePtr() : nullptr;
    if (!logDb || !logDb->IsOpen())
        return;
    CVkLogEntryArray entries;
    CVkLogDb::ReadEntries(m_task.m_nTask, entries, *logDb);
    // The columns are looked up once for the whole load. A code the template does not show has a
    // negative index and is left out.
    QList<std::pair<int, int>> shown;  // (data column, code)
    for (int code : kCodes)
        if (const int column = GetDataColumnIndex(code); column >= 0)
            shown.append({column, code});
    for (const CVkLogEntry& entry : std::as_const(entries)) {
        QStringList row;
        QString state;
        MakeEmptyRow(row, state);
        for (const auto& [column, code] : shown)
            if (column < row.size())
                row[column] = CellText(code, entry);
        // Rows and states run in parallel: both lists must grow together, one state for one row.
        m_rows.append(row);
        m_rowStates.append(state);
    }
}

CVkLogView::CVkLogView(CVkDoc* document, QWidget* parent) : CForthView(document, parent) {}

// The prompt decides which value goes in, and a note with another prompt is left untouched.
bool CVkLogView::FillSystemField(const CVkLogDb& task, CFormHeadNote& note)
{
    const QString& prompt = note.sNote;
    const QString& t1 = task.m_strT1;
    const QString& t2 = task.m_strT2;
    if (prompt == u"操作时间") {
        note.sWords = QStringLiteral("%1年%2月%3日%4:%5:%6至")
                          .arg(t1.mid(0, 4), t1.mid(4, 2), t1.mid(6, 2), t1.mid(8, 2), t1.mid(10, 2), t1.mid(12, 2));
        // Both times are digits of fixed width, so comparing the texts compares the times. An end
        // that is empty or not later than the start shows as " ?"; otherwise the time of day
        // follows, without its date.
        if (t2 > t1)
            note.sWords += QStringLiteral("%1:%2:%3").arg(t2.mid(8, 2), t2.mid(10, 2), t2.mid(12, 2));
        else
            note.sWords += QStringLiteral(" ?");
    } else if (prompt == u"任务号") {
        note.sWords = QString::number(task.m_nTask);
    } else if (prompt == u"线程号") {
        // Widened to 64 bits before the sign is turned, so that a large number does not wrap. A
        // thread number of 4096 shows as -4096.
        note.sWords = QString::number(-qint64(task.m_nThreadID));
    } else if (prompt == u"机器名") {
        note.sWords = task.m_strComputer;
    } else if (prompt == u"用户名") {
        note.sWords = task.m_strUser;
    } else {
        return false;
    }
    return true;
}

void CVkLogView::FillNoteWords(CFormHeadNote& note)
{
    // The result is not needed: a note with an unknown prompt simply keeps its words.
    if (auto* doc = dynamic_cast<CVkLogDoc*>(GetDocument()))
        FillSystemField(doc->m_task, note);
}
