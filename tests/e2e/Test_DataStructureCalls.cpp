// Data-structure built-ins called from script code on both engines (the VM,
// which takes a number form where every argument is a real, and the tree
// interpreter, "-oldexec"): results and reports must agree, line by line,
// for handles that name nothing, cells outside a grid and arguments of the
// wrong kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
// Each line is the script's "out: " line or a report the engine printed.
std::vector<std::string> OutputLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(output))
    {
        if (line.rfind("out: ", 0) == 0 || line.rfind("Grid ", 0) == 0 ||
            line.find("Data structure with index does not exist.") != std::string::npos)
        {
            // A report is printed twice: once to the output, once as the error.
            std::string shown = line.find("Data structure") != std::string::npos ? "no structure" : line;
            if (lines.empty() || shown != "no structure" || lines.back() != shown)
                lines.push_back(shown);
        }
    }
    return lines;
}

struct SErrorCase
{
    const char* code;                   // run in a Create event after the containers are made
    bool reported;                      // a report, which the game's end gives again
    std::vector<std::string> expected;  // its lines, in order
};

TEST(DataStructureCalls, ErrorsAndResultsAreTheSameOnBothEngines)
{
    const std::string made =
        "var l, g, s, q, m, r, t; l = ds_list_create(); ds_list_add(l, 4); ds_list_add(l, \"t\");"
        "g = ds_grid_create(3, 2); ds_grid_set(g, 1, 1, \"c\"); s = ds_stack_create(); ds_stack_push(s, \"p\");"
        "q = ds_queue_create(); m = ds_map_create(); ds_map_add(m, 1, 5); t = \"x\";\n";
    // The report goes out when it is made, the code runs on with real 0,
    // and the game ends reporting it again.
    const std::vector<std::string> none = {"no structure", "out: 0", "no structure"};
    const std::vector<std::string> done = {"no structure", "out: done", "no structure"};
    const SErrorCase cases[] = {
        // handles that name nothing
        {"r = ds_list_size(l + 9); show_debug_message(\"out: \" + string(r));", true, none},
        {"r = ds_list_find_value(7, 0); show_debug_message(\"out: \" + string(r));", true, none},
        {"ds_list_add(-1, 3); show_debug_message(\"out: done\");", true, done},
        {"r = ds_grid_get(g + 1, 0, 0); show_debug_message(\"out: \" + string(r));", true, none},
        {"ds_grid_set(5, 0, 0, 1); show_debug_message(\"out: done\");", true, done},
        {"ds_stack_destroy(s); show_debug_message(\"out: once\"); ds_stack_destroy(s);",
         true,
         {"out: once", "no structure"}},
        {"ds_list_destroy(l); ds_list_destroy(l); show_debug_message(\"out: twice\"); ds_list_destroy(40);",
         true,
         {"out: twice", "no structure"}},
        {"r = ds_map_find_value(m + 2, 1); show_debug_message(\"out: \" + string(r));", true, none},
        {"r = ds_queue_dequeue(q + 1); show_debug_message(\"out: \" + string(r));", true, none},
        // cells outside the grid: the grid's line, the result real 0
        {"r = ds_grid_get(g, 3, 0); show_debug_message(\"out: \" + string(r));",
         false,
         {"Grid 0, index out of bounds reading [3,0] - size is [3,2]", "out: 0"}},
        {"r = ds_grid_get(g, 0, -1); show_debug_message(\"out: \" + string(r));",
         false,
         {"Grid 0, index out of bounds reading [0,-1] - size is [3,2]", "out: 0"}},
        {"ds_grid_set(g, 1.5, 2, 7); show_debug_message(\"out: \" + string(ds_grid_get(g, 2, 1)));",
         false,
         {"Grid 0, index out of bounds writing [2,2] - size is [3,2]", "out: 0"}},
        {"ds_grid_add(g, -1, 0, 7); show_debug_message(\"out: done\");",
         false,
         {"Grid 0, index out of bounds writing [-1,0] - size is [3,2]", "out: done"}},
        // positions outside a list: nothing reported, real 0
        {"r = ds_list_find_value(l, 5); show_debug_message(\"out: \" + string(r));", false, {"out: 0"}},
        // arguments and stored values of another kind than a number
        {"r = ds_list_find_value(l, 1); show_debug_message(\"out: \" + r);", false, {"out: t"}},
        {"r = ds_grid_get(g, 1, 1); show_debug_message(\"out: \" + r);", false, {"out: c"}},
        {"r = ds_stack_pop(s); show_debug_message(\"out: \" + r + string(ds_stack_size(s)));", false, {"out: p0"}},
        {"r = ds_list_find_value(l, t); show_debug_message(\"out: \" + string(r));", false, {"out: 4"}},
        {"r = ds_list_size(t); show_debug_message(\"out: \" + string(r));", false, {"out: 2"}},
        {"ds_grid_set(g, t, 0, 9); show_debug_message(\"out: \" + string(ds_grid_get(g, 0, 0)));", false, {"out: 9"}},
        {"ds_grid_set(g, 0, 0, t); ds_grid_add(g, 0, 0, 2); show_debug_message(\"out: \" + string(ds_grid_get(g, 0, "
         "0)));",
         false,
         {"out: 2"}},
        {"ds_map_add(m, t, 6); show_debug_message(\"out: \" + string(ds_map_find_value(m, t)) + "
         "string(ds_map_find_value(m, 1)));",
         false,
         {"out: 65"}},
        // number results stored to locals over texts and arrays, and tested
        // where they are made
        {"var u, k; u = ds_stack_create(); for (k = 0; k < 4; k += 1) ds_stack_push(u, k * 2); t = ds_stack_pop(u); "
         "r[0] = 1; r = ds_stack_pop(u); k = 0; while (!ds_stack_empty(u)) k += ds_stack_pop(u) + 1; "
         "if (ds_stack_size(u) == 0 && !ds_stack_size(u)) k += 10; show_debug_message(\"out: \" + string(t) + \",\" + "
         "string(r) + \",\" + string(k));",
         false,
         {"out: 6,4,14"}},
        {"r = 5; r = ds_stack_pop(s + 3); if (!ds_stack_empty(s + 3)) r += 1; show_debug_message(\"out: \" + string(r));",
         true,
         {"no structure", "out: 1", "no structure"}},
        // a flood fill of a 2-D array with a stack of cells, each cell's
        // test an element read as a flag
        {"var u, w, cx, cy, e, n, seen, wall; w = 12; u = ds_stack_create(); for (cx = 0; cx < w; cx += 1) for (cy = 0; cy < w; cy += 1) { "
         "wall[cx, cy] = (cx * 7 + cy * 3) mod 5 == 0; seen[cx, cy] = 0; } n = 0; ds_stack_push(u, 1); "
         "seen[1, 0] = 1; while (!ds_stack_empty(u)) { e = ds_stack_pop(u); cx = e mod w; cy = e div w; "
         "n += 1; if (cx > 0) if (!wall[cx - 1, cy] && seen[cx - 1, cy] == 0) { seen[cx - 1, cy] = 1; ds_stack_push(u, e - 1); } "
         "if (cx < w - 1) if (!wall[cx + 1, cy] && seen[cx + 1, cy] == 0) { seen[cx + 1, cy] = 1; ds_stack_push(u, e + 1); } "
         "if (cy > 0) if (!wall[cx, cy - 1] && !seen[cx, cy - 1]) { seen[cx, cy - 1] = 1; ds_stack_push(u, e - w); } "
         "if (cy < w - 1) if (!wall[cx, cy + 1] && !seen[cx, cy + 1]) { seen[cx, cy + 1] = 1; ds_stack_push(u, e + w); } } "
         "show_debug_message(\"out: \" + string(n));",
         false,
         {"out: 38"}},
    };
    for (const SErrorCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        SSourceGame text;
        text.name = "ds_calls";
        text.create = made + c.code;
        text.step = "game_end();";
        SBothEngines run = RunSourceGameOnBothEngines(text, OutputLines);
        EXPECT_EQ(run.lines[0], c.expected);
        EXPECT_EQ(run.lines[1], run.lines[0]);
        EXPECT_EQ(run.status[0], c.reported ? 1 : 0);
        EXPECT_EQ(run.status[1], run.status[0]);
    }
}
}  // namespace
