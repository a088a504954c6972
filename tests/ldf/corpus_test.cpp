/*
 * Reads real LIN description files from a directory outside the checkout and holds the results
 * against lists written here. The first test goes through the whole directory and compares
 * records, language text and counts of frames and schedules, then parses the same text again from
 * memory. The second opens single files and checks values in the model, such as frame lengths,
 * schedule commands and line numbers. A new file in the directory needs an entry in the list, or
 * the first test fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ldf_corpus.h"
#include "ldf_test_util.h"

namespace tarvek::ldf {
namespace {

using test::Record;
constexpr Severity hint = Severity::hint;

using tarvek::test::corpus_dir;

// What one file has to give, found by its file name without the directory. An empty list of
// records is a claim too: the file must be read without a single error or hint.
struct CorpusFile {
    std::string name;
    std::string language; // as written in the file
    std::size_t frames;
    std::size_t schedules;
    std::vector<Record> records;
};

// Every record each real file deserves, and no other: where a file is really wrong (an
// identifier beyond 59, a doubled signal, a name that was never declared) the record stands
// here with its line.
const std::vector<CorpusFile>& expected() {
    // Built at the first call and kept until the program ends, so pointers into it stay valid. The
    // test below relies on that for its map.
    static const std::vector<CorpusFile> files = {
        {"c4deszes__ldfparser__examples_lin22.ldf", "2.2", 5, 5, {}},
        {"c4deszes__ldfparser__iso17987.ldf", "ISO17987:2015", 8, 5, {}},
        {"c4deszes__ldfparser__j2602_1.ldf", "J2602_3_1.0", 2, 1, {}},
        {"c4deszes__ldfparser__j2602_1_no_values.ldf", "J2602_3_1.0", 2, 1, {}},
        {"c4deszes__ldfparser__ldf_with_sporadic_frames.ldf", "2.2", 1, 1, {}},
        {"c4deszes__ldfparser__lin13.ldf", "1.3", 7, 2, {}},
        {"c4deszes__ldfparser__lin20.ldf",
         "2.0",
         2,
         1,
         {
             {23, "Frame length not given; 2 bytes taken from the identifier: VL1_CEM_Frm1", hint},
             {26, "Frame length not given; 2 bytes taken from the identifier: VL1_LSM_Frm1", hint},
         }},
        {"c4deszes__ldfparser__lin21.ldf", "2.1", 5, 5, {}},
        {"c4deszes__ldfparser__lin22.ldf", "2.2", 5, 5, {}},
        {"c4deszes__ldfparser__lin_diagnostics.ldf", "2.2", 5, 5, {}},
        {"c4deszes__ldfparser__lin_encoders.ldf", "2.1", 1, 3, {}},
        {"c4deszes__ldfparser__lin_schedules.ldf",
         "2.1",
         6,
         6,
         {
             {43, "Frame id out of range (0-59): LeftLightStatus"},
             {46, "Frame id out of range (0-59): RightLightStatus"},
             {49, "Frame id out of range (0-59): LeftLightSet"},
             {52, "Frame id out of range (0-59): RightLightSet"},
             {55, "Frame id out of range (0-59): LeftLightError"},
             {58, "Frame id out of range (0-59): RightLightError"},
         }},
        {"c4deszes__ldfparser__no_signal_subscribers.ldf",
         "2.2",
         1,
         1,
         {
             {0, "Slaves missing; standard node Slave1 used", hint},
         }},
        {"ecubus__EcuBus-Pro__2.1.ldf", "2.1", 7, 2, {}},
        {"ecubus__EcuBus-Pro__2.2.ldf",
         "2.2",
         7,
         5,
         {
             {72, "byte array not byte aligned: Motor1Position in Motor1State_Cycl", hint},
             {205, "Logical values also in a physical range: encTemperature (0..7)", hint},
         }},
        {"ecubus__EcuBus-Pro__20250109.ldf", "2.1", 2, 1, {}},
        {"ecubus__EcuBus-Pro__BYD_HT_SZ.ldf",
         "2.1",
         5,
         3,
         {
             {274, "Logical values also in a physical range: RF_Learning_State (0..3)", hint},
             {357, "Logical values also in a physical range: ECU_Diagnostic_Issue (0..1)", hint},
         }},
        {"ecubus__EcuBus-Pro__CHANGAN_WLK151Z_LIN_1.1.ldf", "2.1", 2, 1, {}},
        {"ecubus__EcuBus-Pro__Door.ldf", "2.2", 9, 2, {}},
        {"ecubus__EcuBus-Pro__J2602_VectorExample.ldf", "J2602_3_1.0", 6, 2, {}},
        {"ecubus__EcuBus-Pro__LINdb.ldf", "2.2", 7, 5, {}},
        {"ecubus__EcuBus-Pro__OpenError.ldf", "2.1", 4, 1, {}},
        {"ecubus__EcuBus-Pro__Test.ldf",
         "J2602_3_1.0",
         2,
         1,
         {
             {143, "Logical values also in a physical range: BPS1_Pressure_Encoding (1..2)", hint},
             {148, "Logical values also in a physical range: BPS2_Pressure_Encoding (1..2)", hint},
         }},
        {"ecubus__EcuBus-Pro__file2.ldf", "2.1", 5, 3, {}},
        {"ecubus__EcuBus-Pro__t1.ldf", "2.1", 2, 1, {}},
        {"ecubus__EcuBus-Pro__test_2.ldf",
         "2.2",
         2,
         1,
         {
             {45, "Identical slaves found"},
             {46, "Identical slaves found"},
             {47, "Identical slaves found"},
             {106, "Signal already here"},
             {107, "Signal already here"},
             {108, "Signal already here"},
             {199, "Encoding already defined"},
             {230, "Encoding not declared: gMus_Encoding"},
             {232, "Signal not declared: g13Au"},
             {232, "Signal not declared: g07Fa"},
         }},
    };
    return files;
}

// Takes a bare file name from the corpus directory. The caller owns the model and has to keep it
// for as long as it uses anything inside it.
std::unique_ptr<LDF> read_corpus(const std::string& name) {
    return std::make_unique<LDF>((corpus_dir() / name).string(), false);
}

// Real files written by others, read where they lie beside the checkout.
TEST(Corpus, EachFileGivesExactlyItsExpectedRecords) {
    // Has to come before the directory is listed, since directory_iterator throws when the
    // directory does not exist.
    TARVEK_REQUIRE_CORPUS();
    // Holds pointers into the static list and no copies of it.
    std::map<std::string, const CorpusFile*> by_name;
    for (const CorpusFile& f : expected())
        by_name[f.name] = &f;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus_dir())) {
        // Other files may lie in the directory; they are neither read nor counted.
        if (entry.path().extension() != ".ldf") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        const auto wanted = by_name.find(name);
        // Stops the test for a file without an entry, because the lines below use what was found.
        ASSERT_NE(wanted, by_name.end()) << name << " has no expected list here";
        const LDF file(entry.path().string(), false);
        EXPECT_TRUE(file.file_read) << name;
        EXPECT_EQ(test::records(file), wanted->second->records) << name;
        EXPECT_EQ(file.language_text, wanted->second->language) << name;
        EXPECT_EQ(file.frames.size(), wanted->second->frames) << name;
        EXPECT_EQ(file.schedules.size(), wanted->second->schedules) << name;
        // Read again from memory: the same records.
        const auto again = LDF::from_text(file.text, entry.path().string());
        // The text kept by the first reading is parsed once more. Equal records show that they
        // depend on the text alone and not on whether it came from disk or memory.
        EXPECT_EQ(test::records(*again), test::records(file)) << name;
    }
    // The loop has already shown that each file found is listed. As the names in the list differ,
    // equal counts mean that no listed file is absent either.
    EXPECT_EQ(files, expected().size()) << "a listed corpus file is missing";
}

// What the model holds, checked against the text of the files.
TEST(Corpus, ModelsHoldWhatTheFilesSay) {
    TARVEK_REQUIRE_CORPUS();

    // LIN 1.3: lengths from the identifier bits where the header has none.
    const auto lin13 = read_corpus("c4deszes__ldfparser__lin13.ldf");
    EXPECT_EQ(lin13->grammar, Grammar::lin13);
    // Identifier bits can only give 2, 4 or 8 bytes in LIN 1.3. The lengths 3 and 6 therefore have
    // to come from the file itself, so both ways of getting a length are covered.
    const std::vector<std::pair<std::string, std::int32_t>> lengths = {{"VL1_CEM_Frm1", 3},
                                                                       {"VL1_CEM_Frm2", 8},
                                                                       {"VL1_LSM_Frm1", 4},
                                                                       {"VL1_LSM_Frm2", 6},
                                                                       {"VL1_CPM_Frm2", 4}};
    for (const auto& [name, length] : lengths) {
        // Checked first, because the next line uses the frame that was found.
        ASSERT_NE(lin13->find_frame(name), nullptr) << name;
        EXPECT_EQ(lin13->find_frame(name)->length, length) << name;
    }
    ASSERT_EQ(lin13->diag_addresses.size(), 2u);
    EXPECT_EQ(lin13->diag_addresses[1]->nad, 2u);
    EXPECT_EQ(lin13->find_encoding("Speed")->physical_ranges[0].text, "km/h");

    // LIN 2.1: the collision resolver and the configuration commands.
    const auto lin21 = read_corpus("c4deszes__ldfparser__lin21.ldf");
    EXPECT_EQ(lin21->channel_name, "DB");
    EXPECT_EQ(lin21->find_event_frame("Node_Status_Event")->collision_resolver,
              "Collision_resolver");
    EXPECT_EQ(lin21->find_event_frame("Node_Status_Event")->id, 6);
    const Schedule& config = *lin21->find_schedule("Configuration_Schedule");
    // The count is asserted before entries 2 and 3 are taken by index.
    ASSERT_EQ(config.entries.size(), 9u);
    // A cast to a reference throws if the command is of another type, so this line also checks
    // that the entry was read as the right kind of command.
    const auto& range = dynamic_cast<const AssignFrameIdRange&>(*config.entries[2]->command);
    EXPECT_EQ(range.node, "LSM");
    EXPECT_EQ(range.pids, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
    const auto& change = dynamic_cast<const ConditionalChangeNAD&>(*config.entries[3]->command);
    EXPECT_EQ(change.values, (std::array<std::int32_t, 6>{0x17, 0, 0x20, 0xFF, 0x00, 0x18}));
    EXPECT_EQ(lin21->find_node_attributes("LSM")->initial_nad, 1);

    // ISO 17987: the version text beside the nearest plain version.
    const auto iso = read_corpus("c4deszes__ldfparser__iso17987.ldf");
    EXPECT_EQ(iso->grammar, Grammar::iso17987);
    // Compared as floats, since 2.2 has no exact binary form. The model keeps the original version
    // text beside this number, and the first test compares it.
    EXPECT_FLOAT_EQ(iso->language_version, 2.2f);
    EXPECT_EQ(iso->file_revision, "14.23.01");
    EXPECT_EQ(iso->byte_order, "big_endian");
    EXPECT_EQ(iso->find_node_attributes("VectorSlave_ISO")->protocol, "ISO17987:2015");
    EXPECT_EQ(test::as_vector(iso->find_signal("sig_MotorQuery1")->init_values),
              (std::vector<std::uint16_t>{5, 4, 3, 2, 1}));

    // J2602: the master's header length and tolerance, the node's times.
    const auto j2602 = read_corpus("c4deszes__ldfparser__j2602_1.ldf");
    EXPECT_EQ(j2602->grammar, Grammar::j2602);
    EXPECT_EQ(j2602->bit_length, 24);
    EXPECT_FLOAT_EQ(j2602->tolerance, 30.0f);
    EXPECT_FLOAT_EQ(j2602->jitter, 0.1f);
    const NodeAtt& lsm = *j2602->find_node_attributes("LSM");
    EXPECT_FLOAT_EQ(lsm.response_tolerance, 38.0f);
    EXPECT_EQ(lsm.wakeup_time, 50);
    EXPECT_EQ(lsm.poweron_time, 60);

    // Comments inside statements, as generators write them.
    const auto file2 = read_corpus("ecubus__EcuBus-Pro__file2.ldf");
    // A comment in the middle of a statement must neither end it nor become part of a value, so
    // the name and the numbers around it are checked.
    EXPECT_EQ(file2->master_name, "Masterboard");
    EXPECT_EQ(file2->time_base, 1);
    EXPECT_FLOAT_EQ(file2->jitter, 0.1f);
    EXPECT_EQ(file2->find_node_attributes("NSUC1500_LIN_HV_LV_LED_DEMO_NODE")->supplier_id, 0x41);

    // Mixed CR LF, CR and LF line ends: the lines of the objects as an editor counts them.
    const auto door = read_corpus("ecubus__EcuBus-Pro__Door.ldf");
    // Without any frames the loop below would pass without checking a thing.
    ASSERT_FALSE(door->frames.empty());
    for (const auto& frame : door->frames) {
        // The colon makes the search find the place where the frame is declared and not a mere
        // mention of its name, as in a schedule.
        const std::string key = frame->name + ":";
        std::int32_t line = 1;
        const std::size_t at = door->text.find(frame->name + ":");
        ASSERT_NE(at, std::string::npos) << key;
        for (std::size_t i = 0; i < at; ++i)
            if (door->text[i] == '\n' || (door->text[i] == '\r' && door->text[i + 1] != '\n'))
                ++line;
        EXPECT_EQ(frame->line, line) << frame->name;
    }
}

} // namespace
} // namespace tarvek::ldf
