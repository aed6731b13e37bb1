/*
 * Assembles a text sent one byte per message between a start and an end value, and splits number
 * messages into 16-bit halves.
 */
#include "system/message_receiver.h"

namespace vyr::system {

bool ReceiveState::take_text(std::uint32_t word, std::uint32_t value) {
    if (current_sender == 0) {
        if (value == kTextStart) {
            current_sender = word;
            text.clear();
        }
        return false;
    }
    if (word != current_sender) return false;
    // The end is tested before the limit, so a text of exactly kTextLimit bytes can still finish
    // with true.
    if (value == kTextEnd) {
        remote_handle = word;
        current_sender = 0;
        return true;
    }
    if (text.size() < kTextLimit) {
        if (const auto byte = static_cast<char>(value & 0xFF); byte != 0) text.push_back(byte);
        return false;
    }
    remote_handle = word;
    current_sender = 0;
    return false;
}

void ReceiveState::take_numbers(std::uint32_t word, std::uint32_t value) {
    numbers = {static_cast<std::uint16_t>(word & 0xFFFF), static_cast<std::uint16_t>(word >> 16),
               static_cast<std::uint16_t>(value & 0xFFFF), static_cast<std::uint16_t>(value >> 16)};
}

}  // namespace vyr::system
