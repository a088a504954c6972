#include "run/slave_sim.h"

#include <algorithm>

#include "cluster/send_buffer.h"
#include "device/diag_sim_tables.h"
#include "device/sim_tables.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {
bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}
} // namespace

SlaveSimulation::SlaveSimulation(const RuntimeTables& tables, const ldf::LDF& file,
                                 const std::vector<std::string>& nodes, double ticks_per_us)
    : tables_(tables), values_(initial_values(tables)) {
    std::vector<std::string> slaves;
    for (const auto& s : file.slaves)
        slaves.push_back(s->name);
    if (nodes.empty()) {
        nodes_ = slaves;
    } else {
        for (const std::string& n : nodes) {
            if (contains(slaves, n)) {
                if (!contains(nodes_, n)) nodes_.push_back(n);
            } else {
                errors_.push_back("no slave node '" + n + "' in the file");
            }
        }
    }

    std::vector<std::string> event_names;
    for (const auto& e : file.event_frames)
        event_names.push_back(e->name);
    for (std::size_t i = 0; i < tables.frames.size(); ++i) {
        const RtFrame& f = tables.frames[i];
        // The diagnostic frames answer only on request; event-triggered ones only with news.
        if (f.id > 59 || !f.slave_published || contains(event_names, f.name)) continue;
        if (!contains(nodes_, f.publisher)) continue;
        frames_.push_back(static_cast<int>(i));
        ids_.push_back(f.id);
        publish(static_cast<int>(i));
    }
    for (const auto& e : file.event_frames) {
        const int index = tables.find_frame(e->name);
        if (index < 0) continue;
        EventFrame ev;
        ev.id = tables.frames[static_cast<std::size_t>(index)].id;
        ev.enhanced = tables.frames[static_cast<std::size_t>(index)].checksum_model ==
                      ChecksumModel::enhanced;
        for (const std::string& name : e->frames) {
            const int f = tables.find_frame(name);
            if (f >= 0 && answers(f)) ev.frames.push_back(f);
        }
        if (!ev.frames.empty()) events_.push_back(std::move(ev));
    }

    // The diagnostic side of the chosen nodes, from the same tables the virtual bus uses.
    diag_tables_ = bus_tables_from(tables, false, -1);
    add_diag_nodes(file, diag_tables_);
    std::erase_if(diag_tables_.diag_nodes,
                  [&](const SimDiagNode& n) { return !contains(nodes_, n.name); });
    for (int f : frames_) {
        int slave = -1;
        for (std::size_t k = 0; k < diag_tables_.slaves.size(); ++k)
            if (diag_tables_.slaves[k].id == tables.frames[static_cast<std::size_t>(f)].id)
                slave = static_cast<int>(k);
        slave_of_frame_.push_back(slave);
    }
    if (!diag_tables_.diag_nodes.empty())
        diag_ = std::make_unique<SimDiagSlaves>(diag_tables_.diag_nodes, diag_tables_.slaves,
                                                ticks_per_us);
    responder_.set_handler(this);
}

SlaveSimulation::~SlaveSimulation() {
    responder_.set_handler(nullptr);
}

int SlaveSimulation::current_id(int frame) const {
    const auto it = std::find(frames_.begin(), frames_.end(), frame);
    return it == frames_.end() ? -1 : ids_[static_cast<std::size_t>(it - frames_.begin())];
}

bool SlaveSimulation::inject_fault(int frame, AnswerFault fault, std::uint32_t count) {
    if (!answers(frame)) return false;
    int id = -1;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(faults_, [&](const Injected& i) { return i.frame == frame; });
        if (count > 0) faults_.push_back({frame, fault, count});
        id = current_id(frame);
    }
    // A silent frame leaves the table until its count of headers has passed.
    if (fault == AnswerFault::no_answer && count > 0 && id >= 0 && id <= 59)
        responder_.remove(static_cast<std::uint8_t>(id));
    else
        publish(frame);
    return true;
}

// Under mutex_: whether a no_answer fault holds the frame answered at `id`.
bool SlaveSimulation::silenced(int id) const {
    return std::any_of(faults_.begin(), faults_.end(), [&](const Injected& i) {
        return i.fault == AnswerFault::no_answer && current_id(i.frame) == id;
    });
}

// A damaged answer to `pid` while a fault asks for one; 0 otherwise.
std::size_t SlaveSimulation::faulty_answer(std::uint8_t pid, std::array<std::uint8_t, 9>& out) {
    int frame = -1;
    AnswerFault fault = AnswerFault::no_answer;
    {
        std::lock_guard lock(mutex_);
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if (it->fault == AnswerFault::no_answer || current_id(it->frame) != (pid & 0x3F))
                continue;
            frame = it->frame;
            fault = it->fault;
            if (--it->left == 0) faults_.erase(it);
            break;
        }
    }
    if (frame < 0) return 0;
    const Answer a = answer_of(frame);
    if (fault == AnswerFault::short_answer) {
        const std::size_t n = std::max<std::size_t>(1, a.length / 2);
        std::copy_n(a.data.begin(), n, out.begin());
        return n;
    }
    const auto data = std::span<const std::uint8_t>(a.data.data(), a.length);
    const std::uint8_t classic = classic_checksum(data);
    const std::uint8_t enhanced = enhanced_checksum(pid, data);
    std::uint8_t checksum = static_cast<std::uint8_t>(classic + 1);
    while (checksum == classic || checksum == enhanced)
        ++checksum;
    std::copy_n(a.data.begin(), a.length, out.begin());
    out[a.length] = checksum;
    return a.length + 1;
}

std::size_t SlaveSimulation::answer(std::uint8_t pid, std::int64_t time,
                                    std::array<std::uint8_t, 9>& out) {
    if (const std::size_t n = faulty_answer(pid, out); n > 0) return n;
    if ((pid & 0x3F) != 0x3D) return 0;
    std::lock_guard lock(mutex_);
    if (!diag_) return 0;
    const auto frame = diag_->response(time);
    if (!frame) return 0;
    std::copy(frame->begin(), frame->end(), out.begin());
    out[8] = classic_checksum(std::span<const std::uint8_t>(out.data(), 8));
    return 9;
}

void SlaveSimulation::frame_seen(const LinFrameRecord& record) {
    // Each header of a silenced frame counts; at the last one it answers again.
    int resumed = -1;
    {
        std::lock_guard lock(mutex_);
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if (it->fault != AnswerFault::no_answer ||
                current_id(it->frame) != (record.protected_id() & 0x3F))
                continue;
            if (--it->left == 0) {
                resumed = it->frame;
                faults_.erase(it);
            }
            break;
        }
    }
    if (resumed >= 0) publish(resumed);
    // A whole master request with its classic checksum, as a node on the bus takes one.
    if ((record.protected_id() & 0x3F) != 0x3C || record.data_length != 8 ||
        record.checksum_model != ChecksumModel::classic ||
        (record.state != FrameState::ok && record.state != FrameState::sw_break))
        return;
    {
        std::lock_guard lock(mutex_);
        if (!diag_) return;
        SimDiagSlaves::Frame frame;
        std::copy_n(record.data, 8, frame.begin());
        diag_->request(frame, record.time_stamp);
    }
    follow_moved_frames();
}

// AssignFrameId moved or unassigned a frame of a node: it answers at its new identifier.
void SlaveSimulation::follow_moved_frames() {
    std::vector<std::pair<int, int>> moved; // (frame, old identifier)
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const int k = slave_of_frame_[i];
            if (k < 0) continue;
            const int now = diag_tables_.slaves[static_cast<std::size_t>(k)].id;
            if (now == ids_[i]) continue;
            moved.emplace_back(frames_[i], ids_[i]);
            ids_[i] = now;
        }
    }
    for (const auto& [frame, old_id] : moved) {
        responder_.remove(static_cast<std::uint8_t>(old_id));
        publish(frame);
    }
}

bool SlaveSimulation::answers(int frame) const {
    return std::find(frames_.begin(), frames_.end(), frame) != frames_.end();
}

// A frame's data as its signals stand now, and the identifier it answers at (-1 or above 59
// when AssignFrameId unassigned it), read together under the lock.
SlaveSimulation::Answer SlaveSimulation::answer_of(int frame) const {
    const RtFrame& f = tables_.frames[static_cast<std::size_t>(frame)];
    Answer a;
    a.length = static_cast<std::size_t>(std::clamp(expected_response_length(f), 1, 8));
    std::lock_guard lock(mutex_);
    a.data = frame_data(tables_, f, values_);
    a.id = current_id(frame);
    return a;
}

void SlaveSimulation::publish(int frame) {
    const Answer a = answer_of(frame);
    if (a.id < 0 || a.id > 59) return;
    {
        std::lock_guard lock(mutex_);
        if (silenced(a.id)) return;
    }
    responder_.set(static_cast<std::uint8_t>(a.id), std::span(a.data.data(), a.length),
                   tables_.frames[static_cast<std::size_t>(frame)].checksum_model ==
                       ChecksumModel::enhanced);
}

// The event-triggered header carries the changed frame once; byte 0 names that frame.
void SlaveSimulation::announce_event(int frame) {
    for (const EventFrame& ev : events_) {
        if (std::find(ev.frames.begin(), ev.frames.end(), frame) == ev.frames.end()) continue;
        Answer a = answer_of(frame);
        if (a.id < 0 || a.id > 59) continue;
        a.data[0] = protected_id(static_cast<std::uint8_t>(a.id));
        responder_.set(static_cast<std::uint8_t>(ev.id), std::span(a.data.data(), a.length),
                       ev.enhanced, true);
    }
}

bool SlaveSimulation::set_value(const std::string& signal, const std::string& text,
                                std::string& error) {
    const int index = tables_.find_signal(signal);
    if (index < 0) {
        error = "no signal '" + signal + "' in the file";
        return false;
    }
    const RtSignal& s = tables_.signals[static_cast<std::size_t>(index)];
    const RtEncoding* encoding =
        s.encoding >= 0 ? &tables_.encodings[static_cast<std::size_t>(s.encoding)] : nullptr;
    SignalValue v;
    if (!sends(index)) {
        error = "signal '" + signal + "' is not sent by a simulated node";
        return false;
    }
    if (!parse_signal_value(s, encoding, text, v)) {
        error = "'" + text + "' is no value of signal '" + signal + "'";
        return false;
    }
    return set_signal(index, std::move(v), error);
}

std::vector<int> SlaveSimulation::carriers_of(int signal) const {
    std::vector<int> carriers;
    for (int f : frames_)
        for (const RtPlacement& p : tables_.frames[static_cast<std::size_t>(f)].signals)
            if (p.signal == signal) carriers.push_back(f);
    return carriers;
}

bool SlaveSimulation::sends(int signal) const {
    return !carriers_of(signal).empty();
}

bool SlaveSimulation::set_signal(int signal, SignalValue value, std::string& error) {
    const std::vector<int> carriers = carriers_of(signal);
    if (carriers.empty()) {
        error = "signal '" + tables_.signals[static_cast<std::size_t>(signal)].name +
                "' is not sent by a simulated node";
        return false;
    }
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = values_[static_cast<std::size_t>(signal)] != value;
        values_[static_cast<std::size_t>(signal)] = std::move(value);
    }
    for (int f : carriers) {
        publish(f);
        if (changed) announce_event(f);
    }
    return true;
}

} // namespace tarvek
