#pragma once
// A compiled line worked out once at load: its name words and, for each argument, the
// literal bytes, plain variables and conditions on them that expansion would splice in.
// Running a plan gives the statement the header and arguments that expanding and
// splitting the line would, without building the line's text. A value that expansion
// would treat as more than text (element marks, separators, comparison codes) sends the
// line down the general path instead, before anything has changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

class VariableStore;

// Literal bytes, or the value of a plain variable (no index, no dynamic name).
struct PlanText {
    std::string text;  // the bytes, or the variable's name
    bool variable = false;
    int pos = -1;  // where the variable was last found,
    std::uint64_t layout = 0;  // in this layout of the store
};

struct PlanClause {
    char op = 0;   // comparison code, 0 for a clause that is true only as "1"
    char sep = 0;  // the connective joining it to the clauses before (0 for the first)
    std::vector<PlanText> left, right;  // right is empty without a comparison
};

// One element or run of literal bytes of an argument.
struct PlanPiece {
    PlanText text;                    // when the piece is not a condition
    std::vector<PlanClause> clauses;  // a condition element, else empty
};

struct LinePlan {
    bool usable = false;
    std::vector<std::string> words;
    std::vector<std::vector<PlanPiece>> args;
    std::size_t line_size = 0;  // the compiled line's bytes
    int elements = 0;           // elements expansion would splice
    // A function definition's parameters, read at its first call; `variable` marks the
    // plain names bound straight into the store.
    bool params_read = false;
    std::vector<PlanText> params;
    // Every parameter is empty or plain: binding writes the store and nothing else, so it
    // can read the caller's arguments in place and runs no statement.
    bool params_plain = false;
    // The user function this line called last and its definition line: the functions
    // are fixed while the code is, and the plans are made again with it.
    std::string callee;
    int callee_line = -1;
    bool plain_target = false;  // the line's target is one plain variable
    int target_pos = -1;        // where it was last found,
    std::uint64_t target_layout = 0;  // in this layout of the store
};

// The plan of a compiled statement text; not usable when the line is outside the shapes
// a plan covers.
LinePlan make_line_plan(std::string_view text);

// Whether a reference names one plain variable, so that writing it needs no more than the
// store (no index, no dynamic name, nothing to report).
bool plain_reference(std::string_view ref);

// The value a plain variable reference reads, keeping the reference's position current.
std::string_view plan_value(const VariableStore& vars, PlanText& ref);

}  // namespace vyr
