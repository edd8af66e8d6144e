// The records file beside the save: what it holds, when it rises, and that a damaged or
// unwritable one never stops the game and never loses what it held.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/credits.h"
#include "app/records.h"
#include "rules/config.h"
#include "screen_test.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class RecordsTest : public DataFolderTest {
protected:
    fs::path records_file() const { return data_folder() / "records.txt"; }
    void write_records(const std::string& text) {
        fs::create_directories(data_folder());
        std::ofstream(records_file(), std::ios::binary) << text;
    }
    std::vector<std::string> aside() const {
        std::vector<std::string> names;
        if (!fs::exists(data_folder())) return names;
        for (const auto& e : fs::directory_iterator(data_folder())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("records.txt.unreadable", 0) == 0) names.push_back(name);
        }
        return names;
    }
};

TEST_F(RecordsTest, TheFileReadsBackWhatWasWrittenAndRefusesAnythingElse) {
    const Records r{{7820, 4}, {123456789012, 31}};
    const auto back = decode_records(encode_records(r), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    for (const char* bad : {"", "campaign 1 2\n", "campaign 1 2\nendless 3\n", "endless 3 4\ncampaign 1 2\n",
                            "campaign -1 2\nendless 3 4\n", "campaign 1 2\nendless 3 4\nmore\n",
                            "campaign x 2\nendless 3 4\n"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(decode_records(bad, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Each mode's best rises only where a game went further, and each field on its own: a high score
// on an early level leaves the furthest level alone. A won campaign (level 11) counts as ten.
TEST_F(RecordsTest, AGameRaisesOnlyWhatItBeat) {
    EXPECT_EQ(read_records(), Records{}) << "no file: nothing kept yet";
    EXPECT_FALSE(fs::exists(records_file()));
    note_records(Mode::campaign, 500, 3);
    EXPECT_EQ(read_records(), (Records{{500, 3}, {}}));
    note_records(Mode::campaign, 9000, 2);
    EXPECT_EQ(read_records(), (Records{{9000, 3}, {}}));
    note_records(Mode::endless, 100, 12);
    EXPECT_EQ(read_records(), (Records{{9000, 3}, {100, 12}}));
    note_records(Mode::campaign, 100, 11);
    EXPECT_EQ(read_records().campaign, (BestGame{9000, 10}));
    note_records(Mode::endless, 0, 1);  // beats nothing
    EXPECT_EQ(read_records(), (Records{{9000, 10}, {100, 12}}));
    EXPECT_EQ(read_bytes(records_file()), "campaign 9000 10\nendless 100 12\n");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(data_folder())) files += e.path().filename() != "records.txt";
    EXPECT_EQ(files, 0u) << "a temporary file was left behind";
}

// A damaged file is kept under another name with one line on stderr; the game goes on with
// nothing kept, and the next record starts a good file.
TEST_F(RecordsTest, ADamagedFileIsPutAsideAndTheNextRecordStartsAfresh) {
    write_records("campaign 12 three\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_records(), Records{});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vorrel 28: records: ../data/records.txt: "), std::string::npos) << err;
    ASSERT_EQ(aside().size(), 1u);
    EXPECT_EQ(read_bytes(data_folder() / aside().front()), "campaign 12 three\n") << "kept as it was";
    EXPECT_FALSE(fs::exists(records_file()));
    note_records(Mode::endless, 40, 2);
    EXPECT_EQ(read_records(), (Records{{}, {40, 2}}));
    EXPECT_EQ(aside().size(), 1u);
}

// A file where the data folder belongs: nothing can be written, the game is told once and goes on.
TEST_F(RecordsTest, AnUnwritableFolderIsToldAndPlayGoesOn) {
    std::ofstream(data_folder(), std::ios::binary) << "a file where the data folder belongs\n";
    testing::internal::CaptureStderr();
    note_records(Mode::campaign, 10, 1);
    note_records(Mode::campaign, 20, 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vorrel 28: cannot save records: "), std::string::npos) << err;
    EXPECT_EQ(read_records(), Records{});
}

TEST_F(RecordsTest, TheCreditsLineNamesWhatIsKept) {
    EXPECT_EQ(records_line(Records{}), "");
    EXPECT_EQ(records_line(Records{{7820, 4}, {}}), "best campaign: 7820 points, level 4");
    EXPECT_EQ(records_line(Records{{7820, 4}, {90, 12}}),
              "best campaign: 7820 points, level 4; best endless: 90 points, level 12");
    EXPECT_EQ(records_line(Records{{}, {90, 12}}), "best endless: 90 points, level 12");
}

}  // namespace
