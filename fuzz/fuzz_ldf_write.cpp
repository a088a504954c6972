// Writes every description file that reads without errors and reads the text again: the
// same model, no error, and the same bytes when written once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ldf/ldf.h"
#include "ldf/ldf_diff.h"
#include "ldf/ldf_writer.h"
#include "model_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvek::ldf;
    const auto file = LDF::from_text(std::string(reinterpret_cast<const char*>(data), size));
    if (file->error_count() > 0) return 0;
    const std::string once = write_ldf(*file);
    const auto again = LDF::from_text(once);
    if (again->error_count() > 0) std::abort();
    if (test::model_facts(*file) != test::model_facts(*again)) std::abort();
    if (test::more_facts(*file) != test::more_facts(*again)) std::abort();
    if (!diff_ldf(*file, *again).empty()) std::abort();
    if (write_ldf(*again) != once) std::abort();
    return 0;
}
