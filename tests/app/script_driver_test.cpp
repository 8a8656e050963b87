// Reading a script for --drive: what it keeps, and every refusal naming the file, the line and
// its text.
#include <gtest/gtest.h>

#include "app/script_driver.h"

namespace {

// Eleven lines go in and nine come out. The comment and the blank line are dropped but still
// counted, so the first tap carries number 2 and tap-tile number 4.
TEST(ScriptTest, KeepsEveryLineItKnowsWithItsNumber) {
    std::string error;
    auto script = App::Script::Parse("s.txt",
                                     "# a comment\n"
                                     "tap MainBoard/BtnPlay\n"
                                     "\n"
                                     "  tap-tile  \n"
                                     "solve\r\n"
                                     "key back\n"
                                     "wait 1.5\n"
                                     "expect  GameWinDialog/goWin\n"
                                     "shot menu.png\n"
                                     "clock +1d\n"
                                     "quit\n",
                                     error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->lines.size(), 9u);
    EXPECT_EQ(script->lines[0].number, 2);
    EXPECT_EQ(script->lines[0].verb, "tap");
    EXPECT_EQ(script->lines[0].arg, "MainBoard/BtnPlay");
    EXPECT_EQ(script->lines[1].number, 4);
    EXPECT_EQ(script->lines[1].text, "tap-tile");
    // The "\r" of a Windows line ending is cut off too, or the verb would not match.
    EXPECT_EQ(script->lines[2].text, "solve");
    // Index 5 is the expect line; the two spaces before its argument are not part of the argument.
    EXPECT_EQ(script->lines[5].arg, "GameWinDialog/goWin");
}

TEST(ScriptTest, RefusesWhatItDoesNotKnowNamingTheLine) {
    struct Case {
        const char* line;
        const char* why;
    };
    // Some lines have the right shape and fail on range alone: "wait 99999" is a number and "clock
    // +36501d" is a signed count of days.
    const Case cases[] = {
        {"press MainBoard/BtnPlay", "unknown line"}, {"tap", "tap needs an argument"},
        {"expect", "expect needs an argument"},      {"solve now", "solve takes no argument"},
        {"quit 0", "quit takes no argument"},        {"wait soon", "wait takes seconds"},
        {"wait -1", "wait takes seconds"},           {"wait 99999", "wait takes seconds"},
        {"key home", "the one key is \"back\""},     {"clock tomorrow", "the clock moves by"},
        {"clock +1w", "the clock moves by"},         {"clock 1d", "the clock moves by"},
        {"clock +36501d", "the clock moves by"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A valid line and a comment go first, so the bad line is the third and the message must
        // say 3.
        const std::string text = std::string("expect MainBoard\n# note\n") + c.line + "\n";
        EXPECT_FALSE(App::Script::Parse("s.txt", text, error)) << c.line;
        // rfind from position 0 can only match at the start, so a result of 0 means the error
        // begins with this text.
        EXPECT_EQ(error.rfind(std::string("s.txt:3: `") + c.line + "`: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    std::string error;
    // No line has been read yet, so this message carries the path and the reason without a line
    // number.
    EXPECT_FALSE(App::Script::Load("/nonexistent/dir/s.txt", error));
    EXPECT_EQ(error, "/nonexistent/dir/s.txt: can't be read");
}

}  // namespace
