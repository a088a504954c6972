#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cluster/runtime_tables.h"
#include "cluster/signal_codec.h"
#include "ldf/ldf.h"
#include "lin/slave_responder.h"
#include "sim/bus_tables.h"
#include "sim/diag_slaves.h"

namespace tarvek {

// Plays slave nodes of a description file: every frame that a chosen node publishes answers
// its header with the current values of its signals (the file's initial values until set),
// checksum by the frame's model. The answers stand ready in a SlaveResponder, which the
// receive thread of a transceiver answers from. An event-triggered frame answers once after a
// signal of one of its frames changed, with that frame's protected identifier in byte 0. The
// nodes also answer node configuration and their few UDS services from their node attributes,
// as the virtual bus's slaves do: the slave response header after a master request addressed
// to one of them, not before its P2_min; a frame moved by AssignFrameId answers at its new
// identifier.
class SlaveSimulation final : private SlaveResponder::Handler {
  public:
    // Faults on the answers of a frame the nodes publish, for a test bench: silent, a
    // checksum that matches neither model, or half the data bytes without a checksum.
    enum class AnswerFault { no_answer, wrong_checksum, short_answer };

    // `nodes` empty: every slave node of the file. Unknown names are told by errors().
    SlaveSimulation(const RuntimeTables& tables, const ldf::LDF& file,
                    const std::vector<std::string>& nodes, double ticks_per_us = 1000.0);
    ~SlaveSimulation() override;
    SlaveSimulation(const SlaveSimulation&) = delete;
    SlaveSimulation& operator=(const SlaveSimulation&) = delete;

    const std::vector<std::string>& errors() const { return errors_; }
    const std::vector<std::string>& nodes() const { return nodes_; }
    // The frames answered, as indices into the runtime tables' frames.
    const std::vector<int>& frames() const { return frames_; }
    bool answers(int frame) const;

    // Reads `text` as the run dialog reads an edited value (logical text, physical value with
    // or without unit, raw number, hex bytes). False, with the reason in `error`, when the
    // signal is unknown, not published by a simulated node, or the text does not fit.
    bool set_value(const std::string& signal, const std::string& text, std::string& error);
    // A value already read (an index into the runtime tables' signals); false, with the reason,
    // when no simulated node sends the signal.
    bool set_signal(int signal, SignalValue value, std::string& error);
    bool sends(int signal) const;
    const SignalValue& value(int signal) const { return values_[static_cast<std::size_t>(signal)]; }

    SlaveResponder& responder() { return responder_; }

    // The next `count` answers of `frame` (an index into the runtime tables' frames) carry
    // `fault`, then it answers normally again; false when no simulated node publishes it.
    bool inject_fault(int frame, AnswerFault fault, std::uint32_t count);

  private:
    // The simulated frames that carry `signal`.
    std::vector<int> carriers_of(int signal) const;
    struct EventFrame {
        int id = 0;
        bool enhanced = true;
        std::vector<int> frames; // associated frames that a simulated node publishes
    };

    struct Answer {
        std::array<std::uint8_t, 8> data{};
        std::size_t length = 1;
        int id = -1;
    };
    Answer answer_of(int frame) const;
    void publish(int frame);
    void announce_event(int frame);
    int current_id(int frame) const;
    // SlaveResponder::Handler, on the receive thread.
    std::size_t answer(std::uint8_t pid, std::int64_t time,
                       std::array<std::uint8_t, 9>& out) override;
    void frame_seen(const LinFrameRecord& record) override;
    void follow_moved_frames();

    const RuntimeTables& tables_;
    std::vector<std::string> nodes_;
    std::vector<std::string> errors_;
    std::vector<int> frames_;
    std::vector<EventFrame> events_;
    std::vector<SignalValue> values_;
    // The diagnostic side: the nodes' tables and, per answered frame, its answer in them
    // (-1 none); guarded by mutex_, which the receive thread takes too.
    mutable std::mutex mutex_;
    BusTables diag_tables_;
    std::unique_ptr<SimDiagSlaves> diag_;
    std::vector<int> slave_of_frame_;
    std::vector<int> ids_; // each answered frame's identifier now
    struct Injected {
        int frame = -1;
        AnswerFault fault = AnswerFault::no_answer;
        std::uint32_t left = 0;
    };
    std::vector<Injected> faults_; // guarded by mutex_
    bool silenced(int id) const;
    std::size_t faulty_answer(std::uint8_t pid, std::array<std::uint8_t, 9>& out);
    SlaveResponder responder_;
};

} // namespace tarvek
