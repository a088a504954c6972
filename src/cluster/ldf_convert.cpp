#include "cluster/ldf_convert.h"

#include <algorithm>
#include <cmath>

#include "cluster/node_config.h"
#include "cluster/signal_codec.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {

constexpr int master_request_id = 0x3C;
constexpr int slave_response_id = 0x3D;

class Converter {
  public:
    explicit Converter(const ldf::LDF& file) : file_(file) {}

    RuntimeTables run() {
        t_.error_bits = 0;
        if (!file_.file_read) {
            fail(rt_error::no_file, "The file could not be read");
            return std::move(t_);
        }
        for (const auto& e : file_.errors)
            if (!e->is_hint()) t_.error_bits |= rt_error::reader_errors;
        speed();
        // LIN 1.x buses know only the classic checksum.
        lin1x_ = file_.protocol_version > 0.0f && file_.protocol_version < 2.0f;
        encodings();
        signals();
        frames();
        schedules();
        return std::move(t_);
    }

  private:
    void fail(std::uint32_t bit, std::string text) {
        t_.error_bits |= bit;
        t_.schedule_errors.push_back(std::move(text));
    }

    void speed() {
        const double kbps = file_.speed;
        if (!std::isfinite(kbps) || kbps <= 0.0 || kbps > 1000.0) {
            fail(rt_error::bad_speed, "No usable bus speed");
            return;
        }
        t_.speed_kbps = kbps;
    }

    // The number as the file wrote it, unless the model's float was changed since.
    static double exact(float kept, double written) {
        return static_cast<float>(written) == kept ? written : static_cast<double>(kept);
    }

    void encodings() {
        for (const auto& e : file_.encodings) {
            RtEncoding r;
            r.name = e->name;
            for (const auto& l : e->logical_values)
                r.logical.push_back({l.value, l.text});
            for (const auto& p : e->physical_ranges)
                r.physical.push_back({p.min, p.max, exact(p.scale, p.exact_scale),
                                      exact(p.offset, p.exact_offset), p.text});
            r.bcd = e->bcd_count > 0;
            r.ascii = e->ascii_count > 0;
            t_.encodings.push_back(std::move(r));
        }
    }

    int encoding_index(const std::string& name) const {
        for (std::size_t i = 0; i < t_.encodings.size(); ++i)
            if (t_.encodings[i].name == name) return static_cast<int>(i);
        return -1;
    }

    void signals() {
        for (const auto& s : file_.signals) {
            RtSignal r;
            r.name = s->name;
            r.size = s->size;
            // An array's declared size holds when it is a whole number of bytes; otherwise its
            // initial value says how many bytes it has.
            if (s->is_array && (s->size == 0 || s->size % 8 != 0 || s->size > 64))
                r.size = static_cast<unsigned>(s->init_values.size()) * 8;
            r.is_array = s->is_array;
            r.init_values.assign(s->init_values.begin(), s->init_values.end());
            r.publisher = s->publisher;
            t_.signals.push_back(std::move(r));
        }
        for (const auto& rep : file_.representations) {
            const int enc = encoding_index(rep->encoding);
            if (enc < 0) {
                fail(rt_error::unknown_encoding,
                     "Representation: encoding '" + rep->encoding + "' unknown");
                continue;
            }
            for (const std::string& name : rep->signals) {
                const int s = t_.find_signal(name);
                if (s >= 0 && t_.signals[static_cast<std::size_t>(s)].encoding < 0)
                    t_.signals[static_cast<std::size_t>(s)].encoding = enc;
            }
        }
    }

    ChecksumModel model_for(int id) const {
        if (lin1x_ || id == master_request_id || id == slave_response_id)
            return ChecksumModel::classic;
        return ChecksumModel::enhanced;
    }

    bool usable(const RtFrame& f) const {
        return f.id >= 0 && f.id <= 63 && f.length >= 0 && f.length <= 8;
    }

    void place_signals(RtFrame& frame, const ldf::SignalLayout& layout) {
        const int length = expected_response_length(frame);
        // In offset order, as the reader checks overlaps.
        std::vector<std::size_t> order(layout.signal_names.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return layout.signal_offsets[a] < layout.signal_offsets[b];
        });
        std::uint64_t reach = 0;
        std::string reached_by;
        for (const std::size_t i : order) {
            const std::string& name = layout.signal_names[i];
            const int s = t_.find_signal(name);
            if (s < 0) {
                fail(rt_error::unknown_signal,
                     "Frame '" + frame.name + "': signal '" + name + "' unknown");
                continue;
            }
            const RtSignal& signal = t_.signals[static_cast<std::size_t>(s)];
            const unsigned offset = layout.signal_offsets[i];
            if (signal.size > 64 || !signal_fits(signal, offset, length)) {
                fail(rt_error::signal_misplaced,
                     "Frame '" + frame.name + "': signal '" + name + "' does not fit the frame");
                continue;
            }
            RtPlacement placement{s, offset};
            if (!signal.is_array && signal.size > 16) {
                placement.rejected = true;
                fail(rt_error::signal_misplaced, "Frame '" + frame.name + "': signal '" + name +
                                                     "' is wider than 16 bits; it is not sent");
            } else if (offset < reach) {
                placement.rejected = true;
                fail(rt_error::signal_misplaced, "Frame '" + frame.name + "': signal '" + name +
                                                     "' overlaps '" + reached_by +
                                                     "'; it is not sent");
            }
            if (offset + signal.size > reach) {
                reach = offset + signal.size;
                reached_by = name;
            }
            frame.signals.push_back(placement);
        }
    }

    void frames() {
        for (const auto& f : file_.frames) {
            RtFrame r;
            r.name = f->name;
            r.id = f->id;
            r.length = f->length;
            r.publisher = f->publisher;
            r.slave_published = f->publisher != file_.master_name;
            r.checksum_model = model_for(f->id);
            if (!usable(r)) {
                bad_frames_.push_back(r.name);
                t_.schedule_errors.push_back("Frame '" + r.name +
                                             "': identifier or length not usable");
                continue;
            }
            place_signals(r, *f);
            t_.frames.push_back(std::move(r));
        }
        // The diagnostic frames always exist: eight bytes, the classic checksum.
        master_request_ = diagnostic_frame("MasterReq", master_request_id, false);
        slave_response_ = diagnostic_frame("SlaveResp", slave_response_id, true);
        // An event-triggered frame is a header the slaves with news answer.
        for (const auto& e : file_.event_frames) {
            RtFrame r;
            r.name = e->name;
            r.id = e->id;
            r.publisher = e->frames.empty() ? std::string() : e->frames.front();
            r.slave_published = true;
            r.checksum_model = model_for(e->id);
            const int first = e->frames.empty() ? -1 : t_.find_frame(e->frames.front());
            r.length = first >= 0 ? t_.frames[static_cast<std::size_t>(first)].length : 8;
            for (const std::string& name : e->frames)
                if (const int f = t_.find_frame(name); f >= 0) r.carried.push_back(f);
            if (!usable(r)) {
                bad_frames_.push_back(r.name);
                continue;
            }
            t_.frames.push_back(std::move(r));
        }
    }

    int diagnostic_frame(const std::string& name, int id, bool slave) {
        const int existing = t_.find_frame_by_id(id);
        if (existing >= 0) return existing;
        RtFrame r;
        r.name = name;
        r.id = id;
        r.length = 8;
        r.publisher = slave ? std::string() : file_.master_name;
        r.slave_published = slave;
        r.checksum_model = ChecksumModel::classic;
        // Their signals stand in Diagnostic_signals, which the reader skips: a plain master
        // request slot sends recessive bytes, the commands bring their own.
        t_.frames.push_back(std::move(r));
        return static_cast<int>(t_.frames.size()) - 1;
    }

    bool is_bad_frame(const std::string& name) const {
        for (const auto& b : bad_frames_)
            if (b == name) return true;
        return false;
    }

    // The frame a schedule slot names: an unconditional or event-triggered frame, or a
    // sporadic frame, which sends the first of its frames.
    int slot_frame(const std::string& table, const std::string& name) {
        int index = t_.find_frame(name);
        if (index < 0) {
            if (const ldf::SPFrame* sp = file_.find_sporadic_frame(name); sp && !sp->frames.empty())
                index = t_.find_frame(sp->frames.front());
        }
        if (index >= 0) return index;
        if (is_bad_frame(name))
            fail(rt_error::bad_frame, "Schedule '" + table + "': frame '" + name +
                                          "' has no usable identifier or length");
        else
            fail(rt_error::unknown_frame, "Schedule '" + table + "': frame '" + name + "' unknown");
        return -1;
    }

    const ldf::NodeAtt* node(const std::string& table, const std::string& name) {
        const ldf::NodeAtt* n = file_.find_node_attributes(name);
        if (!n)
            fail(rt_error::bad_command,
                 "Schedule '" + table + "': node '" + name + "' has no attributes");
        return n;
    }

    bool slot(const std::string& table, const ldf::NormalFrame& c, RtEntry& r) {
        r.frame = slot_frame(table, c.frame);
        r.text = c.frame;
        return r.frame >= 0;
    }

    bool slot(const std::string&, const ldf::MasterReq&, RtEntry& r) {
        r.kind = RtEntry::Kind::master_request;
        r.frame = master_request_;
        r.text = "MasterReq";
        return true;
    }

    bool slot(const std::string&, const ldf::SlaveResp&, RtEntry& r) {
        r.kind = RtEntry::Kind::slave_response;
        r.frame = slave_response_;
        r.text = "SlaveResp";
        return true;
    }

    // A command slot sends a master request with the bytes its command makes.
    template <typename C> bool slot(const std::string& table, const C& c, RtEntry& r) {
        r.kind = RtEntry::Kind::command;
        r.frame = master_request_;
        r.fixed_data = true;
        return command(table, c, r);
    }

    bool command(const std::string& table, const ldf::AssignNAD& c, RtEntry& r) {
        using namespace ldf;
        if (!c.node.empty()) {
            const NodeAtt* n = node(table, c.node);
            if (!n) return false;
            const int initial = n->initial_nad >= 0 ? n->initial_nad : n->configured_nad;
            r.data = node_config::assign_nad(static_cast<std::uint8_t>(initial),
                                             static_cast<unsigned>(n->supplier_id),
                                             static_cast<unsigned>(n->function_id),
                                             static_cast<std::uint8_t>(n->configured_nad));
            r.text = "AssignNAD { " + c.node + " }";
        } else {
            r.data = node_config::assign_nad(static_cast<std::uint8_t>(c.values[0]),
                                             static_cast<unsigned>(c.values[1]) & 0xFFFF,
                                             static_cast<unsigned>(c.values[2]) & 0xFFFF,
                                             static_cast<std::uint8_t>(c.values[3]));
            r.text = "AssignNAD";
        }
        return true;
    }

    bool command(const std::string& table, const ldf::AssignFID& c, RtEntry& r) {
        return frame_id(table, true, c.node, c.frame, r);
    }

    bool command(const std::string& table, const ldf::UnassignFID& c, RtEntry& r) {
        return frame_id(table, false, c.node, c.frame, r);
    }

    bool frame_id(const std::string& table, bool assign, const std::string& node_name,
                  const std::string& frame_name, RtEntry& r) {
        using namespace ldf;
        const NodeAtt* n = node(table, node_name);
        if (!n) return false;
        const ConfigFrame* cf = nullptr;
        for (const auto& f : n->configurable_frames)
            if (f.frame == frame_name) cf = &f;
        const int frame = t_.find_frame(frame_name);
        if (!cf || cf->message_id < 0 || frame < 0) {
            fail(rt_error::bad_command, "Schedule '" + table + "': frame '" + frame_name +
                                            "' is no configurable frame of '" + node_name + "'");
            return false;
        }
        const std::uint8_t pid = assign ? protected_id(static_cast<std::uint8_t>(
                                              t_.frames[static_cast<std::size_t>(frame)].id))
                                        : node_config::unassigned_pid;
        r.data = node_config::assign_frame_id(static_cast<std::uint8_t>(n->configured_nad),
                                              static_cast<unsigned>(n->supplier_id),
                                              static_cast<unsigned>(cf->message_id), pid);
        r.text = std::string(assign ? "AssignFrameId" : "UnassignFrameId") + " { " + node_name +
                 ", " + frame_name + " }";
        return true;
    }

    bool command(const std::string&, const ldf::ConditionalChangeNAD& c, RtEntry& r) {
        const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(c.values[i]); };
        r.data = node_config::conditional_change_nad(b(0), b(1), b(2), b(3), b(4), b(5));
        r.text = "ConditionalChangeNAD";
        return true;
    }

    bool command(const std::string& table, const ldf::DataDump& c, RtEntry& r) {
        const ldf::NodeAtt* n = node(table, c.node);
        if (!n) return false;
        std::array<std::uint8_t, 5> data{};
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(c.data[i]);
        r.data = node_config::data_dump(static_cast<std::uint8_t>(n->configured_nad), data);
        r.text = "DataDump { " + c.node + " }";
        return true;
    }

    bool command(const std::string& table, const ldf::SaveConfiguration& c, RtEntry& r) {
        const ldf::NodeAtt* n = node(table, c.node);
        if (!n) return false;
        r.data = node_config::save_configuration(static_cast<std::uint8_t>(n->configured_nad));
        r.text = "SaveConfiguration { " + c.node + " }";
        return true;
    }

    bool command(const std::string& table, const ldf::AssignFrameIdRange& c, RtEntry& r) {
        const ldf::NodeAtt* n = node(table, c.node);
        if (!n) return false;
        std::array<std::uint8_t, 4> pids{};
        for (std::size_t i = 0; i < pids.size(); ++i) {
            if (c.pids_given) {
                pids[i] = static_cast<std::uint8_t>(c.pids[i]);
                continue;
            }
            // The short form takes the identifiers of the node's configurable frames
            // from the start index on; beyond its list the slot is left alone.
            pids[i] = node_config::unused;
            const std::size_t at = static_cast<std::size_t>(c.start_index) + i;
            if (c.start_index < 0 || at >= n->configurable_frames.size()) continue;
            const int frame = t_.find_frame(n->configurable_frames[at].frame);
            if (frame < 0) {
                fail(rt_error::bad_command, "Schedule '" + table + "': frame '" +
                                                n->configurable_frames[at].frame + "' of '" +
                                                c.node + "' unknown");
                return false;
            }
            pids[i] = protected_id(
                static_cast<std::uint8_t>(t_.frames[static_cast<std::size_t>(frame)].id));
        }
        r.data = node_config::assign_frame_id_range(static_cast<std::uint8_t>(n->configured_nad),
                                                    static_cast<std::uint8_t>(c.start_index), pids);
        r.text = "AssignFrameIdRange { " + c.node + " }";
        return true;
    }

    bool command(const std::string&, const ldf::FreeFormat& c, RtEntry& r) {
        for (std::size_t i = 0; i < 8; ++i)
            r.data[i] = static_cast<std::uint8_t>(c.data[i]);
        r.text = "FreeFormat";
        return true;
    }

    void schedules() {
        using namespace ldf;
        if (file_.schedules.empty()) {
            fail(rt_error::no_schedule, "No schedule table");
            return;
        }
        for (const auto& s : file_.schedules) {
            RtSchedule table;
            table.name = s->name;
            for (const auto& e : s->entries) {
                RtEntry r;
                r.delay_ms = e->delay;
                if (r.delay_ms < 1) {
                    t_.schedule_errors.push_back("Schedule '" + s->name +
                                                 "': a delay below 1 ms runs as 1 ms");
                    r.delay_ms = 1;
                }
                const bool ok =
                    ldf::visit(*e->command, [&](const auto& c) { return slot(s->name, c, r); });
                if (ok) table.entries.push_back(std::move(r));
            }
            if (table.entries.empty()) {
                t_.error_bits |= rt_error::empty_schedule;
                t_.schedule_errors.push_back("Schedule '" + s->name + "' has no entries");
            }
            t_.schedules.push_back(std::move(table));
        }
    }

    const ldf::LDF& file_;
    RuntimeTables t_;
    bool lin1x_ = false;
    int master_request_ = -1;
    int slave_response_ = -1;
    std::vector<std::string> bad_frames_;
};

} // namespace

RuntimeTables convert_ldf(const ldf::LDF& file) {
    return Converter(file).run();
}

} // namespace tarvek
