/*
 * Formats numbers, sides and captions for the cells of the book windows, and builds the default
 * templates of the query windows. A document's default hooks call the SetDefault functions and the
 * header block helpers here, while BuildDefaultGrid runs those hooks in order and turns the
 * resulting template into the document's column tables. Column codes link the parts: a header
 * block is placed where a code's column stands.
 */
#include "books/BookText.h"

#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "docview/VkDoc.h"
#include "docview/VkDocTemplate.h"
#include "platform/TextCodec.h"

#include <cmath>

namespace books {

namespace {

QString Plain(double value, int decimals)
{
    // The result goes into a cell as plain text, so the commas FormatNumber may set between
    // thousands are taken out again.
    return FormatNumber(value, 0, 0, decimals).remove(u',').trimmed();
}

} // namespace

QString AmountText(double value) { return Plain(value, 2); }
QString QuantityText(double value) { return Plain(value, 4); }

QString PriceText(double amount, double quantity, double productFloor)
{
    // Amount 100 and quantity 8 with floor 0 give 800 > 0, hence "12.5". With that floor, an
    // amount and a quantity of opposite signs show no price. The first test also keeps the
    // division away from zero.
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
    // A line with a voucher number is an ordinary entry even if its summary reads like a closing
    // line.
    if (!cer.isEmpty())
        return false;
    const QString s = CompactSummary(summary);
    return s == QStringLiteral("本年累计") || s == QStringLiteral("结转下年");
}

QString BookTitle(bool singleEntry, int layout, const QString& code)
{
    if (singleEntry || layout == 1 || layout == 2)
        return QStringLiteral("会 计 账 页");
    // Levels are counted by the dashes: "1001-02-03" has two, so it is level 3 and takes
    // numerals[1], "三".
    const int levels = int(code.count(u'-')) + 1;
    if (levels == 1)
        return QStringLiteral("总 分 类 账");
    // The table below holds levels 2 to 13, so anything deeper must leave here before it is
    // indexed.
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
    // For "本期借方发生额" there are 14 bytes, and the first 7 all have the high bit: k is 7, then 6 when
    // made even, and the break falls after three characters, "本期借\方发生额".
    int k = 0;
    for (int i = 0; i < bytes.size() / 2; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            ++k;
    k -= k % 2;
    // Counted bytes may end inside a character after ASCII letters: the cut goes back to the
    // last whole character.
    const qsizetype cut = Gb18030CutIndex(name, k);
    // A name whose first half is plain ASCII gives k = 0 and stays in one piece, as no line may be
    // left empty.
    if (cut <= 0 || cut >= name.size())
        return name;
    return name.left(cut) + u'\\' + name.mid(cut);
}

void SetDefaultNotes(CFormTemplate& form, const QList<BookNote>& notes)
{
    form.m_headNotes.clear();
    for (const BookNote& n : notes) {
        CFormHeadNote note;
        note.Set(n.tail, n.row, n.position, 1, 0, QString::fromUtf16(n.name), QString::fromUtf16(n.words));
        form.m_headNotes.append(note);
    }
}

void SetDefaultColumns(CVkDoc& doc, CFormTemplate& form, const QList<CFormColumnDefault>& columns)
{
    // The span only borrows the list's storage, so the list must outlive this call.
    SetDefaultFormulas(form, std::span(columns.constData(), columns.size()));
    doc.FixStoredColumns(form);
}

void SetDefaultTitle(CFormTemplate& form, const QString& caption, int headerRows)
{
    form.sFna = caption;
    form.nOpen = 0;
    form.nTopNum = headerRows;
}

bool BeginHeaderBlocks(CVkDoc& doc, CFormTemplate& form)
{
    if (form.nTopNum <= 1) {
        // The call names the base class on purpose: a document's own MakeDefaultHeaderBlocks calls
        // this function, and a virtual call would lead straight back into it.
        doc.CVkDoc::MakeDefaultHeaderBlocks(form);
        return false;
    }
    form.m_topWords.clear();
    return true;
}

void AddBlock(CFormTemplate& form, int col1, int row1, int col2, int row2, const QString& words)
{
    CFormTopWord block;
    block.Set(col1, row1, col2, row2, words);
    form.m_topWords.append(block);
}

void AddGroupBlocks(CVkDoc& doc, CFormTemplate& form, std::initializer_list<int> codes, int minimum,
                    const QString& title, const QHash<int, QString>& words)
{
    // first counts columns from 0, header blocks count from 1, hence the first + 1 further down.
    int first = -1;
    QList<int> found;
    const bool together = doc.FindContiguousColumns(form, first, found, codes);
    if (found.isEmpty())
        return;
    // Columns that are apart, or too few, cannot carry a common title, so each code gets its own
    // plain block.
    if (!together || found.size() < minimum) {
        for (int code : codes)
            doc.AddHeaderBlocks(form, {code});
        return;
    }
    const int rows = form.nTopNum;
    if (words.isEmpty()) {
        AddBlock(form, first + 1, 1, first + int(found.size()), rows, title);
        return;
    }
    // With three header rows, rows / 2 is 1: the title takes row 1 and the words take rows 2 to 3.
    AddBlock(form, first + 1, 1, first + int(found.size()), rows / 2, title);
    for (int k = 0; k < found.size(); ++k)
        AddBlock(form, first + 1 + k, rows / 2 + 1, first + 1 + k, rows, words.value(found[k]));
}

void MapTemplateColumns(CVkDoc& doc)
{
    doc.m_nDataCols = 0;
    doc.m_dataWidths.clear();
    doc.m_dataColumnIndex.clear();
    const int count = int(doc.m_template.m_formulas.size());
    doc.m_columns.clear();
    doc.m_columns.resize(count);
    // m_columns gets a record for every template column, shown or not, while the widths and
    // m_dataColumnIndex hold shown columns only; m_dataColumnIndex leads from a shown position
    // back to the template's.
    for (int i = 0; i < count; ++i) {
        const CFormFormula& f = doc.m_template.m_formulas[i];
        // nType carries the column code plus 100 when shown, and nFact holds two widths: 106 with
        // 3030 is code 6, shown, 30 wide in the grid and 30 when edited.
        if (f.nType >= 100) {
            doc.m_dataWidths.append(f.nFact / 100);
            doc.m_dataColumnIndex.append(i);
            ++doc.m_nDataCols;
        }
        CVkDocColumn& c = doc.m_columns[i];
        QString name;
        f.ParseFormat(name, c.type, c.align, c.kind, c.formula, c.scale, c.total);
        c.editWidth = f.nFact % 100;
        c.maxDecimals = f.nMore;
        c.minDecimals = f.nLess;
    }
}

void BuildDefaultGrid(CVkDoc& doc)
{
    CFormTemplate& t = doc.m_template;
    t.m_formulas.clear();
    t.m_topWords.clear();
    t.m_headNotes.clear();
    // The order matters: the title sets the number of header rows, and the columns must be mapped
    // before the header blocks are laid over them.
    doc.GetDefaultTitle(t);
    doc.GetDefaultColumns(t);
    doc.GetDefaultNotes(t);
    MapTemplateColumns(doc);
    doc.MakeDefaultHeaderBlocks(t);
    // Old rows were laid out for the previous columns and cannot stay.
    doc.m_rows.clear();
    doc.m_rowStates.clear();
}

CVkYearFile* OpenYearFile()
{
    CVkAppServices* app = GetAppServices();
    return app ? app->GetYearFilePtr() : nullptr;
}

} // namespace books
