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
#include "platform/FileWrite.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetFileHold.h"
#include "ui/VkFolderDlg.h"
#include "ui/VkWaitBox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>
#include <QMap>
#include <QScopedValueRollback>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>

#include <unistd.h>

namespace {

// The width of the unit name column of SYSTAB, in bytes.
constexpr int kUnitNameWidth = 40;

QString WithoutBlanks(const QString& text)
{
    QString out = text;
    out.remove(u' ');
    return out;
}

// A value as written: only the blanks around it go.
QString TrimBlanks(const QString& text)
{
    return TrimCharSet(text, u" \t\r");
}

// The lines of a description, each ended by LF, CR or CR LF.
QStringList DescriptionLines(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines.split(u'\n');
}

// Whether the line opens a section ("[name]", blanks anywhere), with its name ("" when the
// line lacks its "]"). Only a line that starts with "[" does, so a value may hold one.
bool IsSectionLine(const QString& line, QString* name = nullptr)
{
    const QString plain = WithoutBlanks(line);
    if (!plain.startsWith(u'['))
        return false;
    if (name) {
        const qsizetype close = plain.indexOf(u']');
        *name = close < 0 ? QString() : plain.mid(1, close - 1);
    }
    return true;
}

// The key of a line "key=value" without its blanks; a null text when the line holds no "=".
QString LineKey(const QString& line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : WithoutBlanks(line.left(equals));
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

// The lines "key=" of a section's text.
int CountKeyLines(const QString& section, const QString& key)
{
    int count = 0;
    for (const QString& line : DescriptionLines(section))
        if (LineKey(line) == key)
            ++count;
    return count;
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
    const auto field = [&line](int n) { return TrimBlanks(GetField(line, n, u',', QChar())); };
    PeriodLine period;
    period.number = StrToInt(field(0).left(2));
    period.start = field(1).left(8);
    period.end = field(2).left(8);
    period.flag = StrToInt(field(3));
    return period;
}

// Whether the dates a period stores are dates: its start, and on period 12 the year's end.
bool HasUsableDates(const PeriodLine& period)
{
    if (CheckDateString(period.start) != 0)
        return false;
    return period.number != 12 || CheckDateString(period.end) == 0;
}

// A period of months 1 to 12 as the calendar section gives it, with its place there.
struct GivenPeriod {
    int index = 0;  // the n of the (n + 1)-th "期间="
    QString line;
    PeriodLine period;
};

// The periods 1 to 12 of the section "会计月历" in their order; fewer lines than announced
// leave the calendar's default months, and another period (a thirteenth, say) is passed over,
// as it would overwrite the year's end with its start.
QList<GivenPeriod> GivenPeriods(const QString& description)
{
    QList<GivenPeriod> periods;
    const QString calendar = GetIniSection(description, QStringLiteral("会计月历"));
    const int count = StandardSectionCount(calendar, QStringLiteral("期间数"));
    for (int i = 0; i < count; ++i) {
        const QString line = GetIniValue(calendar, QStringLiteral("期间"), i);
        if (line.isEmpty())
            continue;
        const PeriodLine period = ParsePeriodLine(line);
        if (period.number >= 1 && period.number <= 12)
            periods.append({i, line, period});
    }
    return periods;
}

// The import's own failure: its message is shown, and the open year file stays as it was.
struct ImportRefused {
    QString message;  // "" when the module that refused has shown its own
};

// The description with every line ended by LF, as its readers take it, and with as many
// lines as a person counts in it, so that a reader can name a line.
QString PlainLineEnds(const QString& text)
{
    return DescriptionLines(text).join(u'\n');
}

// The line (from 1) of the description on which the (n + 1)-th "key=" of the section
// stands, counted as a person counts them (CR LF, CR and LF each end one); 0 when none.
int DescriptionLine(const QString& text, const QString& section, const QString& key, int n)
{
    bool inSection = false;
    int number = 0;
    int seen = 0;
    for (const QString& line : DescriptionLines(text)) {
        ++number;
        QString name;
        if (IsSectionLine(line, &name)) {
            // The first section of the name is the one read.
            if (inSection)
                return 0;
            inSection = name == section;
            if (inSection && key.isEmpty())
                return number;
            continue;
        }
        if (inSection && LineKey(line) == key && seen++ == n)
            return number;
    }
    return 0;
}

// "格式文件第n行：" before a reason found in the description, or "格式文件：" without a line.
QString DescriptionPlace(int line)
{
    return line > 0 ? QStringLiteral("格式文件第%1行：").arg(line) : QStringLiteral("格式文件：");
}

// The section names of a description in their order.
QStringList SectionNames(const QString& text)
{
    QStringList names;
    for (const QString& line : DescriptionLines(text)) {
        QString name;
        if (IsSectionLine(line, &name) && !name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

// The data files a section names: every "文件名=", and the file of every "报表名=name,file"
// up to "报表数".
QStringList SectionDataFiles(const QString& section)
{
    QStringList files;
    const int named = CountKeyLines(section, QStringLiteral("文件名"));
    for (int n = 0; n < named; ++n)
        files << GetIniValue(section, QStringLiteral("文件名"), n);
    // No more reports than the section has entries for, whatever count it claims: the count
    // is weighed against the folder by StandardDescriptionRefusal.
    const int entries = CountKeyLines(section, QStringLiteral("报表名"));
    const int reports = std::min(StandardSectionCount(section, QStringLiteral("报表数")), entries);
    for (int k = 0; k < reports; ++k) {
        const QString entry = GetIniValue(section, QStringLiteral("报表名"), k);
        if (!entry.isEmpty())
            files << TrimBlanks(GetField(entry, 1, u',', QChar()));
    }
    return files;
}

// The key of the account section that lists the sections an export wrote after its own two,
// so that a description cut between two sections is known as cut.
const QString kSectionListKey = QStringLiteral("格式段");

// Each section line of a description with its name and line (from 1), in their order.
QList<std::pair<QString, int>> SectionLines(const QString& text)
{
    QList<std::pair<QString, int>> lines;
    int number = 0;
    for (const QString& line : DescriptionLines(text)) {
        ++number;
        QString name;
        if (IsSectionLine(line, &name) && !name.isEmpty())
            lines.append({name, number});
    }
    return lines;
}

// What makes the sections of a description unusable: a section given twice (the readers
// would take the first and leave the other unread) or a section without a line (cut right
// after its name).
QString SectionListRefusal(const QString& description)
{
    const QList<std::pair<QString, int>> sections = SectionLines(description);
    QMap<QString, int> first;
    for (const auto& [name, line] : sections) {
        if (first.contains(name))
            return DescriptionPlace(line)
                   + QStringLiteral("[%1]段已在第%2行给出，格式文件中一段只能给出一次！").arg(name, QString::number(first[name]));
        first.insert(name, line);
    }
    for (const auto& [name, line] : sections) {
        bool holdsALine = false;
        for (const QString& l : DescriptionLines(GetIniSection(description, name)))
            holdsALine = holdsALine || !WithoutBlanks(l).isEmpty();
        if (!holdsALine)
            return QStringLiteral("格式文件不完整：\n[%1]段（第%2行）没有内容，格式文件在此被截断！").arg(name, QString::number(line));
    }
    return QString();
}

// A section the account section lists that the description lacks: the description was cut
// between two sections (a cut inside the last one is told by its counts first).
QString MissingSectionRefusal(const QString& description)
{
    const QList<std::pair<QString, int>> sections = SectionLines(description);
    const QString listed =
        WithoutBlanks(GetIniValue(GetIniSection(description, QStringLiteral("帐套")), kSectionListKey, 0));
    if (!listed.isEmpty())
        for (const QString& name : listed.split(u',', Qt::SkipEmptyParts))
            if (std::none_of(sections.begin(), sections.end(), [&name](const auto& s) { return s.first == name; }))
                return QStringLiteral("格式文件不完整：\n缺少[%1]段（%2=%3），格式文件在[%4]段之后被截断！")
                    .arg(name, kSectionListKey, listed, sections.isEmpty() ? QString() : sections.back().first);
    return QString();
}

// What makes a count of a section ("字段数", "期间数", "报表数") unusable, naming its line: a
// count is a number (leading zeros and all) of no more digits than a field's position is read
// in, and it counts its lines: fewer lines than it says and the description was cut, more
// and it is not what wrote them, so either way the lines would not be read as written. A
// report has its data file, so there are no more reports than files in the folder.
QString SectionCountRefusal(const QString& description, const QString& name, const QString& folder)
{
    const QString section = GetIniSection(description, name);
    const struct {
        const char16_t* count;
        const char16_t* line;
        int digits;  // what the reader reads
    } declared[] = {{u"字段数", u"字段", 3}, {u"期间数", u"期间", 2}, {u"报表数", u"报表名", 9}};
    for (const auto& d : declared) {
        const QString countKey = QString::fromUtf16(d.count), lineKey = QString::fromUtf16(d.line);
        if (CountKeyLines(section, countKey) == 0)
            continue;
        const QString value = GetIniValue(section, countKey, 0);
        const QString place = DescriptionPlace(DescriptionLine(description, name, countKey, 0));
        if (value.isEmpty() || !IsAllDigits(value))
            return place + QStringLiteral("[%1]段%2“%3”不是数目！").arg(name, countKey, value);
        QString digits = value;  // without its leading zeros
        while (digits.size() > 1 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        const int found = CountKeyLines(section, lineKey);
        if (lineKey == u"报表名") {
            const qsizetype files = QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
            if (digits.size() > d.digits || StrToInt(digits) > files)
                return place + QStringLiteral("[%1]段%2=%3超出了接口文件夹中的文件数（%4个）：每张报表各有一个数据文件！")
                                   .arg(name, countKey, value, QString::number(files));
        } else if (digits.size() > d.digits) {
            return place + QStringLiteral("[%1]段%2=%3超出了%4：其读入只取%5位数字！")
                               .arg(name, countKey, value, QString(d.digits, u'9'), QString::number(d.digits));
        }
        const int wanted = StandardSectionCount(section, countKey);
        if (found < wanted)
            return QStringLiteral("格式文件不完整：\n[%1]段%2=%3，而“%4=”只有%5行！")
                .arg(name, countKey, value, lineKey, QString::number(found));
        if (found > wanted)
            return place + QStringLiteral("[%1]段%2=%3，而“%4=”有%5行：两者应相等！")
                               .arg(name, countKey, value, lineKey, QString::number(found));
    }
    return QString();
}

// Whether a reading of a file is a text someone could have written: no control character
// beyond ASCII, no code point that no standard assigns or that is private, no stand-in for
// bytes that are no character. A reading with one of them is no text at all; one without is
// taken as text however odd it looks ("財貨" read as UTF-8 is two Arabic signs).
bool IsWrittenText(QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80)
            continue;
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_NotAssigned
            || category == QChar::Other_PrivateUse || category == QChar::Other_Surrogate || c == 0xfffd)
            return false;
    }
    return true;
}

} // namespace

namespace {

// Whether `bytes` are GB18030 text: decoded without a NUL, they encode back to themselves
// (invalid bytes decode as a replacement that does not). The decoded text in `text`.
bool IsGb18030Text(QByteArrayView bytes, QString* text = nullptr)
{
    QString decoded = FromGb18030(bytes);
    const bool isText = !decoded.contains(QChar(u'\0')) && ToGb18030(decoded) == bytes;
    if (text)
        *text = std::move(decoded);
    return isText;
}

} // namespace

StandardEncoding JudgeStandardEncoding(const QByteArray& bytes)
{
    const auto firstWide = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) != 0; });
    if (firstWide == bytes.cend())
        return {StandardEncoding::Ascii, -1};
    const qsizetype wide = firstWide - bytes.cbegin();
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    if (utf8.hasError())
        return {StandardEncoding::Gb18030, wide};
    QString asGb;
    if (!IsGb18030Text(bytes, &asGb) || !IsWrittenText(asGb)) {
        // Named by the first line that is no GB18030 text: line ends are single bytes that no
        // character of either holds.
        for (qsizetype start = 0; start < bytes.size();) {
            qsizetype end = start;
            while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
                ++end;
            const QByteArrayView line(bytes.constData() + start, end - start);
            QString text;
            if (!IsGb18030Text(line, &text) || !IsWrittenText(text)) {
                const auto wideInLine = std::find_if(line.begin(), line.end(), [](char c) { return (c & 0x80) != 0; });
                return {StandardEncoding::Utf8, start + (wideInLine - line.begin())};
            }
            start = end + 1;
        }
        return {StandardEncoding::Utf8, wide};
    }
    if (!IsWrittenText(asUtf8))
        return {StandardEncoding::Gb18030, wide};
    return {StandardEncoding::Either, wide};
}

QString StandardUtf8Refusal()
{
    return QStringLiteral("是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！");
}

namespace {

// The line holding the byte at `at`, read as UTF-8 and as GB18030.
std::pair<QString, QString> BothReadings(const QByteArray& bytes, qsizetype at)
{
    qsizetype start = at, end = at;
    while (start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r')
        --start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    const QByteArray line = bytes.mid(start, end - start);
    return {QString::fromUtf8(line), FromGb18030(line)};
}

// The files of the import running now that the operator agreed to read as GB18030 though
// they read as UTF-8 too; null outside an import.
QSet<QString>* g_gb18030Agreed = nullptr;

// Whether a file that reads either way may be read as GB18030 (the operator said so).
bool IsGb18030Agreed(const QString& path)
{
    return g_gb18030Agreed && g_gb18030Agreed->contains(QFileInfo(path).absoluteFilePath());
}

// How a file of the import is refused, or asked about, when it reads either way.
QString EitherReadingText(const QString& place, const QByteArray& bytes, qsizetype wide, bool asking)
{
    const auto [utf8, gb] = BothReadings(bytes, wide);
    return place + QStringLiteral("既可按UTF-8读作：\n%1\n也可按GB18030读作：\n%2\n").arg(utf8, gb)
           + (asking ? QStringLiteral("接口文件应为GB18030编码。按GB18030导入此文件吗？")
                     : QStringLiteral("无法确定其编码，未导入！若此文件为GB18030编码，请指明按GB18030导入；"
                                      "若为UTF-8编码，请转换为GB18030编码后再导入。"));
}

// The line (from 1) of the byte at `end`, CR LF, CR and LF each ending one.
int LineOfByte(const QByteArray& bytes, qsizetype end)
{
    int number = 1;
    for (qsizetype at = 0; at < end; ++at)
        if (bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n')))
            ++number;
    return number;
}

// The files of the set a description names that the folder holds, as absolute paths.
QStringList SetFilePaths(const QString& description, const QString& folder)
{
    QStringList paths;
    const QString plain = PlainLineEnds(description);
    for (const QString& name : SectionNames(plain))
        for (const QString& file : SectionDataFiles(GetIniSection(plain, name)))
            if (const QString path = StandardDataFilePath(folder, file); !path.isEmpty())
                if (const QString key = QFileInfo(path).absoluteFilePath(); !paths.contains(key))
                    paths << key;
    return paths;
}

} // namespace

QString GetIniSection(const QString& text, const QString& name)
{
    qsizetype start = -1;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QString line = text.mid(at, end - at);
        QString found;
        if (IsSectionLine(line, &found)) {
            if (start >= 0)
                return text.mid(start, at - start);
            if (found == name)
                start = at + line.indexOf(u']') + 1;
        }
        at = end + 1;
    }
    return start < 0 ? QString() : text.mid(start);
}

QString GetIniValue(const QString& text, const QString& key, int n)
{
    int seen = 0;
    for (const QString& line : DescriptionLines(text))
        if (LineKey(line) == key && seen++ == n)
            return TrimBlanks(line.mid(line.indexOf(u'=') + 1));
    return QString();
}

int StandardSectionCount(const QString& section, const QString& key)
{
    const QString value = GetIniValue(section, key, 0);
    if (value.isEmpty() || !IsAllDigits(value))
        return -1;
    qint64 count = 0;
    for (const QChar digit : value) {
        count = count * 10 + digit.digitValue();
        if (count > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(count);
}

QString StandardFieldListRefusal(const QString& description, const QString& section, const QStringList& known,
                                 const QStringList& required)
{
    const QString text = GetIniSection(description, section);
    QStringList given;
    const int count = CountKeyLines(text, QStringLiteral("字段"));
    for (int i = 0; i < count; ++i) {
        const QString name = TrimBlanks(GetField(GetIniValue(text, QStringLiteral("字段"), i), 0, u',', QChar()));
        if (!known.contains(name))
            return DescriptionPlace(DescriptionLine(description, section, QStringLiteral("字段"), i))
                   + QStringLiteral("[%1]段的字段“%2”不是本段的字段（本段的字段有：%3）！")
                         .arg(section, name, known.join(u'、'));
        given << name;
    }
    for (const QString& name : required)
        if (!given.contains(name))
            return DescriptionPlace(DescriptionLine(description, section, QString(), 0))
                   + QStringLiteral("[%1]段缺少字段“%2”！").arg(section, name);
    // The reader would take the field from one of its columns and leave the other unread: a
    // list naming a field twice is no list to guess from.
    for (int i = 0; i < given.size(); ++i)
        if (const int first = int(given.indexOf(given[i])); first < i)
            return DescriptionPlace(DescriptionLine(description, section, QStringLiteral("字段"), i))
                   + QStringLiteral("[%1]段的字段“%2”已在第%3行给出，一个字段只能给出一次！")
                         .arg(section, given[i],
                              QString::number(DescriptionLine(description, section, QStringLiteral("字段"), first)));
    return QString();
}

QString StandardDescriptionPlace(const QString& description, const QString& section, const QString& key, int n)
{
    return DescriptionPlace(DescriptionLine(description, section, key, n));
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

QString StandardLineRefusal(const QString& file, int line, const QString& reason)
{
    return QStringLiteral("数据文件“%1”第%2行：%3").arg(file, QString::number(line), reason);
}

QString StandardDescriptionRefusal(const QString& description, const QString& folder)
{
    const QString plain = PlainLineEnds(description);
    for (const QString& line : DescriptionLines(plain)) {
        QString name;
        if (IsSectionLine(line, &name) && !WithoutBlanks(line).contains(u']'))
            return QStringLiteral("格式文件不完整：\n") + WithoutBlanks(line);
    }
    if (const QString refusal = SectionListRefusal(plain); !refusal.isEmpty())
        return refusal;
    for (const QString& name : SectionNames(plain)) {
        const QString section = GetIniSection(plain, name);
        if (const QString refusal = SectionCountRefusal(plain, name, folder); !refusal.isEmpty())
            return refusal;
        for (const QString& file : SectionDataFiles(section))
            if (StandardDataFilePath(folder, file).isEmpty())
                return QStringLiteral("[%1]段：").arg(name) + StandardDataFileRefusal(file);
    }
    return MissingSectionRefusal(plain);
}

namespace {

// A file's bytes; none when it cannot be read.
QByteArray FileBytes(const QString& path)
{
    QByteArray bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The section that ends an export's description, naming each file it wrote by its digest.
const QString kDigestSection = QStringLiteral("文件校验");

QString Sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The section "[文件校验]" that ends an export's description, the data files of its `header`
// written in `folder`: a line "name=digest" for each. The description itself needs none: its
// keys ("[帐套]") are GB18030 that is no UTF-8.
QString ExportDigestSection(const QString& header, const QString& folder)
{
    QString section;
    for (const QString& path : SetFilePaths(header, folder))
        section += QFileInfo(path).fileName() + u'=' + Sha256Hex(FileBytes(path)) + u'\n';
    return section.isEmpty() ? QString() : QStringLiteral("[%1]\n").arg(kDigestSection) + section;
}

// Whether sections of a description name a data file: only then does an export end with the
// section of their digests.
bool NamesDataFiles(const QString& sections)
{
    const QString plain = PlainLineEnds(sections);
    const QStringList names = SectionNames(plain);
    return std::any_of(names.cbegin(), names.cend(),
                       [&plain](const QString& name) { return !SectionDataFiles(GetIniSection(plain, name)).isEmpty(); });
}

// Asks about each data file whose bytes read as UTF-8 and as GB18030 alike, showing both
// readings of its first such line; false as soon as the operator does not let one be read as
// GB18030 (the default). The files let are added to `agreed`.
bool AskAboutEitherReading(const QString& description, const QString& folder, QSet<QString>& agreed,
                           const std::function<bool(const QString&, const QString&)>& ask)
{
    const QString plain = PlainLineEnds(description);
    for (const QString& name : SectionNames(plain))
        for (const QString& file : SectionDataFiles(GetIniSection(plain, name))) {
            const QString path = StandardDataFilePath(folder, file);
            const QString key = QFileInfo(path).absoluteFilePath();
            if (path.isEmpty() || agreed.contains(key))
                continue;
            const QByteArray bytes = FileBytes(path);
            const StandardEncoding utf8 = JudgeStandardEncoding(bytes);
            if (utf8.kind != StandardEncoding::Either)
                continue;
            const QString place =
                QStringLiteral("数据文件“%1”第%2行：").arg(file, QString::number(LineOfByte(bytes, utf8.wide)));
            if (!ask(EitherReadingText(place, bytes, utf8.wide, true), EitherReadingText(place, bytes, utf8.wide, false)))
                return false;
            agreed.insert(key);
        }
    return true;
}

} // namespace

QSet<QString> StandardExportedFiles(const QString& folder, const QString& descriptionName)
{
    QSet<QString> exported;
    const QString descriptionPath = QDir(folder).filePath(descriptionName);
    if (!QFileInfo(descriptionPath).isFile())
        return exported;
    const QString section = GetIniSection(PlainLineEnds(FromGb18030(FileBytes(descriptionPath))), kDigestSection);
    for (const QString& line : DescriptionLines(section)) {
        const QString path = StandardDataFilePath(folder, LineKey(line));
        if (!path.isEmpty() && Sha256Hex(FileBytes(path)) == TrimBlanks(line.mid(line.indexOf(u'=') + 1)).toLower())
            exported.insert(QFileInfo(path).absoluteFilePath());
    }
    return exported;
}

QString StandardDataFilesRefusal(const QString& description, const QString& folder)
{
    const QString plain = PlainLineEnds(description);
    for (const QString& name : SectionNames(plain)) {
        const QString section = GetIniSection(plain, name);
        const int count = StandardSectionCount(section, QStringLiteral("字段数"));
        // A field outside the line's columns would be read nowhere, and two fields in one
        // column would read one value twice and the other nowhere.
        QMap<int, QString> columns;
        for (int i = 0; i < count; ++i) {
            const QString entry = GetIniValue(section, QStringLiteral("字段"), i);
            const QString field = TrimBlanks(GetField(entry, 0, u',', QChar()));
            const QString position = TrimBlanks(GetField(entry, 1, u',', QChar()));
            const int column = position.size() <= 3 ? StrToInt(position) : -1;
            const QString place = DescriptionPlace(DescriptionLine(description, name, QStringLiteral("字段"), i));
            if (position.isEmpty() || !IsAllDigits(position) || column >= count)
                return place + QStringLiteral("[%1]段的字段“%2”的位置“%3”不在0至%4之间（字段数=%5）！")
                                   .arg(name, field, position, QString::number(count - 1), QString::number(count));
            const QString other = columns.value(column);
            if (!other.isEmpty() && other != field)
                return place + QStringLiteral("[%1]段的字段“%2”与“%3”同在第%4列！").arg(name, field, other, QString::number(column));
            columns[column] = field;
        }
        for (const QString& file : SectionDataFiles(section)) {
            const QString path = StandardDataFilePath(folder, file);
            if (path.isEmpty())
                return QStringLiteral("[%1]段：").arg(name) + StandardDataFileRefusal(file);
            QStringList lines;
            QList<int> numbers;
            if (const QString refusal = ReadStandardDataFile(path, lines, &numbers); !refusal.isEmpty())
                return refusal;
            if (lines.isEmpty()) {
                if (QFileInfo(path).size() > 0)
                    return StandardLineRefusal(file, 1, QStringLiteral("文件不空，却没有一行数据！"));
                continue;  // an empty file holds no rows: an empty year, a report without months
            }
            if (count <= 0)
                continue;
            const bool readable = std::any_of(lines.cbegin(), lines.cend(), [count](const QString& line) {
                return CountFields(line, u'\t', QChar()) == count;
            });
            if (!readable)
                return StandardLineRefusal(file, numbers.value(0),
                                           QStringLiteral("有%1个字段，而格式文件[%2]段的字段数为%3，文件中没有一行可以读入！")
                                               .arg(QString::number(CountFields(lines[0], u'\t', QChar())), name,
                                                    QString::number(count)));
        }
    }
    return QString();
}

QString StandardCalendarRefusal(const QString& description)
{
    const auto refuse = [&](int i, const QString& line, const QString& reason) {
        const int at = DescriptionLine(description, QStringLiteral("会计月历"), QStringLiteral("期间"), i);
        return QStringLiteral("格式文件中的会计期间有误%1：\n期间=%2\n%3")
            .arg(at > 0 ? QStringLiteral("（第%1行）").arg(at) : QString(), line, reason);
    };
    QMap<int, GivenPeriod> periods;  // by period number
    for (const GivenPeriod& given : GivenPeriods(PlainLineEnds(description))) {
        if (!HasUsableDates(given.period))
            return refuse(given.index, given.line, QStringLiteral("日期无效！"));
        if (periods.contains(given.period.number))
            return refuse(given.index, given.line, QStringLiteral("第%1期间已在前面给出！").arg(given.period.number));
        periods.insert(given.period.number, given);
    }
    const GivenPeriod* before = nullptr;
    for (const GivenPeriod& given : std::as_const(periods)) {
        const PeriodLine& period = given.period;
        const bool hasEnd = CheckDateString(period.end) == 0;
        if (before && period.start <= before->period.start)
            return refuse(given.index, given.line,
                          QStringLiteral("开始日期%1不在第%2期间的开始日期%3之后！")
                              .arg(period.start, QString::number(before->period.number), before->period.start));
        if (before && CheckDateString(before->period.end) == 0 && before->period.end >= period.start)
            return refuse(before->index, before->line,
                          QStringLiteral("结束日期%1不在第%2期间的开始日期%3之前！")
                              .arg(before->period.end, QString::number(period.number), period.start));
        if (hasEnd && period.end < period.start)
            return refuse(given.index, given.line,
                          QStringLiteral("结束日期%1早于开始日期%2！").arg(period.end, period.start));
        before = &given;
    }
    return QString();
}

QString ReadStandardDataFile(const QString& path, QStringList& lines, QList<int>* numbers)
{
    const QString name = QFileInfo(path).fileName();
    // Only a plain file has an end (a device or a pipe could be read without one), and a year in
    // use is read by the engine only: the one reader refuses both.
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes))
        return QStringLiteral("读数据文件“%1”失败！").arg(name);
    // Line ends are single bytes no GB18030 character holds, so the bytes split at them into
    // the same lines as the text does.
    const auto lineOf = [&bytes](qsizetype end) { return LineOfByte(bytes, end); };
    const bool whole = bytes.isEmpty() || bytes.back() == '\n' || bytes.back() == '\r';
    // A file the export wrote, or one the operator said is GB18030, is read so without a guess.
    if (!IsGb18030Agreed(path)) {
        const StandardEncoding utf8 = JudgeStandardEncoding(bytes);
        if (utf8.kind == StandardEncoding::Utf8)
            return StandardLineRefusal(name, lineOf(utf8.wide), StandardUtf8Refusal());
        if (utf8.kind == StandardEncoding::Either)
            return EitherReadingText(QStringLiteral("数据文件“%1”第%2行：").arg(name, QString::number(lineOf(utf8.wide))),
                                     bytes, utf8.wide, false);
    }
    // The whole file at once; the line is looked for only when it is not text.
    QString text;
    const bool isText = IsGb18030Text(bytes, &text);
    if (!isText) {
        for (qsizetype start = 0, at = 0; at < bytes.size(); ++at) {
            if (bytes[at] != '\n' && bytes[at] != '\r')
                continue;
            if (!IsGb18030Text(QByteArrayView(bytes.constData() + start, at - start)))
                return StandardLineRefusal(name, lineOf(start), QStringLiteral("不是GB18030编码的文本！"));
            start = at + 1;
        }
        // Every ended line is text: the rest was cut, perhaps inside a character.
    }
    if (!whole)
        return StandardLineRefusal(name, lineOf(bytes.size()), QStringLiteral("行不完整，文件在行中结束（被截断）！"));
    if (!isText)
        return StandardLineRefusal(name, 1, QStringLiteral("不是GB18030编码的文本！"));
    int number = 1;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != u'\n' && text[at] != u'\r')
            continue;
        if (at > start) {
            lines << text.mid(start, at - start);
            if (numbers)
                numbers->append(number);
        }
        if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            ++at;
        ++number;
        start = at + 1;
    }
    return QString();
}

namespace {

bool IsHexDigit(QChar ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F') || (ch >= u'a' && ch <= u'f');
}

QString HexEscape(char16_t c)
{
    return u'%' + QString::number(c, 16).rightJustified(2, u'0').toUpper();
}

} // namespace

QString EscapeStandardName(const QString& name)
{
    QString out;
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || c == 0x7f || QStringView(u" []=,%").contains(ch))
            out += HexEscape(c);
        else
            out += ch;
    }
    return out;
}

QString EscapeStandardText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A "%" is read as an escape only when two hex digits follow it.
        const bool escapes = c == u'%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2]);
        out += c < 0x20 || c == 0x7f || escapes ? HexEscape(c) : QString(text[i]);
    }
    return out;
}

QString UnescapeStandardName(const QString& text)
{
    const auto hex = IsHexDigit;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2])) {
            out += QChar(char16_t(text.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {
// The system's reason the last data file of this thread was not written whole, for the
// failure message its writer's caller builds from the name alone.
thread_local QString t_failedPath;
thread_local QString t_failedReason;
} // namespace

bool OpenStandardFileForWrite(CVkTextFile& file, const QString& path)
{
    return RemoveLinkAt(path) && file.OpenWrite(path);
}

bool WriteStandardDataFile(const QString& path, const QStringList& lines)
{
    CVkTextFile file;
    bool written = OpenStandardFileForWrite(file, path);
    if (written) {
        for (const QString& line : lines)
            WriteText(file, line, QStringLiteral("\n"));
        written = file.Close();
    }
    if (!written) {
        t_failedPath = path;
        t_failedReason = file.Reason();
    }
    return written;
}

QString StandardWriteFailure(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QStringLiteral("“%1”是文件夹，不能写入数据文件！").arg(shown);
    if (path == t_failedPath && !t_failedReason.isEmpty())
        return QStringLiteral("不能写入数据文件“%1”：%2！").arg(shown, t_failedReason);
    return QStringLiteral("不能写入数据文件“%1”（磁盘已满、文件夹只读或无权写入）！").arg(shown);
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
    // The name is read back equal, whatever blanks or brackets it holds.
    const QString unitName = EscapeStandardName(info.unitName);
    text += QStringLiteral("帐套名称=%1\n").arg(unitName);
    text += QStringLiteral("单位名称=%1\n").arg(unitName);
    text += QStringLiteral("启用会计期=%1\n").arg(FormatMonthBoundary(db, 1, false));
    text += QStringLiteral("会计年度=%1\n").arg(info.year);
    text += QStringLiteral("软件名称=%1\n").arg(m_strProductName);
    text += QStringLiteral("软件版本=%1\n").arg(m_strEdition);
    text += QStringLiteral("帐套号=0001\n");
    QString modules;
    for (CVkDataType* module : std::as_const(m_modules))
        modules += module->GetStandardSections();
    // The sections that follow, so that the import knows a description cut between two of
    // them; other readers pass a key they do not know by.
    QStringList sections = QStringList{QStringLiteral("会计月历")} + SectionNames(PlainLineEnds(modules));
    if (NamesDataFiles(modules))
        sections << kDigestSection;
    text += QStringLiteral("%1=%2\n").arg(kSectionListKey, sections.join(u','));
    text += QStringLiteral("[会计月历]\n");
    text += QStringLiteral("期间数=12\n");
    for (int n = 1; n <= 12; ++n) {
        // 1 marks a closed month, the mark the import reads back into the closed months.
        const int closed = n <= info.closedMonths ? 1 : 0;
        text += QStringLiteral("期间=%1,%2,%3,%4\n")
                    .arg(QString::number(n), FormatMonthBoundary(db, n, false), FormatMonthBoundary(db, n, true),
                         QString::number(closed));
    }
    return text + modules;
}

void CVkApp::OnExportStandard()
{
    CVkFolderDlg dlg(QString(), m_pMainFrame.get());
    if (dlg.DoModal() != IDOK)
        return;
    CVkWaitBox wait;
    QString failure;
    const QString folder = dlg.GetFolder();
    // A file another operator holds is tried again into the folder chosen; 取消 ends the command.
    bool done = false;
    if (!RunRetryingBusyFile([&] { done = ExportStandard(folder, &failure); }, m_pMainFrame.get()))
        return;
    wait.Hide();
    if (!done) {
        VkMessageBox(QStringLiteral("导出标准接口数据失败：\n") + failure, MB_ICONERROR, QString(), m_pMainFrame.get());
        return;
    }
    QStringList counts;
    for (const StandardCount& count : GetStandardCounts(m_yearFile.m_database))
        counts << count.what + QString::number(count.count) + count.unit;
    VkMessageBox(QStringLiteral("标准接口数据已导出到：\n%1\n\n%2。")
                     .arg(QDir::toNativeSeparators(folder), counts.join(QStringLiteral("，"))),
                 MB_ICONINFORMATION, QString(), m_pMainFrame.get());
}

namespace {

// What an export killed in `folder` left in its stage. Without "_vkOlder" it had not begun on the
// folder's files: the stage goes. With it, the new set stood whole in the stage and the older
// files were going aside: the rest of the new set takes its names (the description last), as the
// export would have gone on, and only then the stage goes with the older files. A name that
// cannot be taken keeps the stage as it is, older files and all.
void FinishKilledExport(const QString& stage, const QString& folder, const QString& descriptionName)
{
    const QDir dir(stage);
    if (QFileInfo(dir.filePath(QStringLiteral("_vkOlder"))).isDir()) {
        QStringList staged = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (staged.removeAll(descriptionName) > 0)
            staged << descriptionName;
        for (const QString& name : std::as_const(staged))
            if (std::rename(QFile::encodeName(dir.filePath(name)).constData(),
                            QFile::encodeName(QDir(folder).filePath(name)).constData())
                != 0)
                return;
    }
    QDir(stage).removeRecursively();
}

} // namespace

void CVkApp::FinishKilledExportStage(const QString& stage, const QString& folder)
{
    FinishKilledExport(stage, folder, GetStandardFileName());
}

bool CVkApp::ExportStandard(const QString& folder, QString* failure)
{
    // The new set is written whole into a folder of its own inside the chosen one, and only
    // then takes the older export's names; whatever fails before the last name is taken, the
    // chosen folder is left as it was.
    // Every failure says so: whatever fails, the chosen folder holds what it held.
    const auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why + QStringLiteral("\n文件夹中原有的文件未做任何改动。");
        return false;
    };
    const QString descriptionName = GetStandardFileName();
    const QString header = ExportStandardHeader();
    QStringList names;  // the set's files, the description last
    const QString plain = PlainLineEnds(header);
    for (const QString& name : SectionNames(plain))
        for (const QString& file : SectionDataFiles(GetIniSection(plain, name)))
            if (!file.isEmpty() && !file.contains(u'/') && file != u"." && file != u".." && file != descriptionName
                && !names.contains(file))
                names << file;
    names << descriptionName;
    // A name of the set that a folder holds stops the export before anything is written.
    for (const QString& name : std::as_const(names)) {
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        if (!info.isDir() || info.isSymLink())
            continue;
        return fail((name == descriptionName
                         ? QStringLiteral("“%1”是文件夹，不能写入格式文件！").arg(QDir::toNativeSeparators(path))
                         : StandardWriteFailure(path)));
    }
    // What an export killed here left goes first.
    LeftoversOfEndedRuns(folder, QStringLiteral("_vkExport-"),
                         [&](const QString& left) { FinishKilledExport(left, folder, descriptionName); });
    NoteWriterFolder(folder);
    QByteArray pattern =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral("_vkExport-") + TemporaryNameMark() + QStringLiteral("XXXXXX")));
    if (!mkdtemp(pattern.data()))
        return fail(QStringLiteral("不能在文件夹“%1”中写入文件：%2！")
                        .arg(QDir::toNativeSeparators(folder), SystemReason(errno)));
    const QString stage = QFile::decodeName(pattern);
    struct RemovedAtEnd {
        QString path;
        int mark;
        ~RemovedAtEnd()
        {
            QDir(path).removeRecursively();
            if (mark >= 0)
                ::close(mark);
        }
    } const removeStage{stage, MarkInUse(stage)};
    // What went wrong in the new set is told by the names the files were to have (the folder
    // as the stage's name was made from it, without a closing "/" of its own).
    const QString shownFolder = QDir(folder).path();
    const auto failInStage = [&](QString why) {
        return fail(why.replace(stage, shownFolder)
                        .replace(QDir::toNativeSeparators(stage), QDir::toNativeSeparators(shownFolder)));
    };
    try {
        for (CVkDataType* module : std::as_const(m_modules))
            if (const QString why = module->ExportStandardData(stage); !why.isEmpty())
                return failInStage(why);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        return failInStage(DatabaseErrorText(error));
    }
    // The description ends naming each file by its digest, so that an import knows them for
    // the export's own GB18030 whatever else their bytes could be taken for.
    const QString description = header + ExportDigestSection(header, stage);
    if (const QString refusal = StandardDescriptionRefusal(description, stage); !refusal.isEmpty())
        return failInStage(refusal);
    {
        QSet<QString> written;
        for (const QString& path : SetFilePaths(description, stage))
            written.insert(path);
        const QScopedValueRollback writtenHere(g_gb18030Agreed, &written);
        if (const QString refusal = StandardDataFilesRefusal(description, stage); !refusal.isEmpty())
            return failInStage(refusal);
    }
    const QString stagedDescription = QDir(stage).filePath(descriptionName);
    CVkTextFile file;
    const auto descriptionFailed = [&] {
        QString text = QStringLiteral("不能写入格式文件“%1”").arg(QDir::toNativeSeparators(stagedDescription));
        if (!file.Reason().isEmpty())
            text += u'：' + file.Reason();
        return failInStage(text + u'！');
    };
    if (!OpenStandardFileForWrite(file, stagedDescription))
        return descriptionFailed();
    WriteText(file, description, QString());
    if (!file.Close())
        return descriptionFailed();

    // The older export's files go aside first, then the new ones take their names, the
    // description last: a name that cannot be freed or taken puts everything back.
    const QString aside = QDir(stage).filePath(QStringLiteral("_vkOlder"));
    if (!QDir().mkdir(aside))
        return fail(QStringLiteral("不能在文件夹“%1”中写入文件！").arg(QDir::toNativeSeparators(folder)));
    const auto move = [](const QString& from, const QString& to) {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    QStringList movedAside, movedIn;
    const auto putBack = [&](const QString& what, const QString& path, int error) {
        for (const QString& name : std::as_const(movedIn))
            move(QDir(folder).filePath(name), QDir(stage).filePath(name));
        for (const QString& name : std::as_const(movedAside))
            move(QDir(aside).filePath(name), QDir(folder).filePath(name));
        return fail(what.arg(QDir::toNativeSeparators(path)) + u'：' + SystemReason(error) + u'！');
    };
    for (const QString& name : std::as_const(names)) {
        const QString target = QDir(folder).filePath(name);
        const QFileInfo info(target);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!move(target, QDir(aside).filePath(name)))
            return putBack(QStringLiteral("不能替换原有的文件“%1”"), target, errno);
        movedAside << name;
    }
    for (const QString& name : std::as_const(names)) {
        const QString staged = QDir(stage).filePath(name);
        if (!QFileInfo::exists(staged))
            continue;
        if (!move(staged, QDir(folder).filePath(name)))
            return putBack(QStringLiteral("不能写入文件“%1”"), QDir(folder).filePath(name), errno);
        movedIn << name;
    }
    return true;
}

namespace {

// What a text column of SYSTAB holds.
QString SystabText(JetDb& db, const QString& column)
{
    return ExecScalarString(db, QStringLiteral("Select rtrim(%1) From SYSTAB").arg(column));
}

// What the folder brings in place of the year's own information: the unit name and the
// closed months the description gives.
QStringList StandardYearInfoReplaced(JetDb& present, JetDb& rebuilt)
{
    QStringList replaced;
    if (const QString before = SystabText(present, QStringLiteral("NA")), after = SystabText(rebuilt, QStringLiteral("NA"));
        before != after)
        replaced << QStringLiteral("单位名称将由“%1”变为“%2”。").arg(before, after);
    if (const int before = ReadYearInfo(present).closedMonths, after = ReadYearInfo(rebuilt).closedMonths; before != after)
        replaced << QStringLiteral("已结账的月份将由%1个月变为%2个月。").arg(before).arg(after);
    return replaced;
}

} // namespace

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
    if (!file.OpenRead(descriptionPath)) {
        VkMessageBox(QStringLiteral("格式文件不能读取（不是普通文件，或无权读取）：\n%1").arg(descriptionPath), MB_ICONERROR,
                     QString(), parent);
        return false;
    }
    QString asRead;  // with its line ends, so that a refusal can name the line
    ReadToken(file, asRead, QString());
    file.Close();
    // The files read as GB18030 though they read as UTF-8 too, for the checks and the modules'
    // reading alike: those the program's export wrote as they are, and those the operator lets be.
    QSet<QString> agreed = StandardExportedFiles(folder, fileName);
    const QScopedValueRollback agreedHere(g_gb18030Agreed, &agreed);
    // Each file is judged on its own, the description first.
    {
        const QByteArray bytes = FileBytes(descriptionPath);
        const StandardEncoding utf8 = JudgeStandardEncoding(bytes);
        const QString place =
            QStringLiteral("格式文件“%1”第%2行：").arg(fileName, QString::number(LineOfByte(bytes, utf8.wide)));
        if (utf8.kind == StandardEncoding::Utf8) {
            VkMessageBox(place + StandardUtf8Refusal(), MB_ICONERROR, QString(), parent);
            return false;
        }
        if (utf8.kind == StandardEncoding::Either
            && !ConfirmGb18030Reading(EitherReadingText(place, bytes, utf8.wide, true),
                                      EitherReadingText(place, bytes, utf8.wide, false)))
            return false;
    }
    const QString description = PlainLineEnds(asRead);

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
    // Four digits, perhaps followed by something that is no digit ("2007年").
    if (yearText.size() < 4 || !IsAllDigits(yearText.left(4)) || (yearText.size() > 4 && yearText[4].isDigit())) {
        VkMessageBox(DescriptionPlace(DescriptionLine(asRead, QStringLiteral("帐套"), QStringLiteral("会计年度"), 0))
                         + QStringLiteral("会计年度“%1”不是年度！").arg(yearText),
                     MB_ICONERROR, QString(), parent);
        return false;
    }
    JetDb& yearDb = m_yearFile.m_database;
    if (!yearDb.IsOpen())
        return false;
    const int year = StrToInt(yearText.left(4));
    int current = 0;
    try {
        current = ReadYearInfo(yearDb).year;
    } catch (const JetError& error) {
        // A year its disk cannot read is told with its file before anything is read or asked;
        // a busy one goes on to the command's 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error) + QStringLiteral("\n没有导入任何数据，当前数据文件未做任何改动。"), MB_ICONERROR,
                     QString(), parent);
        return false;
    }
    if (year != current) {
        VkMessageBox(QStringLiteral("格式文件中的数据年度为：%1，与当前数据文件年度（%2）不一致！").arg(year).arg(current),
                     MB_ICONERROR, QString(), parent);
        return false;
    }
    // The whole folder is read and checked first: nothing is asked, and nothing replaced,
    // unless every file the description names is there and whole.
    QString refusal = StandardDescriptionRefusal(description, folder);
    if (refusal.isEmpty())
        refusal = StandardCalendarRefusal(asRead);
    if (refusal.isEmpty()
        && !AskAboutEitherReading(asRead, folder, agreed, [this](const QString& question, const QString& refusal) {
               return ConfirmGb18030Reading(question, refusal);
           }))
        return false;
    if (refusal.isEmpty())
        refusal = StandardDataFilesRefusal(asRead, folder);
    if (!refusal.isEmpty()) {
        VkMessageBox(refusal, MB_ICONERROR, QString(), parent);
        return false;
    }
    const QString unitName = UnescapeStandardName(GetIniValue(account, QStringLiteral("单位名称"), 0));
    const QString software = GetIniValue(account, QStringLiteral("软件名称"), 0);
    const QString version = GetIniValue(account, QStringLiteral("软件版本"), 0);

    // The new year file is built beside the open one, which stays open and untouched until
    // the operator, told what the new one holds against the open one, lets it take its place.
    const QString path = yearDb.GetName();
    const QString tempPath = SideFileName(path, QStringLiteral("_vkImport"));
    const QString backupPath = path + QStringLiteral("_vkBackup");
    const QString nothingImported = QStringLiteral("\n没有导入任何数据，当前数据文件未做任何改动。");
    // The box goes, and the normal cursor comes back, while the operator reads the question.
    std::optional<CVkWaitBox> wait(std::in_place);
    auto refuse = [&](const QString& message) {
        wait.reset();
        if (!message.isEmpty())
            VkMessageBox(message, MB_ICONERROR, QString(), parent);
        return false;
    };

    // The year file is this process's alone from here until the new one is in place: one
    // import at a time, and no operator writes into a file about to be replaced, nor changes
    // what the question counts.
    JetFileHold hold;
    // Given up on another operator's file (取消), the import says what it did not do.
    if (const QString refused = HoldForReplacementRetrying(hold, path, parent); !hold.IsHeld()) {
        if (!refused.isEmpty())
            return refuse(refused);
        wait.reset();
        VkMessageBox(QStringLiteral("没有导入任何数据。"), MB_KIND_NOT_DONE, QString(), parent);
        return false;
    }
    RemoveLeftovers(path, QStringLiteral("_vkImport"));
    QList<StandardCount> present, incoming;
    StandardImportReport read;  // what the modules read, told in the question
    QStringList removed;        // what the rebuilt year lacks of the open one
    QStringList changed;        // what it holds in another form, the folder not carrying it
    QStringList replaced;       // what the folder brings in place of the year's information
    QString codeBefore, codeAfter;  // the identification code (标识码) the import resets
    try {
        present = GetStandardCounts(yearDb);
        codeBefore = ExecScalarString(yearDb, QStringLiteral("Select rtrim(AN) From Systab"));
    } catch (const JetError& error) {
        return refuse(DatabaseErrorText(error));
    }
    {
        JetDb fresh;
        try {
            fresh.Create(tempPath, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        } catch (const JetError& error) {
            return refuse(QStringLiteral("创建当前年度数据文件失败！\n") + NewFileFailure(tempPath, error) + nothingImported);
        }
        try {
            // Made as a new year file of this version is, so that its first login has
            // nothing to upgrade.
            CreateSystemTables(fresh);
            InsertDefaultYearRows(fresh, year);

            int closedMonths = 12;
            // The periods' dates were checked before.
            for (const GivenPeriod& given : GivenPeriods(description)) {
                const PeriodLine& period = given.period;
                fresh.Execute(QStringLiteral("Update SysCsTab Set CSVAL=? Where CS=4 And CSN=?"),
                              {period.start, std::int64_t(period.number)}, dbFailOnError);
                if (period.number == 12)
                    fresh.Execute(QStringLiteral("Update SysCsTab Set CSVAL=? Where CS=4 And CSN=13"), {period.end},
                                  dbFailOnError);
                if (period.flag == 0 && period.number <= closedMonths)
                    closedMonths = period.number - 1;
            }
            fresh.Execute(QStringLiteral("Update Systab Set NA=?,MM=?"),
                          {CutToGb18030Width(unitName, kUnitNameWidth), std::int64_t(closedMonths)}, dbFailOnError);
            for (CVkDataType* module : std::as_const(m_modules))
                if (!module->ImportStandardData(fresh, folder, description, read))
                    throw ImportRefused{};
            incoming = GetStandardCounts(fresh);
            codeAfter = ExecScalarString(fresh, QStringLiteral("Select rtrim(AN) From Systab"));
            removed = GetStandardImportRemovals(yearDb, fresh);
            changed = GetStandardImportChanges(yearDb, fresh);
            replaced = StandardYearInfoReplaced(yearDb, fresh);
        } catch (const ImportRefused& refused) {
            fresh.Close();
            QFile::remove(tempPath);
            return refuse(refused.message);
        } catch (const JetError& error) {
            fresh.Close();
            QFile::remove(tempPath);
            // The year being built is the file written (a full disk, say): named, with what
            // became of the import.
            return refuse(QStringLiteral("导入失败！\n")
                          + FileFailureLines(QDir::toNativeSeparators(tempPath), DatabaseErrorText(error))
                          + nothingImported);
        }
        fresh.Close();
    }

    wait.reset();
    QString question = QStringLiteral("单位名称：%1\n数据年度：%2\n原用软件：%3(%4)\n\n")
                           .arg(unitName, QString::number(year), software, version);
    if (!read.read.isEmpty())
        question += read.read.join(u'\n') + QStringLiteral("\n\n");
    if (!incoming.isEmpty())
        question += QStringLiteral("导入后：\n") + StandardCountsText(incoming, present) + QStringLiteral("\n\n");
    for (const QString& line : std::as_const(replaced))
        question += QStringLiteral("注意：") + line + QStringLiteral("\n\n");
    if (const QString fewer = StandardImportShrinks(incoming, present); !fewer.isEmpty())
        question += QStringLiteral("注意：导入后的%1比现有的少！\n\n").arg(fewer);
    if (!removed.isEmpty())
        question += QStringLiteral("注意：导入的文件中没有以下数据，导入后将被删除：%1！\n\n").arg(removed.join(u'、'));
    QStringList notes = GetStandardImportNotes(description) + read.notes + changed;
    if (codeBefore != codeAfter)
        notes << (codeAfter.isEmpty()
                      ? QStringLiteral("当前数据文件的标识码“%1”导入后将被清空，请在“系统／年度文件信息”中重新输入！")
                            .arg(codeBefore)
                      : QStringLiteral("标识码将由“%1”变为“%2”！").arg(codeBefore, codeAfter));
    for (const QString& note : std::as_const(notes))
        question += QStringLiteral("注意：") + note + QStringLiteral("\n\n");
    // Said into any year, an empty one too: what stays behind is the reader's to know.
    question += GetStandardNotCarried() + QStringLiteral("\n\n");
    question += QStringLiteral("导入此数据时，将先删除当前年度数据文件中的数据，继续吗？");
    if (!ConfirmStandardImport(question, incoming, present, notes, removed)) {
        QFile::remove(tempPath);
        VkMessageBox(QStringLiteral("没有导入任何数据。"), MB_ICONINFORMATION, QString(), parent);
        return false;
    }
    wait.emplace();

    // The swap: the old content is kept beside as the backup, copied out by the engine, then
    // the new one is copied into the year file by the engine under its lock, so the file keeps
    // its place under every other program's connection and the backup holds what was replaced.
    yearDb.Close();
    QString failure;
    if (QString keepFailure; !CopyDatabaseComplete(path, backupPath, &keepFailure)) {
        failure = QStringLiteral("不能保存当前数据文件的备份：\n%1\n未导入，当前数据文件未做任何改动！")
                      .arg(QDir::toNativeSeparators(backupPath))
                  + u'\n' + keepFailure;
    } else if (const QString putFailure = PutContentInPlace(tempPath, path, hold,
                                                            [&] {
                                                                QString again;
                                                                return CopyDatabaseComplete(path, backupPath, &again)
                                                                           ? QString()
                                                                           : again;
                                                            });
               !putFailure.isEmpty()) {
        QFile::remove(backupPath);
        failure = QStringLiteral("不能用导入的数据替换当前数据文件：\n") + putFailure
                  + QStringLiteral("\n未导入，当前数据文件未做任何改动！");
    }
    QFile::remove(tempPath);
    QString openFailure;
    if (!TryOpen(yearDb, path, &openFailure) && m_pMainFrame)
        m_pMainFrame->OnUpdateFrameTitle(true);
    // Without a year open the window must not go on naming one.
    const QString notReopened =
        yearDb.IsOpen() ? QString() : QStringLiteral("\n但它未能重新打开：%1\n请重新登录。").arg(openFailure);
    if (!failure.isEmpty())
        return refuse(failure + notReopened);
    if (!yearDb.IsOpen())
        return refuse(QStringLiteral("标准接口数据已导入。\n原数据文件已保存为：\n%1").arg(QDir::toNativeSeparators(backupPath))
                      + notReopened);
    // The operator goes on in the rebuilt file: its unit name and the operator's rights
    // are read from it again.
    m_yearFile.GetUnitName(true);
    m_yearFile.LoadRights();
    wait.reset();
    VkMessageBox(QStringLiteral("标准接口数据已导入。\n原数据文件已保存为：\n%1").arg(QDir::toNativeSeparators(backupPath)),
                 MB_ICONINFORMATION, QString(), parent);
    return true;
}

QList<StandardCount> CVkApp::GetStandardCounts(JetDb& db)
{
    QList<StandardCount> counts;
    for (CVkDataType* module : std::as_const(m_modules))
        module->GetStandardCounts(db, counts);
    return counts;
}

namespace {

// An operator's row of OPR: his name and his stored password.
struct OperatorRow {
    QString name;
    QString password;
};

QMap<QString, OperatorRow> Operators(JetDb& db)
{
    QMap<QString, OperatorRow> operators;
    db.ForEachRow(QStringLiteral("Select rtrim(OPNO),rtrim(NA),PSD From OPR"), {}, [&operators](const JetRow& row) {
        operators.insert(row.getText(0), {row.getText(1), row.getText(2)});
    });
    return operators;
}

// The rows of a table as texts, to tell which rows of the year the rebuilt one lacks:
// `columns` of the rows `where` picks.
QHash<QString, int> TableRowTexts(JetDb& db, const QString& table, const QString& columns, const QString& where)
{
    QHash<QString, int> rows;
    if (!db.TableExists(table))
        return rows;
    db.ForEachRow(QStringLiteral("Select %1 From [%2]%3").arg(columns, table, where), {}, [&rows](const JetRow& row) {
        QStringList values;
        for (int c = 0; c < row.columnCount(); ++c)
            values << row.getText(c);
        ++rows[values.join(QChar(0x1f))];
    });
    return rows;
}

} // namespace

void CVkApp::AppendStandardRecordKinds(QList<StandardRecordKind>& kinds)
{
    kinds += {
        {QStringLiteral("OPR"), QStringLiteral("操作员"), QStringLiteral("个")},
        {QStringLiteral("PWR"), QStringLiteral("操作权限"), QStringLiteral("条")},
        // The unit name and the closed months come with the description; the identification
        // code the import clears is a note of its own.
        {QStringLiteral("SYSTAB"), QString(), QString()},
        {QStringLiteral("SYSCSTAB"), QStringLiteral("系统设置"), QStringLiteral("条")},
        {QStringLiteral("VkFormList"), QStringLiteral("账表格式"), QStringLiteral("个")},
        {QStringLiteral("VkFormFormula"), QStringLiteral("账表格式的栏目公式"), QStringLiteral("条")},
        {QStringLiteral("VkFormTopWord"), QStringLiteral("账表格式的表头文字"), QStringLiteral("条")},
        {QStringLiteral("VkFormHeadNote"), QStringLiteral("账表格式的表头表尾"), QStringLiteral("条")},
        {QStringLiteral("VKVAR"), QStringLiteral("公式变量"), QStringLiteral("个")},
        {QStringLiteral("VKFONT"), QStringLiteral("打印格式的字体"), QStringLiteral("条")},
        {QStringLiteral("VKPAGESET"), QStringLiteral("打印格式的页面设置"), QStringLiteral("条")},
        {QStringLiteral("FIELDWIDTH"), QStringLiteral("打印格式的栏目宽度"), QStringLiteral("条")},
    };
    for (CVkDataType* module : std::as_const(m_modules))
        module->GetStandardRecordKinds(kinds);
}

QStringList CVkApp::GetStandardImportRemovals(JetDb& present, JetDb& rebuilt)
{
    QList<StandardRecordKind> kinds;
    AppendStandardRecordKinds(kinds);
    QStringList removed;
    for (const JetTableInfo& table : present.Tables()) {
        if (table.attributes & dbSystemObject)
            continue;
        const auto kind = std::find_if(kinds.cbegin(), kinds.cend(), [&](const StandardRecordKind& k) {
            return k.table.compare(table.name, Qt::CaseInsensitive) == 0;
        });
        // The interface's own kinds are counted against each other in the question.
        if (kind != kinds.cend() && kind->what.isEmpty())
            continue;
        // An operator is the same one by his number: one the rebuilt year keeps under another
        // name or password is a change (GetStandardImportChanges), one it lacks is named here.
        if (table.name.compare(u"OPR", Qt::CaseInsensitive) == 0) {
            QStringList lost;
            const QMap<QString, OperatorRow> kept = Operators(rebuilt);
            const QMap<QString, OperatorRow> held = Operators(present);
            for (auto it = held.cbegin(); it != held.cend(); ++it)
                if (!kept.contains(it.key()))
                    lost << QStringLiteral("%1“%2”").arg(it.key(), it.value().name);
            if (!lost.isEmpty())
                removed << kind->what + QString::number(lost.size()) + kind->unit + QStringLiteral("（%1）").arg(lost.join(u'、'));
            continue;
        }
        // Of the settings, the calendar (Cs 4) comes with the description, and the version
        // stamp (Cs 9133) is written into every year at its first login.
        QString columns = QStringLiteral("*"), where;
        if (table.name.compare(u"SYSCSTAB", Qt::CaseInsensitive) == 0)
            where = QStringLiteral(" Where CS<>9133 And CS<>4");
        // Rows are told apart by what they hold: as many rows as the year holds can still be
        // other ones (operator 103 in place of 104).
        QHash<QString, int> kept = TableRowTexts(rebuilt, table.name, columns, where);
        long long lost = 0;
        const QHash<QString, int> held = TableRowTexts(present, table.name, columns, where);
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            lost += std::max(0, it.value() - kept.value(it.key()));
        if (lost <= 0)
            continue;
        removed << (kind != kinds.cend() ? kind->what + QString::number(lost) + kind->unit
                                         : QStringLiteral("数据表“%1”%2行").arg(table.name, QString::number(lost)));
    }
    return removed;
}

QStringList CVkApp::GetStandardImportChanges(JetDb& present, JetDb& rebuilt)
{
    QStringList changes;
    // The year's information the description does not give is a new year file's; the
    // identification code has a note of its own.
    const struct {
        const char16_t* column;
        const char16_t* what;
    } information[] = {{u"KJ", u"年度文件信息中的业务主管"}, {u"T1", u"年度文件信息中的法人代表"},
                       {u"JT", u"年度文件的JT值"}, {u"T13", u"年度文件的T13值"}};
    for (const auto& [column, what] : information) {
        const QString before = SystabText(present, QString::fromUtf16(column));
        const QString after = SystabText(rebuilt, QString::fromUtf16(column));
        if (before != after)
            changes << QStringLiteral("%1将由“%2”变为“%3”。").arg(QString::fromUtf16(what), before, after);
    }
    // Operators the rebuilt year keeps under their number, by the name he knows them by.
    QStringList operators;
    const QMap<QString, OperatorRow> kept = Operators(rebuilt);
    const QMap<QString, OperatorRow> held = Operators(present);
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const auto after = kept.constFind(it.key());
        if (after == kept.cend())
            continue;
        QStringList what;
        if (after->name != it->name)
            what << QStringLiteral("名字将变为“%1”").arg(after->name);
        if (!VerifyPassword(it->password, QString()) && VerifyPassword(after->password, QString()))
            what << QStringLiteral("口令将被清空（导入后不用口令即可登录）");
        if (!what.isEmpty())
            operators << QStringLiteral("%1“%2”的").arg(it.key(), it->name) + what.join(u'、');
    }
    if (!operators.isEmpty())
        changes << QStringLiteral("操作员") + operators.join(QStringLiteral("；操作员")) + u'。';
    for (CVkDataType* module : std::as_const(m_modules))
        module->GetStandardImportChanges(present, rebuilt, changes);
    return changes;
}

QString CVkApp::GetStandardNotCarried()
{
    QList<StandardRecordKind> kinds;
    AppendStandardRecordKinds(kinds);
    QStringList what;
    for (const StandardRecordKind& kind : std::as_const(kinds))
        if (!kind.what.isEmpty() && !what.contains(kind.what))
            what << kind.what;
    what << QStringLiteral("年度文件信息中的业务主管、法人代表和标识码");
    for (CVkDataType* module : std::as_const(m_modules))
        module->GetStandardNotCarried(what);
    // Kinds are named with "、" inside them ("项目、单位的分录"): the list is joined by "；".
    return QStringLiteral("接口文件不带以下数据，导入后它们同新建的年度文件一样（没有或为初始值）：%1。").arg(what.join(u'；'));
}

QStringList CVkApp::GetStandardImportNotes(const QString& description)
{
    QStringList notes;
    for (CVkDataType* module : std::as_const(m_modules))
        notes += module->GetStandardImportNotes(description);
    return notes;
}

bool CVkApp::ConfirmGb18030Reading(const QString& question, const QString&)
{
    return VkMessageBox(question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, QString(), m_pMainFrame.get()) == IDYES;
}

bool CVkApp::ConfirmStandardImport(const QString& question, const QList<StandardCount>&,
                                   const QList<StandardCount>&, const QStringList&, const QStringList&)
{
    return VkMessageBox(question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, QString(), m_pMainFrame.get()) == IDYES;
}

namespace {

// The count of the same kind in the other list; 0 when it has none.
long long CountOfKind(const QList<StandardCount>& counts, const StandardCount& kind)
{
    for (const StandardCount& count : counts)
        if (count.what == kind.what)
            return count.count;
    return 0;
}

} // namespace

QString StandardNameList(const QStringList& names, const QString& unit)
{
    constexpr int kNamed = 5;
    if (names.size() <= kNamed)
        return names.join(u'、');
    return names.mid(0, kNamed).join(u'、') + QStringLiteral("等%1%2").arg(QString::number(names.size()), unit);
}

QString StandardCountsText(const QList<StandardCount>& incoming, const QList<StandardCount>& present)
{
    QStringList lines;
    for (const StandardCount& count : incoming)
        lines << QStringLiteral("%1%2%3（现有%4%3）")
                     .arg(count.what, QString::number(count.count), count.unit,
                          QString::number(CountOfKind(present, count)));
    return lines.join(u'\n');
}

QString StandardImportShrinks(const QList<StandardCount>& incoming, const QList<StandardCount>& present)
{
    QStringList fewer;
    for (const StandardCount& count : present)
        if (count.guarded && CountOfKind(incoming, count) < count.count)
            fewer << count.what;
    return fewer.join(u'、');
}
