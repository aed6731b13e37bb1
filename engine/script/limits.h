#pragma once
// The engine's fixed limits. They are part of the language: scripts observe them.
#include <cstddef>

namespace vyr::limits {

inline constexpr int kNameWords = 6;             // name words of one statement
inline constexpr int kArgSlots = 13;             // arguments of one statement
inline constexpr int kEventHandlers = 5000;      // registered "event" lines
inline constexpr int kFunctions = 6000;          // registered "function" lines
inline constexpr int kPendingEvents = 200;       // queued events
inline constexpr int kPendingCopies = 2;         // queued copies of one event name
inline constexpr int kWhileLoops = 3000;         // open while loops
inline constexpr int kForLoops = 3000;           // open for loops
inline constexpr int kCallDepthRefused = 19000;  // depth at which a call is refused
inline constexpr int kCallDepthFatal = 19899;    // depth beyond which the engine ends
inline constexpr int kCallFrames = 20000;
inline constexpr std::size_t kNameText = 127;    // event and function names
inline constexpr std::size_t kUserCommandName = 127;
inline constexpr std::size_t kParamName = 60;    // a parameter name keeps this many bytes
inline constexpr std::size_t kLineWork = 2512000;  // an expanded line stays below this
inline constexpr std::size_t kCodeLine = 511999;   // a compiled or source line
inline constexpr std::size_t kVariableRef = 255;   // name, brackets and index together
inline constexpr std::size_t kIndexExpr = 48;      // text between the brackets
inline constexpr std::size_t kArrayString = 256999;  // var.array.getstring
inline constexpr int kExprOperands = 100;        // operands at one parenthesis level
inline constexpr std::size_t kExprInner = 199;   // bytes inside one pair of parentheses
inline constexpr int kConditionClauses = 24;
inline constexpr std::size_t kClauseBytes = 2500;
inline constexpr int kWindows = 255;
// Longest a serial read waits for a byte, or a write for the device to take more; a
// script's longer time-out is cut to it.
inline constexpr int kSerialTimeoutMs = 60'000;

}  // namespace vyr::limits
