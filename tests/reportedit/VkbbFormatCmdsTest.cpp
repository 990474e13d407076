#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbFormatCmds.h"
#include "reportedit/VkbbView.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(VkbbFormatCmds, FormatCommandsNeedARowAColumnAndAWritableReport)
{
    const struct {
        int columns, rows;
        bool readOnly;
        bool enabled;
    } cases[] = {
        {3, 2, false, true}, {1, 1, false, true}, {0, 2, false, false},
        {3, 0, false, false}, {3, 2, true, false}, {0, 0, true, false},
    };
    for (const auto& c : cases) {
        CVkbbDoc doc;
        doc.bbData.SetGridSize(c.columns, c.rows);
        doc.bReadOnly = c.readOnly;
        CVkbbView view(&doc);
        CCmdUI ui(ID_FORMAT_FONT);
        ui.Enable(!c.enabled);
        EXPECT_EQ(view.OnUpdateFormatCommand(&ui), c.enabled) << c.columns << "x" << c.rows << " " << c.readOnly;
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.columns << "x" << c.rows << " " << c.readOnly;
    }
}

} // namespace
