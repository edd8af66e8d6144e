// The card that H shows: it names the version the build was made as, and all of it lies on the
// board, whatever its lines are.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "test_support.h"
#include "units_fixture.h"
#include "view/help_card.h"
#include "view/layout.h"

namespace {

// The version of project() in the top CMakeLists.txt, as the downloads are named by it.
std::string project_version() {
    std::ifstream in(source_dir() + "/CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string s = text.str();
    if (!std::regex_search(s, m, std::regex(R"(project\(vorrel28 VERSION ([0-9.]+))"))) return "";
    return m[1];
}

TEST(HelpCard, NamesTheProjectsVersion) {
    const std::string version = project_version();
    ASSERT_FALSE(version.empty()) << "no project() version in CMakeLists.txt";
    EXPECT_EQ(version, VORREL_VERSION);
    const std::vector<std::string> lines = help_card_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vorrel 28, version " + version), lines.end())
        << "the card's last line is: " << lines.back();
}

// Drawn over a frame of one colour: every pixel off the board keeps it, and the card's white
// border is there on the board.
TEST(HelpCard, LiesOnTheBoard) {
    test_surface();
    SurfacePtr frame = units::offscreen();
    const Uint32 backdrop = SDL_MapRGB(frame->format, 200, 0, 100);
    SDL_FillRect(frame.get(), nullptr, backdrop);
    HelpCardImages images;
    blit_help_card(frame.get(), images);
    ASSERT_EQ(images.lines.size(), help_card_lines().size());
    for (const SurfacePtr& line : images.lines) ASSERT_TRUE(line) << "a line did not render";

    const SDL_Rect board = play_layout().board;
    int off_board = 0, card = 0;
    for (int y = 0; y < frame->h; ++y) {
        for (int x = 0; x < frame->w; ++x) {
            const SDL_Color c = read_pixel(frame.get(), x, y);
            const bool changed = !(c.r == 200 && c.g == 0 && c.b == 100);
            const SDL_Point p{x, y};
            if (!SDL_PointInRect(&p, &board)) off_board += changed;
            else card += changed;
        }
    }
    EXPECT_EQ(off_board, 0) << "the card spills off the board";
    EXPECT_GT(card, 0) << "nothing of the card was drawn";
}

}  // namespace
