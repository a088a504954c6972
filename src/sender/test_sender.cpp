#include "sender/test_sender.h"

#include <algorithm>

namespace tarvek {

MasterDataRead TestSender::read_master_data(std::string_view text, DataFormat format) {
    return tarvek::read_master_data(text, format,
                                    std::span<std::uint8_t, 8>(buffer_.data() + 1, 8));
}

TestSender::Outcome TestSender::put(CTransceiver_Lin* transceiver,
                                    std::span<const std::uint8_t> bytes, ChecksumModel model,
                                    std::uint8_t expected_length) {
    if (!transceiver) return Outcome::no_transceiver;
    return transceiver->send_frame(SendRequest::from_buffer(bytes, model, expected_length))
               ? Outcome::sent
               : Outcome::not_written;
}

TestSender::Outcome TestSender::send(CTransceiver_Lin* transceiver, const Request& request) {
    // A text that does not read leaves the identifier as it was, as "%2x" leaves its target.
    if (auto id = read_identifier(request.identifier_text)) buffer_[0] = *id;
    // The buffer holds eight data bytes; a longer "&Length" would send bytes that are not there.
    const unsigned length = std::min(request.length, 8u);
    pending_.reset();
    if (!transceiver) return Outcome::no_transceiver;

    // The flag is set before the first copy goes out, so the receive side knows of the second.
    transceiver->set_send_twice(request.twice ? 1 : 0);
    const int count = static_cast<int>(length) + 1;
    const Outcome outcome = put(transceiver, std::span(buffer_).first(length + 1), request.model,
                                expected_response_length(buffer_[0], length));
    if (request.twice && outcome == Outcome::sent) pending_ = Copy{buffer_, count, request.model};
    return outcome;
}

TestSender::Outcome TestSender::send_second_copy(CTransceiver_Lin* transceiver) {
    if (!pending_) return Outcome::sent;
    const Copy copy = *pending_;
    pending_.reset();
    return put(transceiver, std::span(copy.bytes).first(static_cast<std::size_t>(copy.count)),
               copy.model, 8);
}

TestSender::Outcome TestSender::put_fixed(CTransceiver_Lin* transceiver, const FixedFrame& frame,
                                          ChecksumModel model) {
    return put(transceiver, std::span(frame.bytes).first(static_cast<std::size_t>(frame.count)),
               model, frame.expected_length);
}

TestSender::Outcome TestSender::send_testframe(CTransceiver_Lin* transceiver, ChecksumModel model) {
    return put_fixed(transceiver, test_frame, model);
}

TestSender::Outcome TestSender::send_wakeup(CTransceiver_Lin* transceiver) {
    if (!transceiver) return Outcome::no_transceiver;
    return transceiver->send_wakeup() ? Outcome::sent : Outcome::not_written;
}

TestSender::Outcome TestSender::send_sleep(CTransceiver_Lin* transceiver) {
    return put_fixed(transceiver, sleep_frame, ChecksumModel::classic);
}

std::string_view TestSender::outcome_text(Outcome outcome) {
    switch (outcome) {
    case Outcome::sent:
        return {};
    case Outcome::no_transceiver:
        return "Nothing sent: no port is set up (Setup Port).";
    case Outcome::not_written:
        return "Nothing sent: the port is not open.";
    }
    return {};
}

} // namespace tarvek
