// What an engine keeps of texts and numbers posted by other engines: transfers kept apart
// by sender, the start and end values, the length limit, zero bytes, 16-bit numbers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "system/message_receiver.h"

namespace {

using vyr::system::ReceiveState;

constexpr std::uint32_t kA = 0x0200000A, kB = 0x0400000B;  // two senders' main windows
// Both marks travel in the value, where the characters do, so what a value means depends on the
// state: a start that arrives inside a transfer is taken as a character, by its low eight bits.
constexpr std::uint32_t kStart = ReceiveState::kTextStart, kEnd = ReceiveState::kTextEnd;

// Messages fed in order to a new receiver, and the state they must leave.
struct TextRow {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> messages;  // (word, value)
    std::string text;
    // How many take_text calls answered true, which is the number of transfers finished by an end.
    int events;
    // Sender of the last transfer that ended; 0 while none has.
    std::uint32_t remote;
    std::uint32_t sender;  // current sender after the messages
};

class Transfers : public ::testing::TestWithParam<TextRow> {};

// Senders may be interleaved in a row. While one transfer is open, messages from the other sender
// change neither the text nor the current sender.
TEST_P(Transfers, KeepTheFirstSendersText) {
    const TextRow& row = GetParam();
    ReceiveState st;
    int events = 0;
    for (auto [word, value] : row.messages) events += st.take_text(word, value) ? 1 : 0;
    EXPECT_EQ(st.text, row.text);
    EXPECT_EQ(events, row.events);
    EXPECT_EQ(st.remote_handle, row.remote);
    EXPECT_EQ(st.current_sender, row.sender);
}

// Of a value the low eight bits count: 0x141 is kept as 0x41, "A", and 256 becomes 0, which
// appends nothing. In the row of the ignored second sender, the start from kB is dropped while kA
// is sending, so its later "d" has no transfer to join.
INSTANTIATE_TEST_SUITE_P(
    Receive, Transfers,
    ::testing::Values(
        TextRow{"whole_transfer", {{kA, kStart}, {kA, 'h'}, {kA, 'i'}, {kA, kEnd}}, "hi", 1, kA, 0},
        TextRow{"characters_before_a_start_are_ignored", {{kA, 'x'}, {kA, kEnd}, {kA, kStart}, {kA, 'y'}},
                "y", 0, 0, kA},
        TextRow{"low_eight_bits_are_kept", {{kA, kStart}, {kA, 0x141}, {kA, kEnd}}, "A", 1, kA, 0},
        TextRow{"a_start_inside_a_transfer_is_character_232", {{kA, kStart}, {kA, 'a'}, {kA, kStart}, {kA, kEnd}},
                "a\xE8", 1, kA, 0},
        TextRow{"zero_bytes_append_nothing", {{kA, kStart}, {kA, 'a'}, {kA, 0}, {kA, 256}, {kA, 'b'}, {kA, kEnd}},
                "ab", 1, kA, 0},
        TextRow{"second_sender_ignored_until_the_first_finishes",
                {{kA, kStart}, {kB, kStart}, {kA, 'a'}, {kB, 'b'}, {kB, kEnd}, {kA, 'c'}, {kA, kEnd}, {kB, 'd'}},
                "ac", 1, kA, 0},
        TextRow{"second_sender_after_the_first", {{kA, kStart}, {kA, 'a'}, {kA, kEnd}, {kB, kStart}, {kB, 'b'}, {kB, kEnd}},
                "b", 2, kB, 0},
        TextRow{"a_new_start_empties_the_last_text", {{kA, kStart}, {kA, 'a'}, {kA, kEnd}, {kA, kStart}}, "", 1, kA,
                kA},
        TextRow{"an_end_without_a_start_fires_nothing", {{kA, kEnd}}, "", 0, 0, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Going past the limit closes the transfer without an event. The text is kept at the limit, and
// the sender is still noted in remote_handle.
TEST(ReceiveLimit, TheCharacterAfterTheLimitEndsTheTransferSilently) {
    ReceiveState st;
    st.take_text(kA, kStart);
    for (std::size_t i = 0; i < ReceiveState::kTextLimit; ++i) EXPECT_FALSE(st.take_text(kA, 'x'));
    EXPECT_EQ(st.text.size(), ReceiveState::kTextLimit);
    EXPECT_EQ(st.current_sender, kA);  // still under way at exactly the limit
    EXPECT_FALSE(st.take_text(kA, 'y'));
    EXPECT_EQ(st.text.size(), ReceiveState::kTextLimit);
    EXPECT_EQ(st.current_sender, 0u);
    EXPECT_EQ(st.remote_handle, kA);
    // The finish that follows belongs to no transfer: no event.
    EXPECT_FALSE(st.take_text(kA, kEnd));
    // Another sender may start now.
    st.take_text(kB, kStart);
    // The new start has emptied the long text, so this is its first character.
    st.take_text(kB, 'z');
    EXPECT_TRUE(st.take_text(kB, kEnd));
    EXPECT_EQ(st.text, "z");
}

// Two 32-bit words in, four 16-bit numbers out: low then high half of word, followed by low then
// high half of value.
struct NumberRow {
    const char* name;
    std::uint32_t word, value;
    std::array<std::uint16_t, 4> numbers;
};

class Numbers : public ::testing::TestWithParam<NumberRow> {};

TEST_P(Numbers, AreFourUnsignedHalves) {
    ReceiveState st;
    st.take_numbers(GetParam().word, GetParam().value);
    EXPECT_EQ(st.numbers, GetParam().numbers);
}

// 70000 does not fit in 16 bits: 70000 - 65536 leaves 4464. A half with its top bit set stays
// positive, so 0x8000 is 32768.
INSTANTIATE_TEST_SUITE_P(
    Receive, Numbers,
    ::testing::Values(NumberRow{"low_and_high_halves", 0x00020001, 0x00040003, {1, 2, 3, 4}},
                      NumberRow{"seventy_thousand_wraps", (70000 & 0xFFFF) | (1u << 16), 2 | (3u << 16), {4464, 1, 2, 3}},
                      NumberRow{"all_bits_are_unsigned", 0xFFFFFFFF, 0x8000FFFF, {65535, 65535, 65535, 32768}},
                      NumberRow{"zero", 0, 0, {0, 0, 0, 0}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
