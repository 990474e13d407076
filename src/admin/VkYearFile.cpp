#include "admin/VkYearFile.h"
#include "admin/YearFileCheck.h"

#include "data/RegKey.h"
#include "data/VkDbset.h"
#include "data/VkPath.h"
#include "platform/DatabaseErrorReason.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetDamage.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace {

QString LastUseKey(const QString& internalName, const QString& edition)
{
    return QStringLiteral("Software\\ZiRurad\\%1\\%2").arg(internalName, edition);
}

} // namespace

CVkYearFile::CVkYearFile() : m_strRootDir(GetDataRootFolder()) {}

CVkYearFile::~CVkYearFile() = default;

CVkYearFile::CVkYearFile(const CVkYearFile& other) : m_strRootDir(GetDataRootFolder())
{
    CopyFields(other);
}

CVkYearFile& CVkYearFile::operator=(const CVkYearFile& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

void CVkYearFile::CopyFields(const CVkYearFile& other)
{
    m_strFolder = other.m_strFolder;
    m_strPath = other.m_strPath;
    m_nOpened = other.m_nOpened;
    m_strUnitName = other.m_strUnitName;
    m_strKJ = other.m_strKJ;
    m_nYear = other.m_nYear;
    m_nMonth = other.m_nMonth;
    m_strOperatorNo = other.m_strOperatorNo;
    m_strOperatorName = other.m_strOperatorName;
    m_strAN = other.m_strAN;
    m_strPassword = other.m_strPassword;
    m_strRights = other.m_strRights;
    m_strExt = other.m_strExt;
    m_strT1 = other.m_strT1;
    m_strT13 = other.m_strT13;
    m_nLastCode = other.m_nLastCode;
    m_strOpenRefusal = other.m_strOpenRefusal;
}

void CVkYearFile::Close()
{
    if (m_database.IsOpen())
        m_database.Close();
}

int CVkYearFile::CodeOf(const JetError& error, int otherwise)
{
    if (error.kind() == JetErrorClass::Locked)
        return -14;
    // Broken pages may already stop the engine from opening the file, before any check.
    if (IsDamagedDatabase(error))
        return -15;
    return otherwise;
}

int CVkYearFile::Open(const QString& path, const QString& operatorNo, int showMessages, const QString& extension)
{
    // A file another operator holds is waited for by the database layer, which keeps the
    // windows painted and offers 取消; the busy message comes when that wait is over. Both name
    // one work: the command's that opens the file (操作环境注册), else opening the year file.
    std::optional<BusyWorkScope> work;
    if (BusyWorkOfScopes().isEmpty())
        work.emplace(QStringLiteral("打开年度文件"));
    for (;;) {
        m_bRetry = false;
        const int opened = OpenOnce(path, operatorNo, showMessages, extension);
        if (opened || !m_bRetry)
            return opened;
    }
}

int CVkYearFile::Recognise(const QString& path, const QString& extension)
{
    m_bReadOnly = true;
    const int opened = OpenOnce(path, QStringLiteral("101"), 0, extension);
    m_bReadOnly = false;
    Close();
    return opened;
}

int CVkYearFile::OpenOnce(const QString& pathIn, const QString& operatorNo, int showMessages, const QString& extension)
{
    m_strExt = extension;
    m_nOpened = 0;
    m_nLastCode = 0;
    QString path = pathIn;
    QString folder;
    int year = 0;
    if (!CheckPath(path, folder, year, showMessages))
        return 0;
    // What killed runs of the program left beside the years goes before anyone works there.
    RemoveEndedRunsLeftovers(folder);

    Close();
    try {
        m_database.Open(path, m_bReadOnly);
        // A damaged file is refused before anything reads or upgrades it.
        if (!CheckYearFile(m_database, m_database.GetName()).isEmpty()) {
            m_database.Close();
            return ShowOpenError(-15, showMessages);
        }
    } catch (const JetError& error) {
        m_database.Close();
        return ShowOpenFailure(error, showMessages);
    }
    m_strFolder = folder;
    m_nYear = year;
    m_strOperatorNo = operatorNo;

    if (!ReadSystemInfo(showMessages))
        return 0;
    if (!ResolveOperator(operatorNo, showMessages))
        return 0;
    m_nOpened = 1;
    m_strPath = path;
    return 1;
}

int CVkYearFile::ResolveOperator(const QString& operatorNo, int showMessages)
{
    // A file without the operator table cannot be logged in to, like one without operators.
    try {
        if (!operatorNo.isEmpty()) {
            VK_Dbset set(0, 0, 2, m_database);
            set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
            set.Open(QStringLiteral("select trim(na),trim(psd) from opr where opno=?"), {operatorNo});
            if (!set.IsEOF()) {
                m_strOperatorName = set.m_textValues[0];
                m_strPassword = set.m_textValues[1];
                return 1;
            }
            ShowOpenError(-12, showMessages);
        }
        m_strOperatorNo.clear();
        m_strOperatorName.clear();
        m_strPassword.clear();
        VK_Dbset set(0, 0, 3, m_database);
        set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
        set.Open(QStringLiteral("select trim(opno),trim(na),trim(psd) from opr order by opno"));
        if (set.IsEOF())
            return ShowOpenError(-11, showMessages);
        if (set.m_textValues[0] == QStringLiteral("101") && set.GetRecordCount() > 1)
            set.MoveNext();
        m_strOperatorNo = set.m_textValues[0];
        m_strOperatorName = set.m_textValues[1];
        m_strPassword = set.m_textValues[2];
        return 1;
    } catch (const JetError& error) {
        return ShowOpenError(CodeOf(error, -11), showMessages);
    }
}

int CVkYearFile::CheckPath(QString& path, QString& folder, int& year, int showMessages)
{
    year = 0;
    m_strOpenRefusal.clear();
    m_strTriedPath.clear();
    if (path.isEmpty())
        return ShowOpenError(-2, showMessages);
    path = QDir::fromNativeSeparators(path);
    // The extension belongs to the file's own name: a folder such as ".config" has none.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype point = path.lastIndexOf(u'.');
    if (point <= slash)
        path += u'.' + m_strExt;
    else if (point == path.size() - 1)
        path += m_strExt;
    else
        m_strExt = path.mid(point + 1);

    const QFileInfo info(path);
    m_strTriedPath = info.absoluteFilePath();
    if (!info.exists())
        return ShowOpenError(-1, showMessages);
    if (info.isDir())
        return ShowOpenError(-4, showMessages);
    // Read-only: no write permission at all (which even the superuser respects here), or
    // none for this user.
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(info.permissions() & anyWrite) || !info.isWritable())
        return ShowOpenError(-5, showMessages);
    // Linux has no system attribute; hidden is a name that begins with ".".
    if (info.isHidden())
        return ShowOpenError(-7, showMessages);

    const QString title = info.completeBaseName();
    bool digits = !title.isEmpty();
    for (QChar c : title)
        digits = digits && c >= u'0' && c <= u'9';
    const int value = digits && title.size() <= 9 ? title.toInt() : 0;
    if (!digits || value <= 1989)
        return ShowOpenError(-8, showMessages);
    year = value;
    path = info.absoluteFilePath();
    folder = info.absolutePath();

    // An empty file would open as an empty database and be told as one without its unit row.
    if (info.size() == 0) {
        m_strOpenRefusal = QStringLiteral("文件是空的，不是年度数据文件。");
        return ShowOpenError(-13, showMessages);
    }
    try {
        JetDb probe;
        probe.Open(path, m_bReadOnly);
        if (!probe.IsOpen())
            return ShowOpenError(-13, showMessages);
    } catch (const JetError& error) {
        return ShowOpenFailure(error, showMessages);
    }
    return 1;
}

int CVkYearFile::ReadSystemInfo(int showMessages)
{
    return ReadSystemRow(showMessages, false);
}

int CVkYearFile::ReadSystemRow(int showMessages, bool passOnBusy)
{
    bool found = false;
    int py = 0;
    int mm = 0;
    QString na, kj, an, t1, t13;
    try {
        VK_Dbset set(2, 0, 5, m_database);
        set.m_longNames = {QStringLiteral("PY"), QStringLiteral("MM")};
        set.m_textNames = {QStringLiteral("Expr1002"), QStringLiteral("Expr1003"), QStringLiteral("Expr1004"),
                           QStringLiteral("Expr1005"), QStringLiteral("Expr1006")};
        set.Open(QStringLiteral("SELECT PY,MM,rtrim(NA),rtrim(KJ),rtrim(AN),rtrim(T1),rtrim(T13) FROM SYSTAB"));
        if (!set.IsEOF()) {
            found = true;
            py = set.m_longValues[0];
            mm = set.m_longValues[1];
            na = set.m_textValues[0];
            kj = set.m_textValues[1];
            an = set.m_textValues[2];
            t1 = set.m_textValues[3];
            t13 = set.m_textValues[4];
        }
    } catch (const JetError& error) {
        if (passOnBusy)
            PassOnBusyFile(error);
        // A database without the unit table is no year file.
        return ShowOpenError(CodeOf(error, -9), showMessages);
    }
    if (!found)
        return ShowOpenError(-9, showMessages);
    if (py != m_nYear) {
        m_nYear = py;
        return ShowOpenError(-10, showMessages);
    }
    m_nMonth = mm;
    m_strUnitName = na;
    m_strKJ = kj;
    m_strAN = an;
    m_strT1 = t1;
    m_strT13 = t13;
    return 1;
}

QString CVkYearFile::GetOpenErrorText(int code) const
{
    switch (code) {
    case -1: return QStringLiteral("该文件不存在！");
    case -2: return QStringLiteral("文件名为空！");
    case -4: return QStringLiteral("Zelquin账务数据文件不能是文件夹！");
    case -5: return QStringLiteral("Zelquin账务数据文件不能是只读文件！");
    case -6: return QStringLiteral("Zelquin账务数据文件不能是系统文件！");
    case -7: return QStringLiteral("Zelquin账务数据文件不能是隐藏文件！");
    case -8: return QStringLiteral("文件名不是由有效年度构成！");
    case -9: return QStringLiteral("无环境信息！");
    case -10:
        return QStringLiteral("文件名中的年度与实际账务年度不相符！\n")
               + QStringLiteral("文件名应当改为：“%1.%2”").arg(m_nYear).arg(m_strExt);
    case -11: return QStringLiteral("本账套无操作员！");
    case -12: return QStringLiteral("无此操作员！");
    case -13:
        return m_strOpenRefusal.isEmpty() ? QStringLiteral("无法打开此文件！")
                                          : QStringLiteral("无法打开此文件！\n") + m_strOpenRefusal;
    // The file the lock met, which the layer noted (else the year file being opened).
    case -14: return BusyFileMessage(JetBusyFile().isEmpty() ? m_strPath : JetBusyFile());
    case -15: return QStringLiteral("数据文件已损坏，不能使用！");
    default: return QString();
    }
}

bool CVkYearFile::AskRetryBusy(const QString& work, QWidget* parent) const
{
    // The work the waiting box named, where a command names one.
    const QString named = BusyWorkOfScopes();
    return VkMessageBox((named.isEmpty() ? work : named) + QStringLiteral("：") + GetOpenErrorText(-14),
                        MB_RETRYCANCEL | MB_ICONEXCLAMATION, QString(), parent)
           == IDRETRY;
}

unsigned CVkYearFile::OpenErrorKind(int code)
{
    // An operator not in the file is the operator's to give again; every other code a file
    // that cannot be used.
    return code == -12 ? MB_KIND_REFUSED : MB_KIND_UNUSABLE_FILE;
}

QString CVkYearFile::GetOpenErrorMessage(int code) const
{
    // The busy message names its file itself; an empty name has none to name.
    if (code == -14 || code == -2 || m_strTriedPath.isEmpty())
        return GetOpenErrorText(code);
    return QStringLiteral("“%1”\n").arg(QDir::toNativeSeparators(m_strTriedPath)) + GetOpenErrorText(code);
}

int CVkYearFile::ShowOpenError(int code, int showMessages)
{
    m_nLastCode = code;
    if (!showMessages)
        return 0;
    // A busy file is worth another try once the other operator's work is done.
    if (code == -14)
        m_bRetry = AskRetryBusy(QStringLiteral("打开年度文件"));
    else
        VkMessageBox(GetOpenErrorMessage(code), OpenErrorKind(code));
    return 0;
}

int CVkYearFile::ShowOpenFailure(const JetError& error, int showMessages)
{
    const int code = CodeOf(error, -13);
    // A refusal the database layer words for the operator (what lies beside the file and
    // cannot be opened, say) tells more than the code's message alone.
    const QString reason = DatabaseErrorReason(error);
    m_strOpenRefusal = code == -13 && (reason == error.message() || IsDiskError(error)) ? reason : QString();
    // Bytes that are no database at all (not a damaged one, which has its own code).
    if (code == -13 && m_strOpenRefusal.isEmpty() && error.kind() == JetErrorClass::NotADatabase)
        m_strOpenRefusal = QStringLiteral("文件不是数据库文件，不是年度数据文件。");
    return ShowOpenError(code, showMessages);
}

int CVkYearFile::LoadRights()
{
    m_strRights.clear();
    if (!m_database.IsOpen())
        return 0;
    VK_Dbset set(0, 0, 1, m_database);
    set.m_textNames = {QStringLiteral("Expr1000")};
    set.Open(QStringLiteral("select trim(pwr) from pwr where opno = ?"), {m_strOperatorNo});
    if (set.IsEOF())
        return 0;
    QStringList codes;
    for (; !set.IsEOF(); set.MoveNext())
        codes << set.m_textValues[0];
    m_strRights = codes.join(u' ');
    return 1;
}

int CVkYearFile::LoadLastUse(QString& dataPath, QString& operatorNo, const QString& internalName,
                             const QString& edition, QString& rootDir, int& fileDialogMode, int& listStyle)
{
    const auto settings = OpenRegistrySettings(LastUseKey(internalName, edition));
    if (!settings)
        return 0;
    const auto read = [&settings](const char* name, QString& out) {
        const QString key = QString::fromLatin1(name);
        if (!settings->contains(key))
            return false;
        out = settings->value(key).toString();
        return true;
    };
    QString mode, style;
    if (!read("DataDir", dataPath) || !read("Opno", operatorNo) || !read("RootDir", rootDir))
        return 0;
    if (!read("IsFileDialogOpenMode", mode))
        return 0;
    fileDialogMode = mode.trimmed().toInt();
    if (!read("ListStyle", style))
        return 0;
    listStyle = style.trimmed().toInt();
    return 1;
}

void CVkYearFile::SaveLastUse(const QString& dataPath, const QString& operatorNo, const QString& internalName,
                              const QString& edition, const QString& rootDir, int fileDialogMode, int listStyle)
{
    const auto settings = OpenRegistrySettings(LastUseKey(internalName, edition));
    if (!settings)
        return;
    settings->setValue(QStringLiteral("DataDir"), dataPath);
    settings->setValue(QStringLiteral("Opno"), operatorNo);
    settings->setValue(QStringLiteral("IsFileDialogOpenMode"), QString::number(fileDialogMode));
    settings->setValue(QStringLiteral("ListStyle"), QString::number(listStyle));
    settings->setValue(QStringLiteral("RootDir"), rootDir);
    settings->sync();
}

void CVkYearFile::SetUnitInfo(const QString& unitName, const QString& supervisor, const QString& legal,
                              const QString& t13)
{
    m_strUnitName = unitName;
    m_strKJ = supervisor;
    m_strT1 = legal;
    m_strT13 = t13;
}

void CVkYearFile::SetPathAndOperator(const QString& path, const QString& operatorNo)
{
    m_strPath = path;
    m_strOperatorNo = operatorNo;
}

void CVkYearFile::Refresh(bool refresh)
{
    if (refresh && m_database.IsOpen()) {
        // The year stays what the file's name says unless the row says otherwise. A file
        // another operator holds goes on to where the command began (重试): the values read
        // before would be taken for today's.
        ReadSystemRow(0, true);
    }
}

QString CVkYearFile::GetUnitName(bool refresh)
{
    Refresh(refresh);
    return m_strUnitName;
}

QString CVkYearFile::GetKJ(bool refresh)
{
    Refresh(refresh);
    return m_strKJ;
}

QString CVkYearFile::GetAccountSetNo(bool refresh)
{
    Refresh(refresh);
    return m_strAN;
}

QString CVkYearFile::GetT1(bool refresh)
{
    Refresh(refresh);
    return m_strT1;
}

QString CVkYearFile::GetT13(bool refresh)
{
    Refresh(refresh);
    return m_strT13;
}

int CVkYearFile::GetYear(bool refresh)
{
    Refresh(refresh);
    return m_nYear;
}

int CVkYearFile::GetMonth(bool refresh)
{
    Refresh(refresh);
    return m_nMonth;
}

QString CVkYearFile::GetMonthCode(bool refresh)
{
    Refresh(refresh);
    return QString::number(m_nMonth + 100).mid(1);
}

QString CVkYearFile::GetAdjacentYearPath(bool previous) const
{
    const QString path =
        m_strFolder + u'/' + QString::number(m_nYear + (previous ? -1 : 1)) + u'.' + m_strExt;
    return QFileInfo(path).isFile() ? path : QString();
}
