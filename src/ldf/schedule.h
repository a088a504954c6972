#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvek::ldf {

// Kind codes of a schedule slot.
namespace entry_kind {
inline constexpr std::int32_t normal_frame = 0;
inline constexpr std::int32_t master_req = 1;
inline constexpr std::int32_t slave_resp = 2;
inline constexpr std::int32_t assign_fid = 3;
inline constexpr std::int32_t unassign_fid = 4;
inline constexpr std::int32_t assign_nad = 5;
inline constexpr std::int32_t free_format = 6;
} // namespace entry_kind

// The command a slot carries. `args` keeps the arguments as written, in order; the
// classes below hold them converted.
class Command {
  public:
    virtual ~Command() = default;
    virtual std::int32_t kind() const = 0;
    std::vector<std::string> args;
};

class NormalFrame : public Command {
  public:
    explicit NormalFrame(std::string frame) : frame(std::move(frame)) {}
    std::int32_t kind() const override { return entry_kind::normal_frame; }
    std::string frame;
};

class MasterReq : public Command {
  public:
    std::int32_t kind() const override { return entry_kind::master_req; }
};

class SlaveResp : public Command {
  public:
    std::int32_t kind() const override { return entry_kind::slave_resp; }
};

class AssignFID : public Command {
  public:
    std::int32_t kind() const override { return entry_kind::assign_fid; }
    std::string node;
    std::string frame;
};

class UnassignFID : public Command {
  public:
    std::int32_t kind() const override { return entry_kind::unassign_fid; }
    std::string node;
    std::string frame;
};

// Four numbers in the order written (initial NAD, supplier id, function id, new NAD), or
// the LIN 2.0 form with the node's name alone, whose values come from its attributes.
class AssignNAD : public Command {
  public:
    std::int32_t kind() const override { return entry_kind::assign_nad; }
    std::array<std::int32_t, 4> values{};
    std::string node;
};

class FreeFormat : public Command {
  public:
    std::int32_t kind() const override { return entry_kind::free_format; }
    std::array<std::int32_t, 8> data{};
};

class ScheduleEntry {
  public:
    ScheduleEntry(std::int32_t delay, std::unique_ptr<Command> command)
        : delay(delay), kind(command->kind()), command(std::move(command)) {}
    virtual ~ScheduleEntry() = default;
    std::int32_t delay = 0;
    std::int32_t kind = 0;
    std::unique_ptr<Command> command;
    std::int32_t line = 0;
};

class Schedule {
  public:
    explicit Schedule(std::string name) : name(std::move(name)) {}
    virtual ~Schedule() = default;
    std::int64_t total_delay() const;

    std::string name;
    std::vector<std::unique_ptr<ScheduleEntry>> entries;
    std::int32_t line = 0;
};

} // namespace tarvek::ldf
