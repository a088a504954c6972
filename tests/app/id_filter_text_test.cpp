#include <gtest/gtest.h>

#include "app/id_filter_text.h"

namespace tarvek {
namespace {

TEST(IdFilterText, ItemsRangesAndWhatIsLeftOut) {
    const struct {
        const char* text;
        std::vector<unsigned> ids;
        std::vector<std::string> rejected;
    } cases[] = {
        {"", {}, {}},
        {"   ", {}, {}},
        {"3c", {0x3C}, {}},
        {"0x3C,10; 1", {0x01, 0x10, 0x3C}, {}},
        {"10-12 3f", {0x10, 0x11, 0x12, 0x3F}, {}},
        {"40 zz 3d 12-10 - 0x", {0x3D}, {"40", "zz", "12-10", "-", "0x"}},
        {"123", {}, {"123"}},
    };
    for (const auto& c : cases) {
        const ParsedIdFilter parsed = parse_id_filter(c.text);
        std::vector<unsigned> ids;
        for (unsigned id = 0; id < 64; ++id)
            if (parsed.filter.ids.test(id)) ids.push_back(id);
        EXPECT_EQ(ids, c.ids) << c.text;
        EXPECT_EQ(parsed.rejected, c.rejected) << c.text;
        EXPECT_EQ(parsed.filter.active(), !c.ids.empty()) << c.text;
    }
}

TEST(IdFilterText, DisplayAndNotice) {
    const ParsedIdFilter parsed = parse_id_filter("3c 1 zz");
    EXPECT_EQ(id_filter_display(parsed.filter, 5), "ID-Filter: 01 3c, 5 frames hidden");
    EXPECT_EQ(id_filter_display(parsed.filter, 1), "ID-Filter: 01 3c, 1 frame hidden");
    EXPECT_EQ(id_filter_display(IdFilter{}, 7), "");
    EXPECT_NE(id_filter_notice(parsed).find("'zz'"), std::string::npos);
    EXPECT_EQ(id_filter_notice(parse_id_filter("3c")), "");
}

} // namespace
} // namespace tarvek
