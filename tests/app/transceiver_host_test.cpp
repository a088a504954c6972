#include <gtest/gtest.h>

#include "app/test_host.h"

namespace tarvek {
namespace {

// A host that knows one port only: the tools' port choice sees the main port, and a
// transceiver for any other port never replaces it.
TEST(TransceiverHost, AHostOfOnePortHasTheMainPortOnly) {
    TestHost host(::testing::UnitTest::GetInstance()->current_test_info()->name());
    EXPECT_TRUE(host.open_ports().empty()); // no transceiver: no port open
    EXPECT_EQ(host.transceiver_on(1), nullptr);

    PortSettings s;
    s.open_flag = 0;
    host.start(s);
    CTransceiver_Lin* main = host.transceiver();
    const std::vector<TransceiverHost::OpenPort> ports = host.open_ports();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].number, 1);
    EXPECT_EQ(ports[0].name, "COM1");
    EXPECT_EQ(host.transceiver_on(1), main);
    EXPECT_EQ(host.transceiver_on(2), nullptr);

    PortSettings other = s;
    other.port_number = 2;
    other.port_name = "COM2";
    host.set_transceiver_on(2, host.make_transceiver(other));
    EXPECT_EQ(host.transceiver(), main);
    EXPECT_EQ(host.transceiver_on(2), nullptr);

    host.set_transceiver_on(1, host.make_transceiver(s));
    EXPECT_NE(host.transceiver(), nullptr);
    EXPECT_NE(host.transceiver(), main);
    EXPECT_EQ(host.log, (std::vector<std::string>{"make while another runs",
                                                  "make while another runs", "destroy", "take"}));
}

} // namespace
} // namespace tarvek
