#include "sim/virtual_bus.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "lin/lin_rules.h"

namespace tarvek {

namespace {
std::int64_t at_least_one(std::int64_t ticks) {
    return std::max<std::int64_t>(ticks, 1);
}

unsigned bits_per_character(const LineSettings& line) {
    const unsigned data = line.data_bits >= 5 && line.data_bits <= 8 ? line.data_bits : 8;
    return 1 + data + (line.parity != 0 ? 1 : 0) + (line.stop_bits == 1 ? 2 : 1);
}
} // namespace

namespace {
LineSettings with_rate(LineSettings line) {
    if (line.baud_rate == 0) line.baud_rate = 19200;
    return line;
}
std::int64_t bit_of(const Clock& clock, double baud) {
    return at_least_one(clock.ticks_from_seconds(1.0 / baud));
}
} // namespace

VirtualBus::VirtualBus(BusTables tables, Clock& clock, LineSettings line, std::string name)
    : tables_(std::move(tables)), clock_(clock),
      diag_(tables_.diag_nodes, tables_.slaves, static_cast<double>(clock.frequency()) / 1e6),
      line_(with_rate(line)), name_(std::move(name)), bit_ticks_(bit_of(clock_, line_.baud_rate)),
      char_ticks_(at_least_one(
          clock_.ticks_from_seconds(bits_per_character(line_) / double(line_.baud_rate)))),
      bus_bit_ticks_(bit_ticks_), bus_char_ticks_(char_ticks_),
      foreign_(tables_.baud_rate != 0 && tables_.baud_rate != line_.baud_rate),
      foreign_line_(foreign_ ? bit_of(clock_, tables_.baud_rate) : bit_ticks_, bit_ticks_, line_) {
    const double bus_baud = foreign_ ? tables_.baud_rate : line_.baud_rate;
    if (foreign_) {
        // LIN characters: start bit, eight data bits, stop bit.
        bus_bit_ticks_ = bit_of(clock_, bus_baud);
        bus_char_ticks_ = at_least_one(clock_.ticks_from_seconds(10 / bus_baud));
    }
    break_ticks_ = at_least_one(clock_.ticks_from_seconds(tables_.break_bits / bus_baud));
    delimiter_ticks_ = clock_.ticks_from_seconds(tables_.delimiter_bits / bus_baud);
    bus_free_ = clock_.now();
    slot_deadline_ = bus_free_;
}

bool VirtualBus::slaves_asleep() const {
    std::lock_guard lock(mutex_);
    return asleep_;
}

void VirtualBus::receive(std::int64_t time, std::uint8_t byte, std::uint8_t error) {
    if (rx_.size() >= input_capacity) {
        rx_.pop_front();
        overrun_ = true;
    }
    if (overrun_) {
        error |= line_error::overrun;
        overrun_ = false;
    }
    rx_.push_back({time, {byte, error}});
}

// The port's reading of the foreign-rate line comes after the host's own echo may already
// be queued: it goes in at its time.
void VirtualBus::receive_in_order(std::int64_t time, std::uint8_t byte, std::uint8_t error) {
    receive(time, byte, error);
    for (std::size_t i = rx_.size() - 1; i > 0 && rx_[i - 1].time > rx_[i].time; --i)
        std::swap(rx_[i - 1], rx_[i]);
}

// A character ends at `end` on the bus. The port reads its own and those of a bus at its rate
// as they are; a bus at another rate goes through the port's UART as levels.
void VirtualBus::put_char(std::int64_t end, std::uint8_t byte, std::uint8_t error, From from) {
    if (from == From::host || !foreign_)
        receive(end, byte, error);
    else if (error != line_error::none)
        foreign_line_.put_break(end - bus_char_ticks_, end); // low through its stop bit
    else
        foreign_line_.put_char(end - bus_char_ticks_, byte);
}

bool VirtualBus::inject_fault(const SimFault& fault, std::uint32_t count) {
    std::lock_guard lock(mutex_);
    const bool answered = slave_for(fault.id) || (fault.id == 0x3D && !diag_.empty());
    if (fault.kind != SimFaultKind::wrong_parity && !answered) return false;
    std::erase_if(injected_, [&](const Injected& i) { return i.fault.id == fault.id; });
    if (count > 0) injected_.push_back({fault, count});
    return true;
}

bool VirtualBus::set_answer_bits(std::uint8_t id, std::span<const std::uint8_t> data,
                                 std::span<const std::uint8_t> mask) {
    std::lock_guard lock(mutex_);
    SimSlave* slave = slave_for(id);
    if (!slave) return false;
    for (std::size_t i = 0; i < slave->data.size() && i < data.size() && i < mask.size(); ++i)
        slave->data[i] =
            static_cast<std::uint8_t>((slave->data[i] & ~mask[i]) | (data[i] & mask[i]));
    return true;
}

// Counts one use of an injected fault of `kind` on `id`; true when it applies.
bool VirtualBus::take_injected(std::uint8_t id, SimFaultKind kind) {
    for (auto it = injected_.begin(); it != injected_.end(); ++it) {
        if (it->fault.id != id || it->fault.kind != kind) continue;
        if (--it->left == 0) injected_.erase(it);
        return true;
    }
    return false;
}

const SimFault* VirtualBus::answer_fault(std::uint8_t id) {
    // An injected fault is used up here, once per answer.
    for (auto it = injected_.begin(); it != injected_.end(); ++it) {
        if (it->fault.id != id || it->fault.kind == SimFaultKind::wrong_parity) continue;
        answer_fault_ = it->fault;
        if (--it->left == 0) injected_.erase(it);
        return &answer_fault_;
    }
    return fault_for(id);
}

const SimFault* VirtualBus::fault_for(std::uint8_t id) const {
    const SimFault* found = nullptr;
    for (const SimFault& f : tables_.faults)
        if (f.id == id) found = &f;
    return found;
}

SimSlave* VirtualBus::slave_for(std::uint8_t id) {
    for (SimSlave& s : tables_.slaves)
        if (s.id == id) return &s;
    return nullptr;
}

// The break byte is reported once the line has been dominant for the whole break.
std::int64_t VirtualBus::put_break(std::int64_t start, std::int64_t length, std::int64_t busy_until,
                                   From from) {
    if (from == From::host || !foreign_)
        receive(start + length, 0x00, line_error::brk);
    else
        foreign_line_.put_break(start, start + length);
    // A break is a break at any rate, but only a header at the bus's rate follows it.
    watch_ = slaves_hear(from) ? Watch::after_break : Watch::idle;
    in_request_ = false;
    header_start_ = start;
    bus_free_ = std::max(start + length, busy_until);
    return bus_free_;
}

// Bytes sent by the host or the simulated master. A header (break, sync, identifier) that
// ends the span is answered by the slave of that identifier; when more bytes follow, the
// sender gives the response itself and the slave keeps quiet.
std::int64_t VirtualBus::put_bytes(std::int64_t start, std::span<const std::uint8_t> bytes,
                                   From from) {
    const bool heard = slaves_hear(from);
    const std::int64_t char_ticks = from == From::host ? char_ticks_ : bus_char_ticks_;
    std::int64_t t = start;
    bool in_frame = false; // the bytes after a header are its response
    bool bad_parity = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t byte = bytes[i];
        bool header_done = false;
        // A wake-up is a long dominant pulse outside a frame, which a sleeping slave notices
        // at any rate.
        if (byte == wakeup_byte && watch_ == Watch::idle && !in_frame && asleep_) {
            asleep_ = false;
            // The master gives the woken nodes 100 ms before its first header.
            slot_deadline_ = t + char_ticks + clock_.ticks_from_seconds(0.1);
        }
        if (in_request_ && heard) take_request_byte(byte, t + char_ticks);
        if (!heard) {
            watch_ = Watch::idle;
        } else if (watch_ == Watch::after_request) {
            // Go-to-sleep: the request to NAD 0, when the host sends it as the bus's master.
            if (byte == 0x00 && from == From::host) asleep_ = true;
            watch_ = Watch::idle;
        } else if (watch_ == Watch::after_sync) {
            const SimFault* fault = fault_for(byte & 0x3F);
            // The identifier arrives with both parity bits wrong: a receiver sees a header
            // that names no frame while the slave, which heard its own, still answers.
            if (fault && fault->kind == SimFaultKind::wrong_identifier)
                byte = static_cast<std::uint8_t>(byte ^ 0xC0);
            // A header with wrong parity bits is no header to any slave.
            if (from == From::host && take_injected(byte & 0x3F, SimFaultKind::wrong_parity)) {
                byte ^= 0xC0;
                bad_parity = true;
            }
            header_done = true;
            in_frame = true;
        }
        if (watch_ != Watch::idle)
            watch_ =
                watch_ == Watch::after_break && byte == sync_byte ? Watch::after_sync : Watch::idle;
        if (header_done && (bytes[i] & 0x3F) == 0x3C) watch_ = Watch::after_request;
        t += char_ticks;
        put_char(t, byte, line_error::none, from);
        bus_free_ = t;
        const std::uint8_t id = bytes[i] & 0x3F;
        if (header_done && i + 1 < bytes.size() && id == 0x3C && !diag_.empty()) {
            in_request_ = true;
            request_.clear();
        }
        if (header_done && i + 1 == bytes.size() && !asleep_ && !bad_parity) {
            if (SimSlave* slave = slave_for(id)) {
                t = answer(*slave, t + bus_bit_ticks_);
            } else if (id == 0x3D) {
                if (const auto frame = diag_.response(header_start_)) {
                    SimSlave response;
                    response.id = id;
                    response.data.assign(frame->begin(), frame->end());
                    response.enhanced = false; // diagnostic frames: always classic
                    t = answer(response, t + bus_bit_ticks_);
                }
            }
        }
    }
    return t;
}

// The nodes take a master request once its checksum has arrived intact.
void VirtualBus::take_request_byte(std::uint8_t byte, std::int64_t end) {
    request_.push_back(byte);
    if (request_.size() < 9) return;
    in_request_ = false;
    SimDiagSlaves::Frame frame;
    std::copy_n(request_.begin(), 8, frame.begin());
    if (classic_checksum(frame) == request_[8]) diag_.request(frame, end);
}

void VirtualBus::toggle_bits(SimSlave& slave) {
    if (tables_.slaves.empty() || &slave < tables_.slaves.data() ||
        &slave >= tables_.slaves.data() + tables_.slaves.size())
        return; // a diagnostic answer, not a slave's frame
    const std::size_t index = static_cast<std::size_t>(&slave - tables_.slaves.data());
    if (toggle_answers_.size() < tables_.toggles.size())
        toggle_answers_.resize(tables_.toggles.size());
    for (std::size_t t = 0; t < tables_.toggles.size(); ++t) {
        const SimToggle& toggle = tables_.toggles[t];
        if (toggle.slave != index || toggle.byte >= slave.data.size() || toggle.every == 0)
            continue;
        if (++toggle_answers_[t] % toggle.every == 0) slave.data[toggle.byte] ^= toggle.mask;
    }
}

std::int64_t VirtualBus::answer(SimSlave& slave, std::int64_t start) {
    const SimFault* fault = answer_fault(slave.id);
    const auto has = [fault](SimFaultKind kind) { return fault && fault->kind == kind; };
    if (has(SimFaultKind::no_answer)) return bus_free_;
    if (has(SimFaultKind::late_answer)) start += clock_.ticks_from_seconds(fault->delay_us / 1e6);

    const std::uint8_t classic = classic_checksum(slave.data);
    const std::uint8_t enhanced = enhanced_checksum(protected_id(slave.id), slave.data);
    std::uint8_t checksum = slave.enhanced ? enhanced : classic;
    if (has(SimFaultKind::wrong_checksum))
        while (checksum == classic || checksum == enhanced)
            ++checksum;
    std::vector<std::uint8_t> bytes = slave.data;
    bytes.push_back(checksum);

    std::size_t hit = bytes.size(); // the byte a framing error hits: none
    if (has(SimFaultKind::short_answer)) {
        const std::size_t half = std::max<std::size_t>(1, slave.data.size() / 2);
        bytes.resize(std::min<std::size_t>(fault->argument.value_or(half), slave.data.size()));
    } else if (has(SimFaultKind::framing_error)) {
        hit = std::min<std::size_t>(fault->argument.value_or(1), bytes.size() - 1);
    }
    std::int64_t t = start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        t += bus_char_ticks_;
        if (i == hit)
            put_char(t, 0x00, line_error::framing, From::nodes);
        else
            put_char(t, bytes[i], line_error::none, From::nodes);
    }
    if (slave.counter) ++slave.data[*slave.counter];
    toggle_bits(slave);
    bus_free_ = std::max(bus_free_, t);
    watch_ = Watch::idle;
    return bus_free_;
}

void VirtualBus::advance(std::int64_t now) {
    // A master that sent the go-to-sleep command sleeps with its slaves.
    if (tables_.schedule.empty() || breaking_ || gone_ || asleep_) return;
    // After a long pause (nobody read) the master does not replay what it missed.
    const std::int64_t catch_up = clock_.frequency();
    if (now - slot_deadline_ > catch_up) slot_deadline_ = now;
    for (;;) {
        const std::int64_t start = std::max({slot_deadline_, bus_free_, master_hold_});
        if (start > now) return;
        const SimSlot& slot = tables_.schedule[slot_];
        const std::int64_t sync_start =
            put_break(start, break_ticks_, start + break_ticks_ + delimiter_ticks_, From::nodes);
        std::vector<std::uint8_t> frame = {sync_byte, protected_id(slot.id)};
        if (!slot.data.empty()) {
            frame.insert(frame.end(), slot.data.begin(), slot.data.end());
            frame.push_back(classic_checksum(slot.data));
        }
        put_bytes(sync_start, frame, From::nodes);
        slot_deadline_ += clock_.ticks_from_seconds(slot.delay_us / 1e6);
        slot_ = (slot_ + 1) % tables_.schedule.size();
    }
}

std::int64_t VirtualBus::next_event() const {
    std::int64_t next = foreign_line_.next_done();
    if (!rx_.empty()) next = std::min(next, rx_.front().time);
    if (!tables_.schedule.empty() && !breaking_ && !asleep_)
        next = std::min(next, std::max({slot_deadline_, bus_free_, master_hold_}));
    return next;
}

ReadStatus VirtualBus::read(std::vector<RxByte>& out, int timeout_ms) {
    using std::chrono::steady_clock;
    const auto give_up = steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock lock(mutex_);
    for (;;) {
        const std::int64_t now = clock_.now();
        advance(now);
        if (foreign_)
            foreign_line_.read_until(
                now, [this](std::int64_t time, std::uint8_t byte, std::uint8_t error) {
                    receive_in_order(time, byte, error);
                });
        bool got = false;
        while (!rx_.empty() && rx_.front().time <= now) {
            out.push_back(rx_.front().rx);
            rx_.pop_front();
            got = true;
        }
        if (got) return ReadStatus::ok;
        if (gone_) return ReadStatus::closed;
        const auto real_now = steady_clock::now();
        if (real_now >= give_up) return ReadStatus::timeout;
        auto wait = std::chrono::duration_cast<steady_clock::duration>(give_up - real_now);
        const std::int64_t next = next_event();
        if (next != std::numeric_limits<std::int64_t>::max()) {
            const auto until_next = std::chrono::duration_cast<steady_clock::duration>(
                std::chrono::duration<double>(clock_.seconds(next - now)));
            // Never a zero wait: that would spin while the clock catches up.
            wait =
                std::clamp(until_next, steady_clock::duration(std::chrono::microseconds(50)), wait);
        }
        wake_.wait_for(lock, wait);
    }
}

bool VirtualBus::write(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (gone_) return false;
    const std::int64_t now = clock_.now();
    advance(now);
    std::int64_t start = std::max(now, bus_free_);
    master_hold_ = 0;

    // Kinds 1 and 2 make the break themselves from the bytes in front of the sync byte:
    // 55 d5 on kind 1, the header bytes (starting with 00) on kind 2.
    std::size_t prefix = 0;
    if (tables_.interface_kind == 1 && bytes.size() >= 2 && bytes[0] == sync_byte &&
        bytes[1] == 0xD5) {
        prefix = 2;
    } else if (tables_.interface_kind == 2 && bytes.size() >= 2 && bytes[0] == 0x00) {
        const auto sync = std::find(bytes.begin() + 1, bytes.end(), sync_byte);
        if (sync != bytes.end()) prefix = static_cast<std::size_t>(sync - bytes.begin());
    }
    if (prefix > 0) {
        const std::int64_t span = static_cast<std::int64_t>(prefix) * char_ticks_;
        start = put_break(start, std::min(break_ticks_, span), start + span, From::host);
    }
    put_bytes(start, bytes.subspan(prefix), From::host);
    wake_.notify_all();
    return true;
}

void VirtualBus::set_break(bool on) {
    std::lock_guard lock(mutex_);
    if (gone_) return;
    const std::int64_t now = clock_.now();
    if (on) {
        advance(now);
        if (!breaking_) break_on_ = now;
        breaking_ = true;
        return;
    }
    if (!breaking_) return;
    breaking_ = false;
    // A break asked for while the bus is busy goes out, as long as it was held, after the
    // bytes already under way.
    const std::int64_t start = std::max(break_on_, bus_free_);
    const std::int64_t end = start + std::max(now - break_on_, bit_ticks_);
    put_break(start, end - start, end, From::host);
    // The host's sync and identifier follow after its delimiter: keep the master off.
    master_hold_ = end + 4 * char_ticks_;
    wake_.notify_all();
}

bool VirtualBus::cts() {
    std::lock_guard lock(mutex_);
    switch (tables_.interface_kind) {
    case 1:
        return dtr_;
    case 2:
        return true;
    default:
        return false;
    }
}

void VirtualBus::set_dtr(bool on) {
    std::lock_guard lock(mutex_);
    dtr_ = on;
}

// A single-wire bus has no RTS line to answer with; the transceiver sets it for the
// delimiter mode of real interfaces, and nothing on the virtual bus depends on it.
void VirtualBus::set_rts(bool) {}

void VirtualBus::purge() {
    std::lock_guard lock(mutex_);
    rx_.clear();
    foreign_line_.clear();
    overrun_ = false;
}

void VirtualBus::disconnect() {
    std::lock_guard lock(mutex_);
    gone_ = true;
    wake_.notify_all();
}

} // namespace tarvek
