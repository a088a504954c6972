#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "ldf/ldf.h"

namespace tarvek::cli {

// Opens a file the command reads; false with the system's reason ("No such file or
// directory", "Too many levels of symbolic links", "it is a folder") when it cannot.
bool open_input(const std::string& path, std::ifstream& file, std::string& reason);

// Why a file cannot be opened (the errno, 0 for a folder, and its text); an empty text when
// it can be. For readers of their own whose message cannot tell a loop of links from a
// missing file.
struct InputProblem {
    int error_number = 0;
    std::string text;
};
InputProblem input_problem(const std::string& path);

// What to say of a description file its reader could not read: the reader's text, unless the
// system knows better (a loop of links, no access) than the reader's "no such file".
std::string unread_file_message(const std::string& path, const ldf::LDF& file);

// Throws UsageError when an output is one of the command's inputs, or two outputs are one file,
// however the names reach it (./, hard links, symlinks): writing it would lose what it holds.
// One file by its inode when both exist (a hard link, a symlink), else by the path with every
// folder link resolved (two outputs not made yet).
bool same_file(const std::string& a, const std::string& b);

void refuse_outputs_over_inputs(const std::vector<std::string>& outputs,
                                const std::vector<std::string>& inputs);

// The file a DEVICE text reads (a tty, a bus file, a description file); empty for the others.
std::string device_file(const std::string& device);

} // namespace tarvek::cli
