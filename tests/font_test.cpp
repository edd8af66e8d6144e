// The shipped font beside the executable comes before the system's fonts; a folder or a missing
// file in its place is no font.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/font.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(ShippedFont, FoundOnlyAsAFileInTheFontsFolderBesideTheExecutable) {
    TempDir dir;
    const std::string base = dir.path() + "/";
    EXPECT_TRUE(shipped_font("").path.empty()) << "no executable folder";
    EXPECT_TRUE(shipped_font(base).path.empty()) << "no fonts folder";
    fs::create_directories(base + shipped_font_path);
    EXPECT_TRUE(shipped_font(base).path.empty()) << "a folder in the font's place";
    fs::remove(base + shipped_font_path);
    std::ofstream(base + shipped_font_path) << "font";
    const FontFile shipped = shipped_font(base);
    EXPECT_EQ(shipped.path, base + "fonts/LiberationSans-Regular.ttf");
    EXPECT_EQ(shipped.family, "Liberation Sans");
    EXPECT_EQ(shipped.index, 0);
}

#ifndef _WIN32  // the Windows tests have the shipped font beside them: there is no system lookup
TEST(ShippedFont, TheTestProgramsFolderHasNoneSoTheSystemLookupAnswers) {
    // The build tree ships no font: what the game finds there is the system's match.
    const FontFile found = find_font("Arial");
    const FontFile system = find_system_font("Arial");
    EXPECT_EQ(found.path, system.path);
    EXPECT_EQ(found.family, system.family);
}
#endif
