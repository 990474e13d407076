// The report calculation's grouped pass over the posted lines, met by another operator's hold
// of the year file.
#include "LedgerTestSupport.h"

#include "ledger/ZwFetchBatch.h"
#include "platform/db/JetError.h"
#include "support/OtherOperatorLock.h"

using namespace Qt::StringLiterals;

namespace {

class ZwFetchBatchTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile([](JetDb&) {});
    }
};

// Behind his exclusive hold the pass raises the busy error at once, which the calculation
// tells with 重试, rather than leave each fetch to wait for the file again with a query of its
// own; beside his long write it reads, and answers.
TEST_F(ZwFetchBatchTest, AFileAnotherOperatorHoldsStopsThePassAtOnce)
{
    const BusyWaitTimings timings(150, OtherOperatorWaitDelay(), &db());
    const struct {
        const char* lock;
        bool busy;
    } cases[] = {{"EXCLUSIVE", true}, {"IMMEDIATE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        CZwFetchBatch batch;
        CZwFetchRequest cash, bank;
        cash.codes = {u"1001"_s};
        bank.codes = {u"1002"_s};
        for (CZwFetchRequest* r : {&cash, &bank}) {
            r->mode = 2;
            r->months = {{u"01"_s, u"12"_s}};
            batch.Collect(db(), u"P0"_s, *r);
        }
        OtherOperatorLock other(db().GetName(), c.lock);
        ASSERT_TRUE(other.held());
        double value = -1.0;
        bool answered = false;
        bool busy = false;
        try {
            answered = batch.Sum(db(), u"P0"_s, cash, &value);
        } catch (const JetError& error) {
            busy = error.kind() == JetErrorClass::Locked;
        }
        EXPECT_EQ(busy, c.busy);
        EXPECT_EQ(answered, !c.busy);
        EXPECT_EQ(batch.PassCount(), 1);
        if (!c.busy) {
            EXPECT_EQ(value, 0.0);
        }
    }
}

} // namespace
