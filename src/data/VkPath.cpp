/*
 * Checks a typed path, splits it into root and rest, and creates its missing folders. SetPath
 * clears the parts and sets m_nStatus to 1; Parse then cuts off the root and changes the status
 * only when it finds a fault, and title and extension are filled only while the status is still 1.
 * CreateFolder parses its own argument again before making folders. m_nStatus is the one result
 * that the steps hand on, and GetStatusText turns it into a message.
 */
#include "data/VkPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The colon is left out because Parse must still see the one after a drive; SetPath and
// CreateFolder add it when they check the rest.
const QString kForbidden = QStringLiteral("?*|<>\"");

bool HasAnyOf(const QString& text, const QString& set)
{
    for (QChar c : text)
        if (set.contains(c))
            return true;
    return false;
}

bool RootExists(const QString& root)
{
    return QFileInfo::exists(root);
}

} // namespace

// Never sets status 1 itself, so the caller must do that first to tell success from an earlier
// fault.
void CVkPath::Parse(const QString& pathIn, QString& root, QString& rest)
{
    root.clear();
    rest.clear();
    if (pathIn.isEmpty()) {
        m_nStatus = 0;
        return;
    }
    if (HasAnyOf(pathIn, kForbidden)) {
        m_nStatus = -1;
        return;
    }
    QString path = pathIn;
    path.replace(u'\\', u'/');

    if (path.startsWith(u"//")) {
        root = QStringLiteral("//");
        rest = path.mid(2);
        if (rest.contains(u"//") || rest.startsWith(u'/')) {
            m_nStatus = -1;
            return;
        }
        const qsizetype serverEnd = rest.indexOf(u'/');
        if (serverEnd < 0) {
            m_strServer = rest;
            root += rest;
            rest.clear();
            m_nStatus = 5;
            return;
        }
        m_strServer = rest.left(serverEnd);
        root += rest.left(serverEnd + 1);
        rest = rest.mid(serverEnd + 1);
        const qsizetype shareEnd = rest.indexOf(u'/');
        // The share name goes into m_strDrive: "//srv/docs/a.txt" gives server "srv", drive
        // "docs", root "//srv/docs/" and rest "a.txt".
        m_strDrive = shareEnd < 0 ? rest : rest.left(shareEnd);
        root += shareEnd < 0 ? rest : rest.left(shareEnd + 1);
        rest = shareEnd < 0 ? QString() : rest.mid(shareEnd + 1);
        if (!RootExists(root))
            m_nStatus = 4;
        return;
    }
    if (path == u".") {
        root = QStringLiteral("./");
        return;
    }
    if (path.startsWith(u'/')) {
        root = QStringLiteral("/");
        rest = path.mid(1);
        return;
    }
    if (path.startsWith(u"./") || path == u"..") {
        root = path.left(2);
        rest = path.mid(2);
        return;
    }
    if (path.startsWith(u"../")) {
        root = QStringLiteral("../");
        rest = path.mid(3);
        return;
    }
    // Names that begin with "." are ordinary here (".config"); only a drive is foreign.
    const qsizetype colon = path.indexOf(u':');
    if (colon < 0) {
        root = QStringLiteral("./");
        rest = path;
        return;
    }
    m_strDrive = path.left(colon);
    // "C:\a.txt" arrives here as "C:/a.txt" and gives drive "C", root "C:/" and rest "a.txt".
    root = path.left(colon + 1) + u'/';
    rest = path.mid(colon + 1);
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    m_nStatus = 4; // there are no drives to name
}

void CVkPath::SetPath(const QString& path)
{
    m_strServer.clear();
    m_strDrive.clear();
    m_strTitle.clear();
    m_strExtension.clear();
    m_strPathName = path;
    m_nStatus = 1;
    QString root, rest;
    Parse(path, root, rest);
    if (m_nStatus != 1)
        return;
    // A colon behind a known root, as in "/a:b", never reaches the drive branch of Parse, so it is
    // refused here.
    if (HasAnyOf(rest, kForbidden + u':')) {
        m_nStatus = -1;
        return;
    }
    // The extension belongs to the last level only: "a.b/c" has none.
    const qsizetype slash = rest.lastIndexOf(u'/');
    const qsizetype point = rest.lastIndexOf(u'.');
    QString titleSource = rest;
    // Both indexes are -1 when absent, so a plain name gets no extension. "x/b.tar.gz" gives
    // extension "gz" and title "b.tar"; ".config" gives extension "config" and an empty title.
    if (point > slash) {
        m_strExtension = rest.mid(point + 1);
        titleSource = rest.left(point);
    }
    m_strTitle = titleSource.mid(titleSource.lastIndexOf(u'/') + 1);
}

void CVkPath::CheckFolderExists()
{
    if (m_nStatus != 1)
        return;
    QString path = m_strPathName;
    path.replace(u'\\', u'/');
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        m_nStatus = 2;
}

void CVkPath::CreateFolder(const QString& path)
{
    m_nStatus = 1;
    QString root, rest;
    Parse(path, root, rest);
    CheckFolderExists();
    if (m_nStatus != 1)
        return;
    if (HasAnyOf(rest, kForbidden + u':')) {
        m_nStatus = -1;
        return;
    }
    QString folder = root;
    // mkdir makes a single level and fails when the parent is missing, so "/a/b" is made as "/a/"
    // and then "/a/b/". Doubled slashes add no level, and folders made before a failure stay.
    for (const QString& level : rest.split(u'/', Qt::SkipEmptyParts)) {
        folder += level + u'/';
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkdir(folder)) {
            m_nStatus = -21;
            return;
        }
    }
}

int CVkPath::GetStatusText(QString& text) const
{
    switch (m_nStatus) {
    case 0: text = QStringLiteral("文件名为空！"); break;
    case 1: text = QStringLiteral("文件名正确！"); break;
    case 2: text = QStringLiteral("文件名已存在！"); break;
    case 3: text = QStringLiteral("非本机文件名！"); break;
    case 4: text = QStringLiteral("文件名中含有无效驱动器名！"); break;
    case 5: text = QStringLiteral("文件名无驱动器名！"); break;
    case 6: text = QStringLiteral("此文件夹已经存在！"); break;
    case -1: text = QStringLiteral("文件名不能包含以下字母！\n\n\t/?*\\|<>\""); break;
    case -2: text = QStringLiteral("当前路径不存在！"); break;
    case -3: text = QStringLiteral("此文件夹的父文件夹不存在！"); break;
    case -4: text = QStringLiteral("文件名语法出错！"); break;
    case -5: text = QStringLiteral("磁盘空间不够！"); break;
    case -20: text = QStringLiteral("不是一个文件夹而是一个已存在的文件！"); break;
    case -21: text = QStringLiteral("创建文件夹失败！"); break;
    default: text.clear(); break;
    }
    return m_nStatus;
}

QString GetDataRootFolder()
{
    return QDir::homePath() + QStringLiteral("/Zelquin数据/");
}

bool SameExistingFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a missing file; without the first test two missing files
    // would count as the same one.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
