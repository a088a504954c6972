/*
 * Drives the diagnostics dialog against a simulated demo cluster in real time and checks the texts
 * it shows. A test starts the bus, builds the dialog on the same host and calls ask(), which fills
 * in the controls, clicks send and runs the event loop until the dialog is no longer busy. The
 * answer is then read from the result label and the raw traffic from the frames view. The bus is
 * started before the dialog is built, because the node list is checked right after construction.
 */
#include <gtest/gtest.h>

#include "gui_app.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/test_host.h"
#include "device/open_device.h"
#include "gui/diag_dlg.h"

namespace tarvek {
namespace {

const std::string demo = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";

// The main window's transceiver on the demo cluster's virtual bus, with its receive
// thread, in real time.
class DiagDlgTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { tarvek::test::gui_app(); }

    DiagDlgTest() : host(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        host.transceiver_clock = &SteadyClock::instance();
        host.opener = standard_device_opener();
    }

    void start_bus() {
        PortSettings s;
        s.device = "virtual:" + demo;
        host.start(s);
        ASSERT_TRUE(host.transceiver()->port_open());
    }

    // Finds a control by object name and type, so renaming it in the dialog or changing its class
    // gives null here and a failure that names it.
    template <typename T> T* child(DiagDlg& d, const char* name) {
        T* w = d.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Picks the service, types its parameters, sends and waits for the answer.
    QString ask(DiagDlg& d, const QString& word, const QString& params) {
        QComboBox* service = child<QComboBox>(d, "service_combo");
        // Selects by the item's data, the service word, so the visible label may change; an
        // unknown word gives index -1.
        service->setCurrentIndex(service->findData(word));
        child<QLineEdit>(d, "params_edit")->setText(params);
        QTest::mouseClick(child<QPushButton>(d, "send_button"), Qt::LeftButton);
        return wait(d);
    }
    QString wait(DiagDlg& d) {
        // Waits at most 300 x 10 ms = 3 s, well above the 1000 ms time-out tested below. A request
        // refused before sending leaves the dialog idle, so the loop ends at once.
        for (int i = 0; i < 300 && d.busy(); ++i)
            QTest::qWait(10);
        EXPECT_FALSE(d.busy());
        return child<QLabel>(d, "result_label")->text();
    }
    QStringList frame_lines(DiagDlg& d) {
        return child<QPlainTextEdit>(d, "frames_view")->toPlainText().split('\n');
    }

    TestHost host;
};

TEST_F(DiagDlgTest, NodesOfTheBusFileAndAnAnsweredRequest) {
    start_bus();
    DiagDlg d(host);
    // The description file behind the virtual bus gives the nodes.
    ASSERT_EQ(d.nodes().size(), 3u);
    QComboBox* node = child<QComboBox>(d, "node_combo");
    EXPECT_EQ(node->itemText(2), "RainSensor (NAD 0x20)");
    node->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
    // it itself.
    Q_EMIT node->activated(2);
    EXPECT_EQ(child<QLineEdit>(d, "nad_edit")->text(), "0x20");

    EXPECT_EQ(ask(d, "read-id", "0"),
              "positive: product identification: supplier 0x0a5e, function 0x0201, variant 3");
    const QStringList lines = frame_lines(d);
    ASSERT_EQ(lines.size(), 2);
    // Supplier and function travel low byte first: 5e 0a is 0x0a5e and 01 02 is 0x0201. The
    // answer's service byte is the request's plus 0x40, so 0xb2 comes back as 0xf2.
    EXPECT_EQ(lines[0].toStdString(), "3c  20 06 b2 00 5e 0a 01 02  "
                                      "NAD 0x20 SF 6: ReadByIdentifier (0xb2) 00 5e 0a 01 02");
    EXPECT_TRUE(lines[1].startsWith("3d  20 06 f2 5e 0a 01 02 03")) << lines[1].toStdString();

    // A long answer shows every frame it came in.
    EXPECT_EQ(ask(d, "read-did", "0xf190"),
              "positive: data identifier 0xf190: \"TVKRAINSENSOR0020\"");
    // One request and four answer frames: 0x62, the two identifier bytes and 17 characters make 20
    // bytes, of which the first frame carries 5 and three consecutive frames carry 6 each.
    EXPECT_EQ(frame_lines(d).size(), 5);
    // Hex without 0x, as the byte fields take it.
    EXPECT_EQ(ask(d, "read-did", "f190"),
              "positive: data identifier 0xf190: \"TVKRAINSENSOR0020\"");
    // A refused request leaves no frames of the one before.
    EXPECT_EQ(ask(d, "read-did", "zz"), "read-did: DID must be a number from 0 to 65535: zz");
    EXPECT_EQ(child<QPlainTextEdit>(d, "frames_view")->toPlainText(), "");

    QListWidget* history = child<QListWidget>(d, "history_list");
    // Two read-did requests and the read-id were sent; the refused "zz" adds no entry. The oldest
    // entry comes first, so row 0 is the read-id.
    ASSERT_EQ(history->count(), 3);
    EXPECT_EQ(history->item(0)->text(), "NAD 0x20  read-id 0  ->  positive");
    history->setCurrentRow(0);
    QTest::mouseClick(child<QPushButton>(d, "resend_button"), Qt::LeftButton);
    EXPECT_TRUE(wait(d).startsWith("positive: product identification"));
    EXPECT_EQ(history->count(), 4);

    const QByteArray dir = qgetenv("TARVEK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_EQ(ask(d, "read-did", "0xf190").left(8), "positive");
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_TRUE(d.grab().save(QString::fromUtf8(dir) + "/diagnostics.png"));
    }
}

TEST_F(DiagDlgTest, MistakesAreShownAndNothingIsSent) {
    start_bus();
    DiagDlg d(host);
    QLineEdit* nad = child<QLineEdit>(d, "nad_edit");
    nad->setText("0x99");
    EXPECT_EQ(ask(d, "read-id", "0"), "The NAD must be a number from 1 to 0x7f");
    nad->setText("0x20");
    EXPECT_EQ(ask(d, "read-id", ""), "read-id: missing ID");
    EXPECT_EQ(ask(d, "raw", "22 zz"), "raw: not a hex byte: zz");
    EXPECT_EQ(child<QListWidget>(d, "history_list")->count(), 0);
    // A node that is not there: the time-out says so.
    nad->setText("0x33");
    EXPECT_EQ(ask(d, "tester-present", ""),
              "failed: time-out: no response from NAD 0x33 within 1000 ms");
    // Bit 0x80 asks the node to suppress its positive response, so this ends without a time-out
    // although no node has NAD 0x33.
    EXPECT_EQ(ask(d, "tester-present", "0x80"), "sent: request sent; no response expected");
    EXPECT_FALSE(d.load_file("/nonexistent/bus.ldf"));
    EXPECT_TRUE(child<QLabel>(d, "result_label")->text().startsWith("/nonexistent/bus.ldf: "));
    EXPECT_EQ(d.nodes().size(), 3u); // the nodes of the file before stay
}

TEST_F(DiagDlgTest, WithoutAPortItSaysSo) {
    DiagDlg d(host);
    EXPECT_TRUE(d.nodes().empty());
    child<QLineEdit>(d, "nad_edit")->setText("0x20");
    EXPECT_EQ(ask(d, "read-id", "0"), "No port is open: choose one in Option > Setup Port");
}

} // namespace
} // namespace tarvek
