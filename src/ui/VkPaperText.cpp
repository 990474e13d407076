/*
 * Turns paper sizes into combo box text and back. FindPaperPreset matches by prefix; PaperText
 * uses that to decide on the suffix, and ShowPaperText takes the preset's index as the box's item
 * index, so the box must be filled in table order. ParsePaperText reads the text alone, without
 * the table.
 */
#include "ui/VkPaperText.h"

#include "data/VkPrintField.h"

#include <QComboBox>

const QStringList& PaperPresets()
{
    static const QStringList presets = {
        QStringLiteral("3556 x 2794 宽行打印纸"), QStringLiteral("2100 x 2970 A4纸"),
        QStringLiteral("2970 x 4200 A3纸"),       QStringLiteral("1480 x 2100 A5纸"),
        QStringLiteral("1820 x 2570 B5纸"),       QStringLiteral("2600 x 3680 8开"),
        QStringLiteral("1840 x 2600 16开"),       QStringLiteral("1400 x 2030 大32开"),
    };
    return presets;
}

int FindPaperPreset(const QString& text)
{
    const QStringList& presets = PaperPresets();
    for (int i = 0; i < presets.size(); ++i)
        if (presets[i].startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

QString PaperText(std::int32_t width, std::int32_t length)
{
    QString text = QStringLiteral("%1 x %2").arg(width).arg(length);
    // 2100 x 2970 begins the A4 entry and is returned without the paper's name; 2100 x 2971 begins
    // no entry and gets the suffix.
    if (FindPaperPreset(text) < 0)
        text += QStringLiteral(" 自定义");
    return text;
}

void ShowPaperText(QComboBox& box, const QString& text)
{
    const int preset = FindPaperPreset(text);
    if (preset >= 0 && preset < box.count()) {
        box.setCurrentIndex(preset);
    } else {
        // Index -1 also clears the edit field, so the text has to be set after it.
        box.setCurrentIndex(-1);
        box.setEditText(text);
    }
}

bool ParsePaperText(const QString& text, std::int32_t& width, std::int32_t& length, bool& hasLength)
{
    hasLength = false;
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    const QStringView rest = QStringView(text).mid(start);
    std::int32_t value = 0;
    qsizetype used = 0;
    if (!ScanLeadingInt(rest, &value, &used) || !rest.startsWith(QString::number(value)))
        return false;
    width = value;
    QStringView after = rest.mid(used);
    // In "2100 x 2970 A4纸" the scan skips " x " and stops at 2970, so the 4 of A4 is not taken for
    // the length.
    qsizetype digit = 0;
    while (digit < after.size() && !(after[digit] >= u'0' && after[digit] <= u'9'))
        ++digit;
    if (digit < after.size() && ScanLeadingInt(after.mid(digit), &length))
        hasLength = true;
    return true;
}
