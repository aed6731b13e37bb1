// What the editor family lets a script hand to the component, and the keys it turns into
// the component's commands: tables, no display needed.
#include <gtest/gtest.h>

#include "editor/editor_keys.h"
#include "editor/sci_addresses.h"
#include "editor/sci_ranges.h"

namespace {

using vyr::gui::sci::Param;

// The flag in front marks a number, so the text part stays empty. A rule that needs a text refuses
// such a Param even for 0, as SetTextFromZero shows.
Param num(std::int64_t n) { return Param{false, {}, n}; }
// The rows pass string literals, which live for the whole run, so the view is still valid when a
// test runs long after the table was built. Its length is what a count is held against: 3 for
// "abc".
Param text(std::string_view t) { return Param{true, t, 0}; }

struct SendRow {
    const char* name;
    unsigned int message;
    Param w, l;
    bool sent;
};

class AddressRules : public ::testing::TestWithParam<SendRow> {};

// Only the decision is tested here; no editor exists and nothing is sent. The same refusals are
// driven through real editors in sci_test.
TEST_P(AddressRules, DecideWhatIsSent) {
    const SendRow& r = GetParam();
    EXPECT_EQ(vyr::gui::sci::may_send(r.message, r.w, r.l), r.sent);
}

// Rows come in near pairs around each limit. With "abc", message 2001 takes counts 0 and 3 but
// neither 4 nor -1. A count of -1 passes for 2194 and is refused for 2197, so the two need
// different rules. A zero address is accepted by 2182, where it asks for the length, and refused
// by 2181, which needs a text.
INSTANTIATE_TEST_SUITE_P(
    Sci, AddressRules,
    ::testing::Values(
        SendRow{"PlainNumbers", 2024, num(3), num(0), true},
        SendRow{"UnlistedMessageTakesTexts", 2024, text("3"), text("x"), true},
        SendRow{"SetTextFromText", 2181, num(0), text("abc"), true},
        SendRow{"SetTextFromNumber", 2181, num(0), num(4096), false},
        SendRow{"SetTextFromZero", 2181, num(0), num(0), false},
        SendRow{"AddTextCountEqualsText", 2001, num(3), text("abc"), true},
        SendRow{"AddTextCountZero", 2001, num(0), text("abc"), true},
        SendRow{"AddTextCountPastText", 2001, num(4), text("abc"), false},
        SendRow{"AddTextCountNegative", 2001, num(-1), text("abc"), false},
        SendRow{"AddTextCountAsText", 2001, text("3"), text("abc"), false},
        SendRow{"ReplaceTargetUpToZero", 2194, num(-1), text("abc"), true},
        SendRow{"ReplaceTargetCountPastText", 2194, num(9), text("abc"), false},
        SendRow{"SearchInTargetUpToZeroRefused", 2197, num(-1), text("abc"), false},
        SendRow{"GetTextAsksLength", 2182, num(100), num(0), true},
        SendRow{"GetTextIntoNumber", 2182, num(100), num(4096), false},
        SendRow{"GetTextIntoScriptText", 2182, num(100), text("xx"), false},
        SendRow{"GetLineIntoScriptText", 2153, num(0), text("a long enough text"), false},
        SendRow{"PropertyBothTexts", 4004, text("fold"), text("1"), true},
        SendRow{"PropertyKeyNumber", 4004, num(4096), text("1"), false},
        SendRow{"PropertyIntKeyText", 4010, text("fold"), num(7), true},
        SendRow{"PropertyIntKeyNumber", 4010, num(4096), num(7), false},
        SendRow{"FindTextStructure", 2150, num(0), text("hello"), false},
        SendRow{"FormatRangeStructure", 2151, num(1), num(4096), false},
        SendRow{"TextRangeStructure", 2162, num(0), num(0), false},
        SendRow{"PixmapFromText", 2049, num(1), text("/* XPM */"), false},
        SendRow{"DocumentPointer", 2358, num(0), num(4096), false},
        SendRow{"LexerCall", 4013, num(0), num(4096), false},
        SendRow{"MarginStylesFromText", 2534, num(0), text("\x01"), false},
        SendRow{"RepresentationTexts", 2665, text("a"), text("A"), true},
        SendRow{"RepresentationNumber", 2665, num(97), text("A"), false}),
    [](const auto& row) { return std::string(row.param.name); });

// Every listed message keeps its rule; one not listed has two numbers.
TEST(AddressRuleLookup, FindsListedAndUnlistedMessages) {
    using vyr::gui::sci::Use;
    EXPECT_EQ(vyr::gui::sci::address_rule(2001).l, Use::Counted);
    EXPECT_EQ(vyr::gui::sci::address_rule(4032).l, Use::Buffer);  // the last one
    EXPECT_EQ(vyr::gui::sci::address_rule(2001).w, Use::Number);
    // 2000 is one below the listed 2001, so a lookup that settled for the nearest entry instead of
    // an exact match would answer Counted and fail here.
    EXPECT_EQ(vyr::gui::sci::address_rule(2000).l, Use::Number);
    // Zero and, below, the largest 32-bit number lie outside the listed messages at both ends. The
    // lookup must fall back to numbers there and not read past its table.
    EXPECT_EQ(vyr::gui::sci::address_rule(0).w, Use::Number);
    EXPECT_EQ(vyr::gui::sci::address_rule(4294967295u).l, Use::Number);
}

// An editor of 10 lines, 100 bytes and 2 selections.
long ask(unsigned int query) {
    // The range check gets its limits by calling this function with a query message, so the tests
    // need no editor. For example, 2266 with position 101 is refused because query 2006 answers
    // 100.
    switch (query) {
    case 2154: return 10;
    case 2006: return 100;
    case 2570: return 2;
    // A rule that asks for some further limit gets 0 here; give its query a case of its own before
    // adding rows for it.
    default: return 0;
    }
}

struct RangeRow {
    const char* name;
    unsigned int message;
    std::int64_t w, l;
    bool sent;
};

class RangeRules : public ::testing::TestWithParam<RangeRow> {};

TEST_P(RangeRules, CheckNumbersAgainstTheEditor) {
    const RangeRow& r = GetParam();
    EXPECT_EQ(vyr::gui::sci::numbers_fit(r.message, r.w, r.l, ask), r.sent);
}

// The last accepted and the first refused value stand side by side. Lines run from 0 to 10 and
// positions from 0 to 100, both including the count itself, while selections stop at 1, one below
// their count of 2. Styles run from 0 to 255. For 2576 and 2532 the second number is checked too:
// 101 is past the end of the text and 256 is past the last style.
INSTANTIATE_TEST_SUITE_P(
    Sci, RangeRules,
    ::testing::Values(RangeRow{"StyleLowest", 2051, 0, 5, true},
                      RangeRow{"StyleHighest", 2051, 255, 5, true},
                      RangeRow{"StyleNegative", 2051, -1, 5, false},
                      RangeRow{"StylePastTheLast", 2485, 256, 0, false},
                      RangeRow{"LineLast", 2092, 10, 1, true},
                      RangeRow{"LinePastTheEnd", 2092, 11, 1, false},
                      RangeRow{"LineNegative", 2714, -1, 0, false},
                      RangeRow{"PositionAtTheEnd", 2266, 100, 0, true},
                      RangeRow{"PositionPastTheEnd", 2266, 101, 0, false},
                      RangeRow{"SelectionLast", 2577, 1, 0, true},
                      RangeRow{"SelectionPastTheLast", 2577, 2, 0, false},
                      RangeRow{"SelectionCaretPastTheEnd", 2576, 0, 101, false},
                      RangeRow{"ScrollWidthZero", 2274, 0, 0, false},
                      RangeRow{"ScrollWidthOne", 2274, 1, 0, true},
                      RangeRow{"IndentationHuge", 2126, 0, 2147483647, false},
                      RangeRow{"MarginStyleOfLine", 2532, 3, 255, true},
                      RangeRow{"MarginStyleTooHigh", 2532, 3, 256, false},
                      RangeRow{"UnlistedMessageAnyNumbers", 2024, -2147483648LL, 2147483647, true}),
    [](const auto& row) { return std::string(row.param.name); });

struct KeyRow {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    unsigned int message;
    // Signed, because scrolling up is -1 and scrolling down is 1.
    std::intptr_t l;
};

class KeyCommands : public ::testing::TestWithParam<KeyRow> {};

TEST_P(KeyCommands, BecomeTheEditorsCommand) {
    const KeyRow& r = GetParam();
    auto c = vyr::gui::sci::key_command(r.key, r.modifiers);
    // An assertion that ends the test, since the lines after it dereference the optional.
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->message, r.message);
    EXPECT_EQ(c->l, r.l);
    // The expected first number follows from the message and so has no column. Scrolling (2168)
    // carries its amount in l and leaves w at 0; the other commands in this table carry 1 in w.
    EXPECT_EQ(c->w, r.message == 2168 ? 0u : 1u);
}

// Qt reports Shift+Tab as Key_Backtab, hence the separate key in that row. Control alone turns
// Down into scrolling, but with Shift added it gives 2301, the same command as Shift alone, so
// Shift has to be looked at before the Control case is chosen.
INSTANTIATE_TEST_SUITE_P(
    Sci, KeyCommands,
    ::testing::Values(KeyRow{"Tab", Qt::Key_Tab, {}, 2327, 0},
                      KeyRow{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, 2328, 0},
                      KeyRow{"Left", Qt::Key_Left, {}, 2304, 0},
                      KeyRow{"ShiftLeft", Qt::Key_Left, Qt::ShiftModifier, 2305, 0},
                      KeyRow{"ControlLeft", Qt::Key_Left, Qt::ControlModifier, 2308, 0},
                      KeyRow{"ControlShiftLeft", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 2309, 0},
                      KeyRow{"Right", Qt::Key_Right, {}, 2306, 0},
                      KeyRow{"ShiftRight", Qt::Key_Right, Qt::ShiftModifier, 2307, 0},
                      KeyRow{"ControlRight", Qt::Key_Right, Qt::ControlModifier, 2310, 0},
                      KeyRow{"ControlShiftRight", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 2311, 0},
                      KeyRow{"Down", Qt::Key_Down, {}, 2300, 0},
                      KeyRow{"ShiftDown", Qt::Key_Down, Qt::ShiftModifier, 2301, 0},
                      KeyRow{"ControlDown", Qt::Key_Down, Qt::ControlModifier, 2168, 1},
                      KeyRow{"ShiftControlDown", Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, 2301, 0},
                      KeyRow{"Up", Qt::Key_Up, {}, 2302, 0},
                      KeyRow{"ShiftUp", Qt::Key_Up, Qt::ShiftModifier, 2303, 0},
                      KeyRow{"ControlUp", Qt::Key_Up, Qt::ControlModifier, 2168, -1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(KeyCommandsOther, KeysOutsideTheTableStayTheEditors) {
    // An empty result leaves the key to the editor's own handling. The key is printed on failure
    // because the loop goes on after a failed expectation.
    for (int key : {Qt::Key_A, Qt::Key_Home, Qt::Key_Return, Qt::Key_PageDown, Qt::Key_F5})
        EXPECT_FALSE(vyr::gui::sci::key_command(key, {}).has_value()) << key;
}

}  // namespace
