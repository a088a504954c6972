#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "ldf/ldf.h"

namespace tarvek::ldf {
namespace {

std::filesystem::path corpus_dir() {
    if (const char* env = std::getenv("TARVEK_LDF_CORPUS"); env != nullptr && *env != '\0')
        return env;
    return std::filesystem::path(TARVEK_SOURCE_DIR) / ".." / "shared" / "ldf-corpus";
}

// Real files written by others, read where they lie beside the checkout.
TEST(Corpus, RealFilesReadAndLin20FilesGetNoUndeservedErrors) {
    const std::filesystem::path dir = corpus_dir();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        GTEST_SKIP() << "no LDF corpus at " << dir << " (set TARVEK_LDF_CORPUS)";
    std::size_t files = 0, lin20 = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".ldf") continue;
        ++files;
        const LDF file(entry.path().string(), false);
        EXPECT_TRUE(file.file_read) << entry.path();
        for (const auto& e : file.errors) {
            EXPECT_GE(e->line, 0);
            EXPECT_FALSE(e->message.empty());
        }
        // Read again from memory: the same records.
        const auto again = LDF::from_text(file.text, entry.path().string());
        EXPECT_EQ(again->errors.size(), file.errors.size()) << entry.path();
        // As written in the file: the checks put 2.0 in place of an unreadable version.
        static const std::regex lin20_version(R"(LIN_language_version\s*=\s*"2\.0")");
        if (std::regex_search(file.text, lin20_version)) {
            ++lin20;
            EXPECT_EQ(file.error_count(), 0u)
                << entry.path() << ": " << file.errors.front()->describe();
            EXPECT_FALSE(file.frames.empty()) << entry.path();
            EXPECT_FALSE(file.schedules.empty()) << entry.path();
        }
    }
    EXPECT_GT(files, 0u) << "the corpus folder holds no .ldf files";
    EXPECT_GT(lin20, 0u) << "the corpus holds no LIN 2.0 file";
}

} // namespace
} // namespace tarvek::ldf
