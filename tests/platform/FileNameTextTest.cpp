// Names the program makes from what the operator typed stay one visible name of the folder.
#include "platform/FileNameText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs each row's text through FileNamePartOf and compares the whole result, then checks the two
// general rules apart from the table, so a new row with a wrong expected part still cannot pass
// them.
TEST(FileNameTextTest, ANameFromTypedTextNeverLeavesTheFolderNorStartsWithADot)
{
    const struct {
        QString text;
        QChar replacement;
        // Characters to replace besides the separators, control characters and leading dots that
        // the other rows cover with this left empty.
        QString also;
        // One replacement stands for each character, without merging: "../" becomes "___". Only
        // the leading run of dots is replaced, so ".隐藏.单位" keeps its second dot.
        QString part;
    } cases[] = {
        {u"../逃逸"_s, u'_', {}, u"___逃逸"_s},
        {u"...."_s, u'_', {}, u"____"_s},
        {u".隐藏.单位"_s, u'-', {}, u"-隐藏.单位"_s},
        {u"甲\\乙/丙"_s, u'_', {}, u"甲_乙_丙"_s},
        {u"甲\n乙\t丙\x7f"_s, u'_', {}, u"甲_乙_丙_"_s},
        {u"a:b*c"_s, u'_', u":*"_s, u"a_b_c"_s},
        {u"示例单位 2008.v1"_s, u'_', {}, u"示例单位 2008.v1"_s},
        {QString(), u'_', {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString part = FileNamePartOf(c.text, c.replacement, c.also);
        EXPECT_EQ(part, c.part);
        EXPECT_FALSE(part.startsWith(u'.'));
        EXPECT_FALSE(part.contains(u'/'));
    }
}

} // namespace
