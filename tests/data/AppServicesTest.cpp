/*
 * Checks what the global accessors answer when no application services are registered, and how a
 * module number and a function text form a right code.
 */
#include "data/AppServices.h"

#include "platform/db/JetDb.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AppServicesTest, WithoutAnApplicationTheAccessorsGiveSafeAnswers)
{
    // The answers below hold only while nothing in this test process has registered services.
    ASSERT_EQ(GetAppServices(), nullptr);
    ASSERT_NE(GetYearDatabase(), nullptr);
    EXPECT_FALSE(GetYearDatabase()->IsOpen());
    EXPECT_EQ(GetYearDatabase(), GetYearDatabase());
    EXPECT_NE(GetYearDatabase(), GetSettingsDatabase());
    EXPECT_EQ(GetAppModuleFileName(), QCoreApplication::applicationFilePath());
    // An empty right code asks for nothing and is granted, while a named one is refused.
    EXPECT_TRUE(HasRight(QString()));
    EXPECT_FALSE(HasRight(u"0001"_s));
    EXPECT_FALSE(HasFunctionRight(1, u"12"_s));
}

TEST(AppServicesTest, FunctionRightCodes)
{
    // The module fills two digits before the function, so 2 and "05" give "0205"; module 1 with an
    // empty function gives "101".
    const struct {
        int module;
        const char16_t* function;
        const char16_t* code;
    } cases[] = {
        {0, u"03", u"0003"}, {1, u"12", u"0112"}, {2, u"05", u"0205"}, {12, u"05", u"1205"}, {1, u"", u"101"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FunctionRightCode(c.module, QString::fromUtf16(c.function)), QString::fromUtf16(c.code));
}
