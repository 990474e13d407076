#include "books/BookText.h"

#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "docview/VkDocTemplate.h"
#include "platform/TextCodec.h"

#include <cmath>

namespace books {

namespace {

QString Plain(double value, int decimals)
{
    return FormatNumber(value, 0, 0, decimals).remove(u',').trimmed();
}

} // namespace

QString AmountText(double value) { return Plain(value, 2); }
QString QuantityText(double value) { return Plain(value, 4); }

QString PriceText(double amount, double quantity, double productFloor)
{
    if (std::fabs(quantity) > 0.00001 && quantity * amount > productFloor)
        return QuantityText(amount / quantity);
    return QString();
}

QString SideText(double balance)
{
    if (balance > 0.00001)
        return QStringLiteral("借");
    if (balance < -0.00001)
        return QStringLiteral("贷");
    return QStringLiteral("平");
}

QString CompactSummary(const QString& summary)
{
    QString out;
    for (QChar c : summary)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            out += c;
    return out;
}

bool IsClosingLine(const QString& cer, const QString& summary)
{
    if (!cer.isEmpty())
        return false;
    const QString s = CompactSummary(summary);
    return s == QStringLiteral("本年累计") || s == QStringLiteral("结转下年");
}

QString BookTitle(bool singleEntry, int layout, const QString& code)
{
    if (singleEntry || layout == 1 || layout == 2)
        return QStringLiteral("会 计 账 页");
    const int levels = int(code.count(u'-')) + 1;
    if (levels == 1)
        return QStringLiteral("总 分 类 账");
    if (levels > 13)
        return QStringLiteral("明 细 账");
    static const char16_t* numerals[] = {u"二", u"三", u"四", u"五", u"六", u"七", u"八",
                                         u"九", u"十", u"十一", u"十二", u"十三"};
    return QString::fromUtf16(numerals[levels - 2]) + QStringLiteral(" 级 分 类 账");
}

QString PeriodCaption(const QString& year, const QString& start, const QString& end)
{
    if (start == end)
        return year + QStringLiteral(" 年 ") + start + QStringLiteral(" 月");
    return year + QStringLiteral(" 年 ") + start + QStringLiteral(" 月至 ") + end + QStringLiteral(" 月");
}

QString SplitHeaderName(const QString& name, int headerRows)
{
    const QByteArray bytes = ToGb18030(name);
    if (bytes.size() <= 10 || headerRows < 3)
        return name;
    int k = 0;
    for (int i = 0; i < bytes.size() / 2; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            ++k;
    k -= k % 2;
    // Counted bytes may end inside a character after ASCII letters: the cut goes back to the
    // last whole character.
    const qsizetype cut = Gb18030CutIndex(name, k);
    if (cut <= 0 || cut >= name.size())
        return name;
    return name.left(cut) + u'\\' + name.mid(cut);
}

CVkYearFile* OpenYearFile()
{
    CVkAppServices* app = GetAppServices();
    return app ? app->GetYearFilePtr() : nullptr;
}

CVkDoc* OpenDocumentByKey(int key, int form, const QStringList& params)
{
    CVkApp* app = GetVkApp();
    if (!app)
        return nullptr;
    for (const auto& t : app->GetDocTemplates()) {
        auto* docTemplate = dynamic_cast<CVkDocTemplate*>(t.get());
        if (!docTemplate || docTemplate->m_nFlag != key)
            continue;
        for (const VkDocEntry& entry : docTemplate->m_entries)
            if (entry.nForm == form)
                return docTemplate->OpenEntryWithParams(entry, params, true);
    }
    return nullptr;
}

} // namespace books
