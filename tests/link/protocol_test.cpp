// The identification reply and the sender convention.
#include <gtest/gtest.h>

#include "link_fixture.h"
#include "protocol.h"

namespace lcr::testing {
namespace {

struct IdnCase {
    std::string reply;
    std::optional<std::string> model, version, serial;
};

// The model is the second comma field, the version the third and the serial the fifth, each
// trimmed. With four fields only the model is kept, so version and serial are either both present
// or both absent. complete() is true exactly when the serial is present.
TEST(ParseIdentification, TakesModelVersionAndSerialTrimmed) {
    const IdnCase cases[] = {
        {"x, QM713 ,1.02,y,123", "QM713", "1.02", "123"},
        {"LCR-SIM,HALDEN 6182,2.1,HW1.0,SN0001", "HALDEN 6182", "2.1", "SN0001"},
        {"x,QM713,1.02,y", "QM713", std::nullopt, std::nullopt},  // short: model only
        {"x,QM713", "QM713", std::nullopt, std::nullopt},
        {"QM713", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Identification id = ParseIdentification(c.reply);
        EXPECT_EQ(id.model, c.model) << c.reply;
        EXPECT_EQ(id.version, c.version) << c.reply;
        EXPECT_EQ(id.serial, c.serial) << c.reply;
        EXPECT_EQ(id.complete(), c.serial.has_value()) << c.reply;
    }
}

class SenderConvention : public LinkTest {};

TEST_F(SenderConvention, WaitsForTheFirstExchangeToEndThenNeverAgain) {
    sim::PtyMeter meter(sim::MeterOptions{});
    // A null sink is enough, because no worker is started; the port is driven directly through
    // Exchange.
    TsmThread port(meter.slavePath(), nullptr);
    ASSERT_TRUE(port.portOpen());

    int waits = 0;
    const auto giveUpAtOnce = [&] {
        ++waits;
        return false;
    };
    // Before any exchange, the callback is asked once whether to keep waiting. Its false makes
    // WaitForPortIdle give up and return false.
    EXPECT_FALSE(WaitForPortIdle(giveUpAtOnce));
    EXPECT_EQ(waits, 1);

    // The command goes out with a single LF as terminator.
    EXPECT_FALSE(Exchange(port, cmd::kRemote).empty());  // the first exchange needs no wait
    EXPECT_EQ(meter.received(), "SYSTem:REMote:INT\n");
    waits = 0;
    // Once one exchange has ended, WaitForPortIdle returns true without calling the callback at
    // all.
    EXPECT_TRUE(WaitForPortIdle(giveUpAtOnce));
    EXPECT_EQ(waits, 0);
}

}  // namespace
}  // namespace lcr::testing
