#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvek::test {

// The folder of real description files written by others, beside the checkout;
// TARVEK_LDF_CORPUS names another.
inline std::filesystem::path corpus_dir() {
    if (const char* env = std::getenv("TARVEK_LDF_CORPUS"); env != nullptr && *env != '\0')
        return env;
    return std::filesystem::path(TARVEK_SOURCE_DIR) / ".." / "shared" / "ldf-corpus";
}

// The description files of the corpus in name order; empty when there is no corpus.
inline std::vector<std::filesystem::path> corpus_files() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(corpus_dir(), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".ldf") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// Whether a missing corpus fails a test rather than skipping it: in CI the corpus must be
// there, and a run that skipped every test of it must not pass.
inline bool corpus_required() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

inline std::string no_corpus_text() {
    return "no LDF corpus at " + corpus_dir().string() + " (set TARVEK_LDF_CORPUS)";
}

} // namespace tarvek::test

// Skips the test when the corpus is missing, or fails it when CI is set.
#define TARVEK_REQUIRE_CORPUS()                                                                    \
    do {                                                                                           \
        if (!::tarvek::test::corpus_files().empty()) break;                                        \
        if (::tarvek::test::corpus_required()) FAIL() << ::tarvek::test::no_corpus_text();         \
        GTEST_SKIP() << ::tarvek::test::no_corpus_text();                                          \
    } while (false)
