// The program's drawn icons: those that stand for different things look different.
#include "app/AppResources.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage ImageOf(int id)
{
    return LoadIconResource(id).pixmap(32, 32).toImage();
}

// The year-end's list shows an item the new year holds no rows of yet (612) apart from one
// it already holds (613); neither is the ledger's own icon.
TEST(AppResourcesTest, TheYearEndsEmptyAndFilledItemsLookDifferent)
{
    const QImage empty = ImageOf(612);
    const QImage filled = ImageOf(613);
    ASSERT_FALSE(empty.isNull());
    ASSERT_FALSE(filled.isNull());
    EXPECT_NE(empty, filled);
    for (const QImage& item : {empty, filled})
        EXPECT_NE(item, ImageOf(1));
}

} // namespace
