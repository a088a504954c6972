#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "serial/clock.h"
#include "serial/device.h"
#include "sim/bus_tables.h"
#include "sim/diag_slaves.h"
#include "sim/foreign_rate_line.h"

namespace tarvek {

// A LIN bus seen through an interface, without hardware. Every byte on the bus comes back
// to the reader one character time after it started, at the port's rate: what the host
// writes (the single-wire echo), the breaks it makes (0x00 with the break code), the
// simulated master's headers and the simulated slaves' answers, with faults where the
// tables ask for them.
//
// The slaves sleep after a go-to-sleep command that the host sends (a master request,
// identifier 0x3C, whose first data byte is 0x00) and answer nothing until a wake-up (the byte
// 0x80) is on the bus; the simulated master sleeps with them and sends its next header 100 ms after
// the wake-up. A bus whose tables name a rate other than the port's runs at its own rate: the port
// then reads the master's and slaves' characters as a UART at the wrong rate does (framing errors
// and garbage), and the slaves cannot read what the host sends.
//
// Time is the clock's. The bus state advances to clock.now() on every call, so on a
// ManualClock that a test steps the bus is deterministic; on the steady clock it runs in
// real time and read() waits at most timeout_ms for the next byte to fall due.
class VirtualBus final : public Device {
  public:
    VirtualBus(BusTables tables, Clock& clock, LineSettings line, std::string name = "virtual");

    ReadStatus read(std::vector<RxByte>& out, int timeout_ms) override;
    bool write(std::span<const std::uint8_t> bytes) override;
    void set_break(bool on) override;
    bool has_modem_lines() const override { return true; }
    bool cts() override;
    void set_dtr(bool on) override;
    void set_rts(bool on) override;
    void purge() override;
    LineSettings line_settings() const override { return line_; }
    std::string name() const override { return name_; }

    // As if the adapter were pulled out: bytes already due stay readable, then reads say
    // closed and writes fail.
    void disconnect();

    // A fault asked for while the bus runs: it hits the next `count` answers to its identifier
    // (for wrong_parity the next `count` headers of it that the host sends) before any fault of
    // the tables, then the bus is normal again. A new fault for an identifier replaces the old.
    // False for a fault on answers when no simulated node answers the identifier.
    bool inject_fault(const SimFault& fault, std::uint32_t count);
    // New bits of the simulated slave's response to `id`, from its next answer on: the bits
    // set in `mask` come from `data`, the others (a counter, a toggle) go on as they were.
    // False when no slave of the bus publishes `id`.
    bool set_answer_bits(std::uint8_t id, std::span<const std::uint8_t> data,
                         std::span<const std::uint8_t> mask);

    // Start bit, data bits, parity bit and stop bits, at the port's rate.
    std::int64_t character_ticks() const { return char_ticks_; }
    // Whether the simulated slaves are asleep.
    bool slaves_asleep() const;

    // Received bytes the bus holds, as a UART's input buffer; older ones are lost beyond it.
    static constexpr std::size_t input_capacity = 4096;

  private:
    struct Due {
        std::int64_t time;
        RxByte rx;
    };
    enum class Watch { idle, after_break, after_sync, after_request };
    // Who puts bytes on the bus: the host at the port's rate, the simulated nodes at the bus's.
    enum class From { host, nodes };

    void advance(std::int64_t now);
    void receive(std::int64_t time, std::uint8_t byte, std::uint8_t error);
    void receive_in_order(std::int64_t time, std::uint8_t byte, std::uint8_t error);
    bool slaves_hear(From from) const { return from == From::nodes || !foreign_; }
    std::int64_t put_break(std::int64_t start, std::int64_t length, std::int64_t busy_until,
                           From from);
    std::int64_t put_bytes(std::int64_t start, std::span<const std::uint8_t> bytes, From from);
    void put_char(std::int64_t end, std::uint8_t byte, std::uint8_t error, From from);
    std::int64_t answer(SimSlave& slave, std::int64_t start);
    void toggle_bits(SimSlave& slave);
    void take_request_byte(std::uint8_t byte, std::int64_t end);
    const SimFault* fault_for(std::uint8_t id) const;
    const SimFault* answer_fault(std::uint8_t id);
    bool take_injected(std::uint8_t id, SimFaultKind kind);
    SimSlave* slave_for(std::uint8_t id);
    std::int64_t next_event() const;

    BusTables tables_;
    Clock& clock_;
    SimDiagSlaves diag_;
    LineSettings line_;
    std::string name_;
    std::int64_t bit_ticks_;
    std::int64_t char_ticks_;
    // The simulated nodes' bit and character at the bus's rate; the port's when they agree.
    std::int64_t bus_bit_ticks_;
    std::int64_t bus_char_ticks_;
    std::int64_t break_ticks_;
    std::int64_t delimiter_ticks_;
    bool foreign_ = false; // the bus runs at another rate than the port
    ForeignRateLine foreign_line_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Due> rx_;
    bool overrun_ = false;
    std::int64_t bus_free_ = 0;    // when the bus is next idle
    std::int64_t master_hold_ = 0; // the simulated master waits for a host header under way
    std::int64_t break_on_ = 0;
    bool breaking_ = false;
    Watch watch_ = Watch::idle;
    bool asleep_ = false;
    std::size_t slot_ = 0;
    std::int64_t slot_deadline_ = 0;
    bool dtr_ = false;
    bool gone_ = false;
    // A master request under way: the bytes after its identifier, and when its break began.
    bool in_request_ = false;
    std::vector<std::uint8_t> request_;
    std::int64_t header_start_ = 0;
    std::vector<std::uint32_t> toggle_answers_; // answers counted per toggle
    struct Injected {
        SimFault fault;
        std::uint32_t left = 0;
    };
    std::vector<Injected> injected_;
    SimFault answer_fault_; // the injected fault of the answer under way
};

} // namespace tarvek
