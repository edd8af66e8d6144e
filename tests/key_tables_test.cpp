// The three places that list the keys of play (the help card, the README's table and the Windows
// zip's how-to-play.txt) name the same keys: a key added to one and forgotten in another fails.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "view/help_card.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The keys and buttons a description of a key names, in one spelling whatever the wording.
std::set<std::string> keys_named(const std::string& text) {
    static const std::vector<std::pair<std::string, std::regex>> words = {
        {"right click", std::regex(R"(\bright click)")},
        {"1-4", std::regex(R"(\b1, 2, 3, 4\b)")},
        {"arrows", std::regex(R"(\barrow)")},
        {"return", std::regex(R"(\breturn\b)")},
        {"keypad enter", std::regex(R"(\bkeypad enter\b)")},
        {"space", std::regex(R"(\bspace\b)")},
        {"delete", std::regex(R"(\bdelete\b)")},
        {"backspace", std::regex(R"(\bbackspace\b)")},
        {"tab", std::regex(R"(\btab\b)")},
        {"escape", std::regex(R"(\bescape\b)")},
        {"f11", std::regex(R"(\bf11\b)")},
        {"f", std::regex(R"(\bf\b)")},
        {"s", std::regex(R"(\bs\b)")},
        {"p", std::regex(R"(\bp\b)")},
        {"m", std::regex(R"(\bm\b)")},
        {"t", std::regex(R"(\bt\b)")},
        {"h", std::regex(R"(\bh\b)")},
    };
    const std::string l = lower(text);
    std::set<std::string> found;
    for (const auto& [name, pattern] : words) {
        if (std::regex_search(l, pattern)) found.insert(name);
    }
    // A click that is not a right click is the left button's.
    if (std::regex_search(std::regex_replace(l, std::regex(R"(\bright click)"), ""), std::regex(R"(\bclick)"))) {
        found.insert("left click");
    }
    return found;
}

// The card: each line "keys: what they do"; the title and the goal name no key.
std::set<std::string> card_keys() {
    std::set<std::string> keys;
    for (const std::string& line : help_card_lines()) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || line.rfind("Goal", 0) == 0) continue;
        for (const std::string& k : keys_named(line.substr(0, colon))) keys.insert(k);
    }
    return keys;
}

// The README: the left cells of the table under "## How to play".
std::set<std::string> readme_keys(const std::string& text) {
    std::set<std::string> keys;
    const size_t from = text.find("## How to play");
    if (from == std::string::npos) return keys;
    std::istringstream in(text.substr(from));
    bool in_table = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("|", 0) != 0) {
            if (in_table) break;
            continue;
        }
        in_table = true;
        if (line.rfind("| ", 0) != 0) continue;  // the rule under the header
        const size_t end = line.find(" |", 2);
        if (end == std::string::npos) continue;
        for (const std::string& k : keys_named(line.substr(2, end - 2))) keys.insert(k);
    }
    return keys;
}

// how-to-play.txt: the lines under "On the board:" start two spaces in, the key before a gap of
// two or more spaces (or the whole line), the description after it.
std::set<std::string> how_to_play_keys(const std::string& text) {
    std::set<std::string> keys;
    const size_t from = text.find("On the board:");
    if (from == std::string::npos) return keys;
    std::istringstream in(text.substr(from));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) {
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;  // a description's second line
        const size_t gap = line.find("  ", 2);
        for (const std::string& k : keys_named(line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2))) {
            keys.insert(k);
        }
    }
    return keys;
}

std::string listed(const std::set<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += "[" + k + "] ";
    return out;
}

TEST(KeyTablesTest, TheHelpCardTheReadmeAndHowToPlayNameTheSameKeys) {
    const std::set<std::string> card = card_keys();
    const std::set<std::string> readme = readme_keys(read_bytes(VORREL_SOURCE_DIR "/README.md"));
    const std::set<std::string> how = how_to_play_keys(read_bytes(VORREL_SOURCE_DIR "/packaging/windows/how-to-play.txt"));
    // Every key of play, so that a table that lost its rows cannot agree with the others by being empty.
    const std::set<std::string> all = {"right click", "left click", "1-4", "arrows", "return", "keypad enter",
                                       "space", "delete", "backspace", "tab", "escape", "f11", "f", "s", "p",
                                       "m", "t", "h"};
    EXPECT_EQ(card, all) << "help card: " << listed(card);
    EXPECT_EQ(readme, all) << "README: " << listed(readme);
    EXPECT_EQ(how, all) << "how-to-play.txt: " << listed(how);
}

// The reader itself: a description naming a key in other words still counts, a word that merely
// holds the letter does not.
TEST(KeyTablesTest, KeysAreFoundWhateverTheWording) {
    EXPECT_EQ(keys_named("Tab, held"), std::set<std::string>{"tab"});
    EXPECT_EQ(keys_named("T"), std::set<std::string>{"t"});
    EXPECT_EQ(keys_named("F11"), std::set<std::string>{"f11"});
    EXPECT_EQ(keys_named("Right click a tower, or Delete or Backspace on the cursor"),
              (std::set<std::string>{"right click", "delete", "backspace"}));
    EXPECT_EQ(keys_named("Click \"Start next wave!\" or Space"), (std::set<std::string>{"left click", "space"}));
    EXPECT_EQ(keys_named("Arrows"), std::set<std::string>{"arrows"});
    EXPECT_TRUE(keys_named("closing the window").empty());
}

}  // namespace
