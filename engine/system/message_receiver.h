#pragma once
// What an engine keeps of the texts and numbers other engines post to it.
#include <array>
#include <cstdint>
#include <string>

namespace vyr::system {

struct ReceiveState {
    static constexpr std::uint32_t kTextStart = 65000;
    static constexpr std::uint32_t kTextEnd = 66000;
    static constexpr std::size_t kTextLimit = 65000;

    std::uint32_t current_sender = 0;  // 0: no transfer under way
    std::string text;                  // the current or last transfer
    std::uint32_t remote_handle = 0;   // the sender of the last transfer that ended
    std::array<std::uint16_t, 4> numbers{};

    // One text-transfer message; true when a transfer just finished (the script hears of
    // it). A transfer belongs to one sender: others are ignored until it finishes or
    // reaches the limit, which ends it without a word. A sender that dies mid-transfer
    // leaves the receiver waiting for it: every other sender's start is ignored until a
    // finish with the dead sender's handle arrives, which nobody sends.
    bool take_text(std::uint32_t word, std::uint32_t value);
    // One numbers message: its four 16-bit halves, unsigned.
    void take_numbers(std::uint32_t word, std::uint32_t value);
};

}  // namespace vyr::system
