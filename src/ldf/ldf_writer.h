#pragma once

#include <string>

namespace tarvek::ldf {

class LDF;
class ScheduleEntry;

// The file in one canonical layout: the sections in the order of its language version, two
// spaces a level, one statement a line, written from the model so that reading the text
// gives the same model. The comments of the file's text stand in front of the statements
// they stood in front of; the opening comment stays on top.
std::string write_ldf(const LDF& file);

// One slot as a schedule table writes it, without its ';': "Frame1 delay 10 ms",
// "AssignNAD {0x01, 0x1E, 0x01, 0x02} delay 20 ms".
std::string entry_text(const ScheduleEntry& entry);

// "0x3C": identifiers, addresses and product ids as description files write them.
std::string hex_text(long long value, int digits = 2);
// The shortest text that reads back as the same float (or double): "19.2", "0.1", "20".
std::string float_text(float value);
std::string double_text(double value);

// Writes `text` to `path` whole: into a temporary file in the same folder, renamed over
// `path` once complete, so that a failure leaves any earlier file as it was. Empty on
// success, else why not.
std::string save_text_file(const std::string& path, const std::string& text);

// The file written to `path` in the layout of write_ldf, whole or not at all. A file with
// errors is not written: the reader left out what it could not take. Empty on success, else
// why not.
std::string save_ldf(const LDF& file, const std::string& path);

} // namespace tarvek::ldf
