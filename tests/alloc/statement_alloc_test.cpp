// Statements of the shapes users loop over in timer events must run without touching the
// heap once their variables exist: each allocation in the hot path costs more than the
// whole statement. The counter sees every operator new in this process, so a row fails as
// soon as any step of expanding, splitting, dispatching or storing starts to allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "script/compiler.h"
#include "script/engine.h"

namespace {
std::atomic<long> g_allocations{0};
}

// GCC flags free() on memory from operator new once it inlines the pair below; here they
// are the one allocator of the process, so the pairing is right.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Shape {
    const char* name;
    std::vector<const char*> body;  // runs 1,000 times in a for loop
};

std::string compiled_code(const std::vector<const char*>& lines) {
    std::string source, code;
    for (const char* line : lines) source.append(line).append("\n");
    EXPECT_TRUE(vyr::compile_source_text(source, code).empty()) << source;
    return code;
}

TEST(StatementAllocations, CommonShapesRunWithoutTheHeap) {
    const Shape shapes[] = {
        {"arithmetic assignment", {"&x = &x + 1"}},
        {"mixed operators", {"&y = &a * 3 - &b / 2"}},
        {"text built from a variable", {"&s = item&i"}},
        {"var increment", {"var.inc(x)"}},
        {"if comparing two variables", {"if(&a < &b)", "&x = &x + 1", "if.end"}},
        {"while with a false condition", {"while(&a > &b)", "&x = &x + 1", "while.end"}},
        {"while holding an if.else on two variables",
         {"&w = 0", "while(&w < &b)", "if(&w > &a)", "&x = &x + 1", "if.else", "&y = &y + 1",
          "if.end", "&w = &w + 1", "while.end"}},
        {"array element written", {"&arr[5] = &i"}},
        {"array element read", {"&y = &arr[5]"}},
        {"user function call", {"f(&i)"}},
        {"built-in text function", {"&n = str.len(hello world)"}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<const char*> lines = {"function.f(&p)", "&q = &p", "function.end",
                                          "event.go", "for(&i, 0, 1000)"};
        lines.insert(lines.end(), shape.body.begin(), shape.body.end());
        lines.insert(lines.end(), {"for.next", "event.end"});

        vyr::Engine engine;
        engine.load_code(compiled_code(lines));
        engine.set_variable("a", "5");
        engine.set_variable("b", "7");
        engine.set_variable("x", "0");
        // The first run creates the variables and sizes the buffers.
        engine.fire_event("go", true, 0, false);
        ASSERT_EQ(engine.last_error, "");

        const long before = g_allocations.load();
        engine.fire_event("go", true, 0, false);
        const long allocations = g_allocations.load() - before;

        EXPECT_EQ(engine.last_error, "");
        EXPECT_EQ(allocations, 0);
    }
}

// The counter itself must see the engine's allocations, or every row above passes vacuously.
TEST(StatementAllocations, CounterSeesTheEngineAllocate) {
    vyr::Engine engine;
    engine.load_code(compiled_code({"event.go", "for(&i, 0, 100)", "var.inc(v&i)", "for.next",
                                    "event.end"}));
    const long before = g_allocations.load();
    engine.fire_event("go", true, 0, false);
    EXPECT_GT(g_allocations.load() - before, 100);  // 100 new variables
    EXPECT_EQ(engine.get_variable("v99"), "1");
}

}  // namespace
