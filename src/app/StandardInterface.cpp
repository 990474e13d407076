#include "app/StandardInterface.h"

#include "admin/VkFileSwap.h"
#include "admin/VkNewYearFileDlg.h"
#include "app/VkApp.h"
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"
#include "data/AccountCalendar.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/TextFile.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetFileHold.h"
#include "platform/db/JetQuote.h"
#include "ui/VkFolderDlg.h"
#include "ui/VkWaitBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {

// The width of the unit name column of SYSTAB, in bytes.
constexpr int kUnitNameWidth = 40;

QString WithoutBlanks(const QString& text)
{
    QString out = text;
    out.remove(u' ');
    return out;
}

// What the interface needs of the open year file's SYSTAB row, read afresh.
struct YearInfo {
    int year = 0;
    int closedMonths = 0;
    QString unitName;
};

YearInfo ReadYearInfo(JetDb& db)
{
    YearInfo info;
    VK_Dbset set(2, 0, 1, db);
    set.m_longNames = {QStringLiteral("PY"), QStringLiteral("MM")};
    set.m_textNames[0] = QStringLiteral("Expr1002");
    set.Open(QStringLiteral("SELECT PY,MM,Rtrim(NA) FROM SYSTAB"));
    if (!set.IsEOF()) {
        info.year = set.m_longValues[0];
        info.closedMonths = set.m_longValues[1];
        info.unitName = set.m_textValues[0];
    }
    set.Close();
    return info;
}

// One accounting period of the description ("期间=n,start,end,flag").
struct PeriodLine {
    int number = 0;
    QString start;
    QString end;
    int flag = 0;
};

PeriodLine ParsePeriodLine(const QString& line)
{
    PeriodLine period;
    period.number = StrToInt(GetField(line, 0, u',', QChar()).left(2));
    period.start = GetField(line, 1, u',', QChar()).left(8);
    period.end = GetField(line, 2, u',', QChar()).left(8);
    period.flag = StrToInt(GetField(line, 3, u',', QChar()));
    return period;
}

// Whether the dates a period stores are dates: its start, and on period 12 the year's end.
bool HasUsableDates(const PeriodLine& period)
{
    if (CheckDateString(period.start) != 0)
        return false;
    return period.number != 12 || CheckDateString(period.end) == 0;
}

// The import's own failure: its message is shown, and the open year file stays as it was.
struct ImportRefused {
    QString message;  // "" when the module that refused has shown its own
};

} // namespace

QString GetIniSection(const QString& text, const QString& name)
{
    const QString plain = WithoutBlanks(text);
    const QString head = u'[' + name + u']';
    const qsizetype at = plain.indexOf(head);
    if (at < 0)
        return QString();
    const qsizetype from = at + head.size();
    const qsizetype next = plain.indexOf(u'[', from);
    return next < 0 ? plain.mid(from) : plain.mid(from, next - from);
}

QString GetIniValue(const QString& text, const QString& key, int n)
{
    const QString plain = WithoutBlanks(text);
    const QString sought = key + u'=';
    qsizetype from = 0;
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) {
        at = plain.indexOf(sought, from);
        if (at < 0)
            return QString();
        from = at + sought.size();
    }
    const qsizetype end = plain.indexOf(u'\n', from);
    return end < 0 ? plain.mid(from) : plain.mid(from, end - from);
}

QString StandardDataFilePath(const QString& folder, const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return QString();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(name);
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(root + u'/') || !QFileInfo(real).isFile())
        return QString();
    return path;
}

QString StandardDataFileRefusal(const QString& name)
{
    return QStringLiteral("格式文件中的数据文件“%1”不存在，或不是接口文件夹中的文件！").arg(name);
}

namespace {

// The lines of a section's text that start with "key=".
int CountKeyLines(const QString& section, const QString& key)
{
    int count = 0;
    const QString head = key + u'=';
    for (const QString& line : section.split(u'\n'))
        if (line.startsWith(head))
            ++count;
    return count;
}

} // namespace

QString StandardDescriptionRefusal(const QString& description, const QString& folder)
{
    const QString plain = WithoutBlanks(description);
    const QString cut = QStringLiteral("格式文件不完整：\n[%1]段%2=%3，而“%4=”只有%5行！");
    for (qsizetype open = plain.indexOf(u'['); open >= 0; open = plain.indexOf(u'[', open + 1)) {
        const qsizetype close = plain.indexOf(u']', open);
        if (close < 0)
            return QStringLiteral("格式文件不完整：\n") + plain.mid(open);
        const QString name = plain.mid(open + 1, close - open - 1);
        const QString section = GetIniSection(plain, name);
        const struct {
            const char16_t* count;
            const char16_t* line;
        } declared[] = {{u"字段数", u"字段"}, {u"期间数", u"期间"}, {u"报表数", u"报表名"}};
        for (const auto& d : declared) {
            const QString countKey = QString::fromUtf16(d.count), lineKey = QString::fromUtf16(d.line);
            const QString value = GetIniValue(section, countKey, 0);
            const int wanted = StrToInt(value.left(3));
            const int found = CountKeyLines(section, lineKey);
            if (wanted > 0 && found < wanted)
                return cut.arg(name, countKey, value).arg(lineKey).arg(found);
        }
        for (int n = 0; n < CountKeyLines(section, QStringLiteral("文件名")); ++n) {
            const QString file = GetIniValue(section, QStringLiteral("文件名"), n);
            if (StandardDataFilePath(folder, file).isEmpty())
                return QStringLiteral("[%1]段：").arg(name) + StandardDataFileRefusal(file);
        }
    }
    return QString();
}

QString CVkApp::GetStandardFileName()
{
    return QStringLiteral("Format.int");
}

QString CVkApp::ExportStandardHeader()
{
    JetDb& db = m_yearFile.m_database;
    const YearInfo info = ReadYearInfo(db);
    QString text;
    text += QStringLiteral("[帐套]\n");
    text += QStringLiteral("帐套名称=%1\n").arg(info.unitName);
    text += QStringLiteral("单位名称=%1\n").arg(info.unitName);
    text += QStringLiteral("启用会计期=%1\n").arg(FormatMonthBoundary(db, 1, false));
    text += QStringLiteral("会计年度=%1\n").arg(info.year);
    text += QStringLiteral("软件名称=%1\n").arg(m_strProductName);
    text += QStringLiteral("软件版本=%1\n").arg(m_strEdition);
    text += QStringLiteral("帐套号=0001\n");
    text += QStringLiteral("[会计月历]\n");
    text += QStringLiteral("期间数=12\n");
    for (int n = 1; n <= 12; ++n) {
        // 1 marks a closed month, the mark the import reads back into the closed months.
        const int closed = n <= info.closedMonths ? 1 : 0;
        text += QStringLiteral("期间=%1,%2,%3,%4\n")
                    .arg(QString::number(n), FormatMonthBoundary(db, n, false), FormatMonthBoundary(db, n, true),
                         QString::number(closed));
    }
    for (CVkDataType* module : std::as_const(m_modules))
        text += module->GetStandardSections();
    return text;
}

void CVkApp::OnExportStandard()
{
    CVkFolderDlg dlg(QString(), m_pMainFrame.get());
    if (dlg.DoModal() != IDOK)
        return;
    CVkWaitBox wait;
    ExportStandard(dlg.GetFolder());
}

bool CVkApp::ExportStandard(const QString& folder)
{
    // The description goes in last, and only when every data file it names is there: a
    // folder without it holds no export, whatever stopped the writing. An older export's
    // description goes first, so that it cannot describe the new data files.
    const QString descriptionPath = QDir(folder).filePath(GetStandardFileName());
    const QString header = ExportStandardHeader();
    if (QFileInfo(descriptionPath).isDir() || (QFileInfo::exists(descriptionPath) && !QFile::remove(descriptionPath)))
        return false;
    for (CVkDataType* module : std::as_const(m_modules))
        module->ExportStandardData(folder);
    if (!StandardDescriptionRefusal(header, folder).isEmpty())
        return false;
    CVkTextFile file;
    if (!file.OpenWrite(descriptionPath))
        return false;
    WriteText(file, header, QString());
    return file.Close();
}

void CVkApp::OnImportStandard()
{
    CVkFolderDlg dlg(QString(), m_pMainFrame.get());
    if (dlg.DoModal() != IDOK)
        return;
    // The operator goes on in the rebuilt file through a login of its own: the title, the
    // rights and the modules' panes all come from the new file.
    if (ImportStandard(dlg.GetFolder()))
        OnLoginAgain();
}

bool CVkApp::ImportStandard(const QString& folder)
{
    QWidget* parent = m_pMainFrame.get();
    const QString fileName = GetStandardFileName();
    const QString descriptionPath = QDir(folder).filePath(fileName);
    const QFileInfo descriptionInfo(descriptionPath);
    if (!descriptionInfo.exists() || descriptionInfo.isDir()) {
        VkMessageBox(QStringLiteral("位置:\n%1\n下无格式文件：\n%2").arg(folder, fileName), MB_ICONERROR, QString(),
                     parent);
        return false;
    }
    CVkTextFile file;
    if (!file.OpenRead(descriptionPath))
        return false;
    QString description;
    ReadToken(file, description, QString());
    file.Close();
    description = ReplaceAll(description, QStringLiteral("\r"), QStringLiteral("\n"));

    const QString account = GetIniSection(description, QStringLiteral("帐套"));
    if (account.isEmpty()) {
        VkMessageBox(QStringLiteral("格式文件中无帐套信息!"), MB_ICONERROR, QString(), parent);
        return false;
    }
    const QString yearText = GetIniValue(account, QStringLiteral("会计年度"), 0);
    if (yearText.isEmpty()) {
        VkMessageBox(QStringLiteral("格式文件中无年度信息!"), MB_ICONERROR, QString(), parent);
        return false;
    }
    JetDb& yearDb = m_yearFile.m_database;
    if (!yearDb.IsOpen())
        return false;
    const int year = StrToInt(yearText.left(4));
    if (year != ReadYearInfo(yearDb).year) {
        VkMessageBox(QStringLiteral("格式文件中的数据年度为：%1,与当前数据文件年度不一致!").arg(year), MB_ICONERROR,
                     QString(), parent);
        return false;
    }
    if (const QString refusal = StandardDescriptionRefusal(description, folder); !refusal.isEmpty()) {
        VkMessageBox(refusal, MB_ICONERROR, QString(), parent);
        return false;
    }
    const QString unitName = GetIniValue(account, QStringLiteral("单位名称"), 0);
    const QString software = GetIniValue(account, QStringLiteral("软件名称"), 0);
    const QString version = GetIniValue(account, QStringLiteral("软件版本"), 0);
    const QString question = QStringLiteral("单位名称：%1\n数据年度：%2\n原用软件：%3(%4)\n\n")
                                 .arg(unitName, QString::number(year), software, version)
                             + QStringLiteral("导入此数据时,将先删除当前年度数据文件中的数据,继续吗?");
    if (VkMessageBox(question, MB_YESNO | MB_ICONQUESTION, QString(), parent) != IDYES)
        return false;

    // The new year file is built beside the open one, which stays open and untouched until
    // the new one is complete.
    const QString path = yearDb.GetName();
    const QString tempPath = path + QStringLiteral("_vkImport");
    const QString backupPath = path + QStringLiteral("_vkBackup");
    CVkWaitBox wait;
    auto refuse = [&](const QString& message) {
        wait.Hide();
        if (!message.isEmpty())
            VkMessageBox(message, MB_ICONERROR, QString(), parent);
        return false;
    };

    // The year file is this process's alone from here until the new one is in place: one
    // import at a time, and no operator writes into a file about to be replaced.
    JetFileHold hold;
    if (const QString busy = HoldForReplacement(hold, path); !busy.isEmpty())
        return refuse(busy);
    RemoveLeftovers(path, QStringLiteral("_vkImport"));
    {
        JetDb fresh;
        try {
            fresh.Create(tempPath, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        } catch (const JetError&) {
            return refuse(QStringLiteral("创建当前年度数据文件失败！"));
        }
        try {
            // Made as a new year file of this version is, so that its first login has
            // nothing to upgrade.
            CreateSystemTables(fresh);
            InsertDefaultYearRows(fresh, year);

            const QString calendar = GetIniSection(description, QStringLiteral("会计月历"));
            const int count = StrToInt(GetIniValue(calendar, QStringLiteral("期间数"), 0).left(2));
            int closedMonths = 12;
            for (int i = 0; i < count; ++i) {
                const QString line = GetIniValue(calendar, QStringLiteral("期间"), i);
                // Fewer periods than announced: the calendar keeps its default months.
                if (line.isEmpty())
                    continue;
                const PeriodLine period = ParsePeriodLine(line);
                // The calendar has months 1 to 12; another period (a thirteenth, say) would
                // overwrite the year's end with its start.
                if (period.number < 1 || period.number > 12)
                    continue;
                if (!HasUsableDates(period))
                    throw ImportRefused{QStringLiteral("格式文件中的会计期间有误：\n期间=") + line};
                fresh.Execute(QStringLiteral("Update SysCsTab Set CSVAL=%1 Where CS=4 And CSN=%2")
                                  .arg(JetQuote(period.start))
                                  .arg(period.number),
                              dbFailOnError);
                if (period.number == 12)
                    fresh.Execute(
                        QStringLiteral("Update SysCsTab Set CSVAL=%1 Where CS=4 And CSN=13").arg(JetQuote(period.end)),
                        dbFailOnError);
                if (period.flag == 0 && period.number <= closedMonths)
                    closedMonths = period.number - 1;
            }
            fresh.Execute(QStringLiteral("Update Systab Set NA=%1,MM=%2")
                              .arg(JetQuote(CutToGb18030Width(unitName, kUnitNameWidth)))
                              .arg(closedMonths),
                          dbFailOnError);
            for (CVkDataType* module : std::as_const(m_modules))
                if (!module->ImportStandardData(fresh, folder, description))
                    throw ImportRefused{};
        } catch (const ImportRefused& refused) {
            fresh.Close();
            QFile::remove(tempPath);
            return refuse(refused.message);
        } catch (const JetError& error) {
            fresh.Close();
            QFile::remove(tempPath);
            return refuse(error.message());
        }
        fresh.Close();
    }

    // The swap: the old file is kept beside as the backup, then the new one takes its name
    // through the held, verified replacement of compaction and restore, so the year file's
    // name always holds a whole file and nobody opens either file in between.
    yearDb.Close();
    bool tried = false;
    const bool kept = CopyFileComplete(path, backupPath);
    if (!kept || !ReplaceFileVerified(tempPath, path, hold, [&] {
            tried = true;
            return TryOpen(yearDb, path);
        })) {
        // Nothing was replaced: neither the new file nor a backup of the unchanged one stays.
        QFile::remove(tempPath);
        if (kept)
            QFile::remove(backupPath);
        if (!yearDb.IsOpen())
            TryOpen(yearDb, path);
        return refuse(tried ? QStringLiteral("创建当前年度数据文件失败！") : QStringLiteral("删除当前数据文件失败！"));
    }
    // The operator goes on in the rebuilt file: its unit name and the operator's rights
    // are read from it again.
    m_yearFile.GetUnitName(true);
    m_yearFile.LoadRights();
    return true;
}
