// The VM beside Lua 5.4 on programs of each kind a game runs: recursive
// calls (fib(30), and Ackermann's function, deep), a 20,000,000-step loop, nested loops of locals with
// + * mod, text building with the text built-ins, array fill and sum,
// script calls with three arguments, text-key maps, a memo in a map with
// number keys, a dynamic program over a ds_grid, and a small Step event
// body run on each of 10,000 instances (beside a Lua loop over 10,000
// tables), a bubble sort and a 2-D grid of local arrays, a long local
// text walked character by character, the kinds below the long text, and a
// flood fill over a grid kept in 1-D arrays. The weak kinds have a second program each, written apart from
// the first; nested loops have a third, the shortest body of their kind. Lua runs as lua5.4 (tools/install-deps) and times itself; each
// benchmark reports both processor times (the fastest of its runs on each
// side) and the ratio as counters.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/Builtins.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Instance/Instance_Variables.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Script/Script_Main.h"

namespace
{
// Scripts the programs call, by name.
const char* const kScripts[][2] = {
    {"fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2)"},
    {"mix3", "return argument0 + argument1 * argument2"},
    {"clamp3", "if (argument0 < argument1) return argument1; if (argument0 > argument2) return argument2; return argument0"},
    {"dist4", "return (argument2 - argument0) * (argument2 - argument0) + (argument3 - argument1) * (argument3 - argument1)"},
    {"sign1", "if (argument0 > 0) return 1; if (argument0 < 0) return -1; return 0"},
    {"spread3", "var d, m, r; d = argument1 - argument0; m = argument0 + argument2;"
                "if (m > d) r = m - d; else r = d - m; return r"},
    {"ack", "if (argument0 == 0) return argument1 + 1; if (argument1 == 0) return ack(argument0 - 1, 1);"
            "return ack(argument0 - 1, ack(argument0, argument1 - 1))"},
};

// Every Lua program here has to print its elapsed seconds first, because LuaSeconds reads one
// number and ignores the result after it. None may contain a single quote, since the text is
// passed to the shell between single quotes.
const char* kLuaFib =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
    "local t = os.clock() local r = fib(30) print(os.clock() - t, r)";

// Ackermann's function: millions of calls whose depth climbs to 4,000 and
// falls back again and again.
const char* kLuaAck =
    "local function ack(m, n) if m == 0 then return n + 1 end if n == 0 then return ack(m - 1, 1) end "
    "return ack(m - 1, ack(m, n - 1)) end "
    "local t = os.clock() local r = ack(2, 2000) print(os.clock() - t, r)";

// The counter is stepped by hand in a while loop, so the test, the sum and the step are all
// separate work for the VM. The Lua text uses while as well, and not its faster numeric for.
const char* kLoop = "var s, i; s = 0; i = 0; while (i < 20000000) { s += i * 2 - 1; i += 1 } return s";
const char* kLuaLoop =
    "local t = os.clock() local s, i = 0, 0 while i < 20000000 do s = s + i * 2 - 1 i = i + 1 end "
    "print(os.clock() - t, s)";

// 4,000 x 5,000 steps of locals with + * mod.
const char* kNested =
    "var i, j, s, t; s = 0;"
    "for (i = 0; i < 4000; i += 1) for (j = 0; j < 5000; j += 1) { t = i * j + j; s = (s + t mod 7) mod 1000003 }"
    "return s";
// Lua's for includes its last value, so 0 to 3999 and 0 to 4999 match the tests i < 4000 and j <
// 5000. The operands are never negative, so % and mod agree.
const char* kLuaNested =
    "local t0 = os.clock() local s = 0 "
    "for i = 0, 3999 do for j = 0, 4999 do local t = i * j + j s = (s + t % 7) % 1000003 end end "
    "print(os.clock() - t0, s)";

// A second program of the kind, written apart from the one above so the VM
// is not tuned to one text: a grid walk of locals with mod by a sum, a
// subtraction of a mod and a condition in the inner loop.
const char* kNested2 =
    "var row, col, a, b, c; c = 0;"
    "for (row = 0; row < 2000; row += 1) { a = row * 3; for (col = 0; col < 5000; col += 1) {"
    "  b = (col + a) mod 11; c += b * 2 - (col mod 3); if (c > 100000) c -= 100000; } }"
    "return c";
// One pass adds at most 10 * 2 - 0 = 20 to c, so a single subtraction of 100000 is enough to bring
// it back under the limit. The condition is rarely true, which makes the inner loop mostly a test
// that fails.
const char* kLuaNested2 =
    "local t0 = os.clock() local c = 0 "
    "for y = 0, 1999 do local a = y * 3 for x = 0, 4999 do "
    "  local b = (x + a) % 11 c = c + b * 2 - (x % 3) if c > 100000 then c = c - 100000 end end end "
    "print(os.clock() - t0, c)";

// The shortest body of the kind: one accumulation with a mod by a
// constant, 3,000 x 3,000 steps; the loop's own step and test weigh most.
const char* kNested3 =
    "var i, j, r; r = 0;"
    "for (i = 0; i < 3000; i += 1) for (j = 0; j < 3000; j += 1) r = (r + i * j) mod 1000007;"
    "return r";
// The largest sum before the mod is 1000006 + 2999 * 2999, just under ten million, so every step
// is exact in a double as well as in a Lua integer.
const char* kLuaNested3 =
    "local t0 = os.clock() local r = 0 "
    "for i = 0, 2999 do for j = 0, 2999 do r = (r + i * j) % 1000007 end end "
    "print(os.clock() - t0, r)";

// Texts built with concatenation, string() and the text built-ins.
const char* kStrings =
    "var i, s, t, n; n = 0;"
    "for (i = 0; i < 200000; i += 1) {"
    "  s = \"item\" + string(i) + \"_x\"; t = string_upper(s);"
    "  n += string_length(t) + string_pos(\"_\", t);"
    "  n += string_length(string_replace_all(t, \"ITEM\", \"it\"));"
    "  if (string_char_at(t, 1) == \"I\") n += 1;"
    "  n += string_length(string_copy(s, 2, 3));"
    "}"
    "return n";
// string_copy takes a start and a count, string.sub a first and a last position, so (s, 2, 3)
// becomes (s, 2, 4). The true passed to string.find turns patterns off, and the brackets of #(...)
// keep only the text of gsub's two results.
const char* kLuaStrings =
    "local t0 = os.clock() local n = 0 "
    "for i = 0, 199999 do "
    "  local s = \"item\" .. tostring(i) .. \"_x\" local t = string.upper(s) "
    "  n = n + #t + (string.find(t, \"_\", 1, true) or 0) "
    "  n = n + #(string.gsub(t, \"ITEM\", \"it\")) "
    "  if string.sub(t, 1, 1) == \"I\" then n = n + 1 end "
    "  n = n + #string.sub(s, 2, 4) "
    "end "
    "print(os.clock() - t0, n)";

// The second text program: lower case, repeats, counts, characters and
// comparisons of copies.
const char* kStrings2 =
    "var i, s, n; n = 0;"
    "for (i = 0; i < 100000; i += 1) {"
    "  s = string_lower(\"Key\" + string(i mod 1000)) + \"-\" + string_repeat(\"ab\", 3);"
    "  n += string_length(s) + string_count(\"ab\", s) + ord(string_char_at(s, 2));"
    "  if (string_copy(s, 1, 3) == \"key\") n += 1;"
    "}"
    "return n";
// gsub is called here for its second result, the number of replacements, which stands in for
// string_count. The keys repeat every 1,000 steps through i mod 1000, so their digits run from one
// to three.
const char* kLuaStrings2 =
    "local t0 = os.clock() local n = 0 "
    "for i = 0, 99999 do "
    "  local s = string.lower(\"Key\" .. tostring(i % 1000)) .. \"-\" .. string.rep(\"ab\", 3) "
    "  local _, count = string.gsub(s, \"ab\", \"\") "
    "  n = n + #s + count + string.byte(s, 2) "
    "  if string.sub(s, 1, 3) == \"key\" then n = n + 1 end "
    "end "
    "print(os.clock() - t0, n)";

// A 1,000,000-element array filled, then summed.
const char* kArray =
    "var a, i, s; a = 0;"
    "for (i = 0; i < 1000000; i += 1) a[i] = i * 3;"
    "s = 0; for (i = 0; i < 1000000; i += 1) s += a[i];"
    "return s";
// The Lua side stores element i at i + 1, since its sequences start at 1; the values and the order
// of access stay the same. No size is given in advance on either side, so growing the array is
// part of the time.
const char* kLuaArray =
    "local t0 = os.clock() local a = {} "
    "for i = 0, 999999 do a[i + 1] = i * 3 end "
    "local s = 0 for i = 0, 999999 do s = s + a[i + 1] end "
    "print(os.clock() - t0, s)";

// 10,000,000 script calls with three arguments.
const char* kCalls =
    "var i, s; s = 0;"
    "for (i = 0; i < 5000000; i += 1) { s = mix3(s, i, 2) mod 1000000; s += clamp3(i, 10, 20) }"
    "return s";
// s is reduced before the clamp3 result is added, so it can stand slightly above 1000000 between
// steps. clamp3 gives 10 below 10, i itself from 10 to 20 and 20 above, so nearly all calls pass
// both tests and take the middle return.
const char* kLuaCalls =
    "local function mix3(a, b, c) return a + b * c end "
    "local function clamp3(v, lo, hi) if v < lo then return lo end if v > hi then return hi end return v end "
    "local t0 = os.clock() local s = 0 "
    "for i = 0, 4999999 do s = mix3(s, i, 2) % 1000000 s = s + clamp3(i, 10, 20) end "
    "print(os.clock() - t0, s)";

// The second calls program: 6,000,000 calls of four and one arguments.
const char* kCalls2 =
    "var i, s; s = 0;"
    "for (i = 0; i < 3000000; i += 1) { s += dist4(i mod 7, 1, 3, i mod 5) + sign1(3 - i mod 7); s = s mod 1000000 }"
    "return s";
// For i = 0 the step adds dist4(0, 1, 3, 0) = 9 + 1 = 10 and sign1(3) = 1, in total 11. As i mod 7
// runs through 0 to 6, sign1 takes each of its three returns.
const char* kLuaCalls2 =
    "local function dist4(a, b, c, d) return (c - a) * (c - a) + (d - b) * (d - b) end "
    "local function sign1(v) if v > 0 then return 1 end if v < 0 then return -1 end return 0 end "
    "local t0 = os.clock() local s = 0 "
    "for i = 0, 2999999 do s = s + dist4(i % 7, 1, 3, i % 5) + sign1(3 - i % 7) s = s % 1000000 end "
    "print(os.clock() - t0, s)";

// The third calls program: 5,000,000 calls of a script with three var
// locals, which each call takes, fills and gives back.
const char* kCalls3 =
    "var i, s; s = 0;"
    "for (i = 0; i < 5000000; i += 1) s = (s + spread3(i mod 13, i mod 7, 3)) mod 1000000;"
    "return s";
// spread3 yields the distance between a + c and b - a, and its branch keeps that from going
// negative. For i = 7 the arguments are 7, 0 and 3: d is -7, m is 10 and the result 17.
const char* kLuaCalls3 =
    "local function spread3(a, b, c) local d = b - a local m = a + c local r "
    "if m > d then r = m - d else r = d - m end return r end "
    "local t0 = os.clock() local s = 0 "
    "for i = 0, 4999999 do s = (s + spread3(i % 13, i % 7, 3)) % 1000000 end "
    "print(os.clock() - t0, s)";

// 100,000 text-key inserts and 300,000 lookups.
const char* kMap =
    "var m, i, s; m = ds_map_create();"
    "for (i = 0; i < 100000; i += 1) ds_map_add(m, \"k\" + string(i), i);"
    "s = 0; for (i = 0; i < 300000; i += 1) s += ds_map_find_value(m, \"k\" + string(i mod 100000));"
    "ds_map_destroy(m); return s";
// Both loops build the key text anew on each step, so the time covers number to text, joining and
// hashing, not just the map. The lookups go round the 100,000 keys three times and each one finds
// its key.
const char* kLuaMap =
    "local t0 = os.clock() local m = {} "
    "for i = 0, 99999 do m[\"k\" .. i] = i end "
    "local s = 0 for i = 0, 299999 do s = s + m[\"k\" .. (i % 100000)] end "
    "print(os.clock() - t0, s)";

// Collatz lengths below 300,000, each ended at the first number already
// known: a map with 300,000 number keys, mostly asked about keys it lacks.
const char* kMemo =
    "var m, i, n, c, r; m = ds_map_create(); r = 0;"
    "for (i = 1; i < 300000; i += 1) { n = i; c = 0;"
    "  while (n != 1) { if (ds_map_exists(m, n)) { c += ds_map_find_value(m, n); n = 1; }"
    "    else { if (n mod 2 == 0) n = n / 2; else n = 3 * n + 1; c += 1; } }"
    "  ds_map_add(m, i, c); r += c; }"
    "ds_map_destroy(m); return r";
// The halving uses // so that n stays an integer in Lua, where / would make it a float. For i = 3
// the chain 10, 5, 16, 8, 4, 2 counts six steps, then the stored length 1 of 2 is added and 7 is
// kept for 3.
const char* kLuaMemo =
    "local t0 = os.clock() local m = {} local r = 0 "
    "for i = 1, 299999 do local n, c = i, 0 "
    "  while n ~= 1 do local v = m[n] if v then c = c + v n = 1 else "
    "    if n % 2 == 0 then n = n // 2 else n = 3 * n + 1 end c = c + 1 end end "
    "  m[i] = c r = r + c end "
    "print(os.clock() - t0, r)";

// Dynamic programming over a 300 x 300 grid, each cell from its left and
// upper neighbours, thirty times.
const char* kGridSum =
    "var g, w, h, gx, gy, k, r; w = 300; h = 300; g = ds_grid_create(w, h);"
    "for (gx = 0; gx < w; gx += 1) ds_grid_set(g, gx, 0, 1);"
    "for (gy = 0; gy < h; gy += 1) ds_grid_set(g, 0, gy, 1);"
    "for (k = 0; k < 30; k += 1) for (gy = 1; gy < h; gy += 1) for (gx = 1; gx < w; gx += 1)"
    "  ds_grid_set(g, gx, gy, (ds_grid_get(g, gx - 1, gy) + ds_grid_get(g, gx, gy - 1) + k) mod 1000);"
    "r = 0; for (gx = 0; gx < w; gx += 1) r += ds_grid_get(g, gx, h - 1);"
    "ds_grid_destroy(g); return r";
// Tables of columns stand in for the ds_grid, indexed g[x][y]. Row 0 and column 0 stay at 1
// because the passes begin at 1, and that also gives each visited cell a left and an upper
// neighbour. Later passes reuse the cells of the one before, with k added to change the values.
const char* kLuaGridSum =
    "local t0 = os.clock() local w, h = 300, 300 local g = {} "
    "for x = 0, w - 1 do g[x] = {} for y = 0, h - 1 do g[x][y] = 0 end end "
    "for x = 0, w - 1 do g[x][0] = 1 end "
    "for y = 0, h - 1 do g[0][y] = 1 end "
    "for k = 0, 29 do for y = 1, h - 1 do for x = 1, w - 1 do "
    "  g[x][y] = (g[x - 1][y] + g[x][y - 1] + k) % 1000 end end end "
    "local r = 0 for x = 0, w - 1 do r = r + g[x][h - 1] end "
    "print(os.clock() - t0, r)";

// A bubble sort of a local array of 1,500 (filled, sorted and summed three
// times): element reads and writes at computed indices.
const char* kSort =
    "var a, n, seed, i, j, t, s, p; n = 1500; seed = 12345; s = 0;"
    "for (p = 0; p < 3; p += 1) {"
    "  for (i = 0; i < n; i += 1) { seed = (seed * 1103 + 12345) mod 65536; a[i] = seed }"
    "  for (i = 0; i < n - 1; i += 1) for (j = 0; j < n - 1 - i; j += 1)"
    "    if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t }"
    "  for (i = 0; i < n; i += 1) s = (s + a[i] * (i + 1)) mod 1000003;"
    "}"
    "return s";
// With indices from 1 the weight i + 1 becomes i and the inner limit n - 1 - i becomes n - i. The
// seed is not reset between passes, so each sorts a new filling. The first element is (12345 *
// 1103 + 12345) mod 65536 = 62928.
const char* kLuaSort =
    "local t0 = os.clock() local a = {} local n, x, s = 1500, 12345, 0 "
    "for p = 1, 3 do "
    "  for i = 1, n do x = (x * 1103 + 12345) % 65536 a[i] = x end "
    "  for i = 1, n - 1 do for j = 1, n - i do "
    "    if a[j] > a[j + 1] then local t = a[j] a[j] = a[j + 1] a[j + 1] = t end end end "
    "  for i = 1, n do s = (s + a[i] * i) % 1000003 end "
    "end "
    "print(os.clock() - t0, s)";

// A 200 x 200 grid of a 2-D local array read around each inner cell, 40
// passes.
const char* kGrid =
    "var a, w, i, j, p, r; w = 200; r = 0;"
    "for (i = 0; i < w; i += 1) for (j = 0; j < w; j += 1) a[i, j] = (i * 31 + j * 17) mod 23;"
    "for (p = 0; p < 40; p += 1) for (i = 1; i < w - 1; i += 1) for (j = 1; j < w - 1; j += 1)"
    "  r += a[i - 1, j] + a[i + 1, j] - a[i, j - 1] * 2 + a[i, j + 1];"
    "return r";
// The passes leave out the border, rows and columns 0 and 199, so the four neighbours of a visited
// cell exist. That is 198 x 198 cells a pass. Lua has no 2-D arrays, so a table of rows takes the
// place of a[i, j].
const char* kLuaGrid =
    "local t0 = os.clock() local a = {} local w, r = 200, 0 "
    "for i = 0, w - 1 do a[i] = {} for j = 0, w - 1 do a[i][j] = (i * 31 + j * 17) % 23 end end "
    "for p = 1, 40 do for i = 1, w - 2 do for j = 1, w - 2 do "
    "  r = r + a[i - 1][j] + a[i + 1][j] - a[i][j - 1] * 2 + a[i][j + 1] end end end "
    "print(os.clock() - t0, r)";

// A 20,000-character local text walked character by character, its length
// read in the loop's test, 20 times.
const char* kLongText =
    "var s, n, i, p, c; s = string_repeat(\"abcdefghij\", 2000); n = 0;"
    "for (p = 0; p < 20; p += 1) for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); n += ord(c) }"
    "return n";
// A while loop is used because Lua's numeric for evaluates its limit only once, and the program is
// meant to read the length before each character, as string_length(s) in the other text does.
const char* kLuaLongText =
    "local s = string.rep(\"abcdefghij\", 2000) local t0 = os.clock() local n = 0 "
    "for p = 1, 20 do local i = 1 while i <= #s do local c = string.sub(s, i, i) n = n + string.byte(c) i = i + 1 end end "
    "print(os.clock() - t0, n)";

// The kinds of bench/script_kinds.sh that games meet beyond the rows above:
// a 100 KB text compared character by character with one-character texts,
// xorshift, popcount and flag bits, nested switch state machines, a
// cellular automaton on 2-D arrays, trees of ds_lists, shortest paths with
// ds_priority and a breadth-first search with ds_queue.
const char* kTextWalk =
    "var r, s, n, i, p, c, na, ne, nsp, nd; s = string_repeat(\"the quick brown fox jumps over the lazy dog. \", 2223);\n"
    "na = 0; ne = 0; nsp = 0; nd = 0; n = string_length(s);\n"
    "for (p = 0; p < 20; p += 1) for (i = 1; i <= n; i += 1) { c = string_char_at(s, i);\n"
    "  if (c == \"a\") na += 1; else if (c == \"e\") ne += 1; else if (c == \" \") nsp += 1; else if (c == \".\") nd += 1; }\n"
    "r = na + ne * 3 + nsp * 5 + nd * 7;\n"
    "return r;";
// The sentence has 45 characters, so 2,223 copies make 100,035. Unlike the long text above, the
// length is kept in a variable on the VM side and in the for limit here, which leaves the
// character and its comparisons as the main work. Most letters fail all four tests.
const char* kLuaTextWalk =
    "local t0 = os.clock()\n"
    "local s = string.rep(\"the quick brown fox jumps over the lazy dog. \", 2223)\n"
    "local na, ne, nsp, nd = 0, 0, 0, 0\n"
    "for p = 1, 20 do for i = 1, #s do local c = string.sub(s, i, i)\n"
    "  if c == \"a\" then na = na + 1 elseif c == \"e\" then ne = ne + 1 elseif c == \" \" then nsp = nsp + 1 elseif c == \".\" then nd = nd + 1 end end end\n"
    "print(os.clock() - t0, na + ne * 3 + nsp * 5 + nd * 7)";
// Texts sorted in an array: elements compared with a local's text and
// moved between elements and locals.
const char* kTextSort =
    "var a, i, j, n, t, r, seed; n = 5000; seed = 7;\n"
    "for (i = 0; i < n; i += 1) { seed = (seed * 16807) mod 2147483647;\n"
    "  a[i] = chr(97 + seed mod 26) + chr(97 + (seed div 26) mod 26) + string(seed mod 100); }\n"
    "for (i = 1; i < n; i += 1) { t = a[i]; j = i - 1;\n"
    "  while (j >= 0) { if (t >= a[j]) break; a[j + 1] = a[j]; j -= 1; }\n"
    "  a[j + 1] = t; }\n"
    "r = 0; for (i = 0; i < n; i += 1) r += (i mod 13) * ord(a[i]) + string_length(a[i]);\n"
    "return r;";
// An insertion sort: larger texts move up one place until t fits, and equal ones end the search.
// The first seed is 7 * 16807 = 117649, which gives "z", "a" and 49, so the first element is
// "za49". The sum weights each first letter by its position, so a wrong order tends to change the
// result.
const char* kLuaTextSort =
    "local t0 = os.clock()\n"
    "local a, n, seed = {}, 5000, 7\n"
    "for i = 0, n - 1 do seed = (seed * 16807) % 2147483647\n"
    "  a[i] = string.char(97 + seed % 26) .. string.char(97 + (seed // 26) % 26) .. tostring(seed % 100) end\n"
    "for i = 1, n - 1 do local t = a[i] local j = i - 1\n"
    "  while j >= 0 do if t >= a[j] then break end a[j + 1] = a[j] j = j - 1 end\n"
    "  a[j + 1] = t end\n"
    "local r = 0 for i = 0, n - 1 do r = r + (i % 13) * string.byte(a[i], 1) + #a[i] end\n"
    "print(os.clock() - t0, r)";
// Three shift and xor steps produce the next h, then v & (v - 1) clears the lowest set bit until
// none is left: 12 becomes 8, then 0, so c is 2. f collects one flag for each count, and once its
// low eight bits are all set it starts over and r gains 1.
const char* kBits =
    "var r, h, i, v, c, f; h = 123456789; r = 0; f = 0;\n"
    "for (i = 0; i < 1000000; i += 1) {\n"
    "  h = h ^ (h << 13); h = h ^ (h >> 17); h = h ^ (h << 5);\n"
    "  v = h & 65535; c = 0; while (v != 0) { v = v & (v - 1); c += 1; }\n"
    "  f = f | (1 << (c & 15)); if ((f & 255) == 255) { f = 0; r += 1; }\n"
    "  r += c;\n"
    "}\n"
    "r += f;\n"
    "return r;";
// Lua integers have 64 bits, so each left shift is cut to 32 bits and folded to a signed value:
// 0x80000000 becomes -2147483648. Lua's >> fills with zeros, so the right shift by 17 is written
// as a floor division by 131072, which keeps the sign.
const char* kLuaBits =
    "local t0 = os.clock()\n"
    "local x, r, f = 123456789, 0, 0\n"
    "for i = 0, 999999 do\n"
    "  local v = (x ~ (x << 13)) & 0xFFFFFFFF if v >= 0x80000000 then v = v - 0x100000000 end x = v\n"
    "  x = x ~ (x // 131072)\n"
    "  v = (x ~ (x << 5)) & 0xFFFFFFFF if v >= 0x80000000 then v = v - 0x100000000 end x = v\n"
    "  v = x & 65535 local c = 0\n"
    "  while v ~= 0 do v = v & (v - 1) c = c + 1 end\n"
    "  f = f | (1 << (c & 15)) if (f & 255) == 255 then f = 0 r = r + 1 end\n"
    "  r = r + c\n"
    "end\n"
    "print(os.clock() - t0, r + f)";

// Flag logic: comparisons of locals joined by && || ! and a bit op, the
// branches on them.
const char* kFlags =
    "var i, r, a, b; r = 0;\n"
    "for (i = 0; i < 4000000; i += 1) {\n"
    "  a = i & 255; b = i div 7;\n"
    "  if (a > 100 && b mod 2 == 0 || a == 3) r += 1; else if (!(a < 50)) r ^= a;\n"
    "  r = r | (b & 1);\n"
    "}\n"
    "return r;";
// The brackets spell out that && binds tighter than ||. For i = 102, a is 102 and b is 14, so the
// first branch adds 1; for i = 3 the right-hand side of || decides. Lua writes exclusive or as ~.
const char* kLuaFlags =
    "local t0 = os.clock()\n"
    "local r = 0\n"
    "for i = 0, 3999999 do\n"
    "  local a = i & 255 local b = i // 7\n"
    "  if (a > 100 and b % 2 == 0) or a == 3 then r = r + 1 elseif not (a < 50) then r = r ~ a end\n"
    "  r = r | (b & 1)\n"
    "end\n"
    "print(os.clock() - t0, r)";
// The inner switch's break leaves only the inner one, so each outer case needs its own break after
// it. k depends on the state left by the step before, which ties the steps together and keeps them
// from being worked out apart.
const char* kStates =
    "var r, s, i, k; s = 0; r = 0;\n"
    "for (i = 0; i < 6000000; i += 1) {\n"
    "  k = (i * 7 + s) mod 4;\n"
    "  switch (s) {\n"
    "    case 0: switch (k) { case 0: s = 1; break; case 1: s = 2; break; default: r += 1; } break;\n"
    "    case 1: switch (k) { case 2: s = 0; r += 3; break; case 3: s = 2; break; default: r -= 1; } break;\n"
    "    case 2: switch (k) { case 0: s = 3; break; default: s = 0; r += 2; } break;\n"
    "    default: s = 0; r += k;\n"
    "  }\n"
    "}\n"
    "return r;";
// From s = 0 the first four steps have k = 0, 0, 3 and 3: the state goes to 1, stays there with r
// - 1, goes to 2, and returns to 0 with r + 2. Then the pattern repeats.
const char* kLuaStates =
    "local t0 = os.clock()\n"
    "local s, r = 0, 0\n"
    "for i = 0, 5999999 do\n"
    "  local k = (i * 7 + s) % 4\n"
    "  if s == 0 then if k == 0 then s = 1 elseif k == 1 then s = 2 else r = r + 1 end\n"
    "  elseif s == 1 then if k == 2 then s = 0 r = r + 3 elseif k == 3 then s = 2 else r = r - 1 end\n"
    "  elseif s == 2 then if k == 0 then s = 3 else s = 0 r = r + 2 end\n"
    "  else s = 0 r = r + k end\n"
    "end\n"
    "print(os.clock() - t0, r)";
// A switch of many integer cases on a value that follows no pattern, as
// a script's little machine or a dispatch on a tile's kind runs one.
const char* kSwitchMany =
    "var r, a, i, op, seed; r = 0; a = 1; seed = 7;\n"
    "for (i = 0; i < 3000000; i += 1) {\n"
    "  seed = (seed * 16807) mod 2147483647; op = seed mod 32;\n"
    "  switch (op) {\n"
    "    case 0: a += 0; break; case 1: r += a; break; case 2: r -= 2; break; case 3: a = 3; break;\n"
    "    case 4: a += 4; break; case 5: r += a; break; case 6: r -= 6; break; case 7: a = 7; break;\n"
    "    case 8: a += 8; break; case 9: r += a; break; case 10: r -= 10; break; case 11: a = 11; break;\n"
    "    case 12: a += 12; break; case 13: r += a; break; case 14: r -= 14; break; case 15: a = 15; break;\n"
    "    case 16: a += 16; break; case 17: r += a; break; case 18: r -= 18; break; case 19: a = 19; break;\n"
    "    case 20: a += 20; break; case 21: r += a; break; case 22: r -= 22; break; case 23: a = 23; break;\n"
    "    case 24: a += 24; break; case 25: r += a; break; case 26: r -= 26; break; case 27: a = 27; break;\n"
    "    case 28: a += 28; break; case 29: r += a; break; case 30: r -= 30; break; default: r += 1;\n"
    "  }\n"
    "  if (a > 1000000) a = 1;\n"
    "}\n"
    "return r;";
// The cases repeat in fours: add the case's number to a, add a to r, subtract the number from r,
// set a to the number. 31 falls to the default. The first seed is 117649, whose remainder by 32 is
// 17, so the first step adds a = 1 to r. Lua has no switch, so it walks a chain of up to 31
// comparisons.
const char* kLuaSwitchMany =
    "local t0 = os.clock()\n"
    "local r, a, seed = 0, 1, 7\n"
    "for i = 0, 2999999 do\n"
    "  seed = (seed * 16807) % 2147483647 local op = seed % 32\n"
    "  if op == 0 then a = a + 0 elseif op == 1 then r = r + a elseif op == 2 then r = r - 2 elseif op == 3 then a = 3\n"
    "  elseif op == 4 then a = a + 4 elseif op == 5 then r = r + a elseif op == 6 then r = r - 6 elseif op == 7 then a = 7\n"
    "  elseif op == 8 then a = a + 8 elseif op == 9 then r = r + a elseif op == 10 then r = r - 10 elseif op == 11 then a = 11\n"
    "  elseif op == 12 then a = a + 12 elseif op == 13 then r = r + a elseif op == 14 then r = r - 14 elseif op == 15 then a = 15\n"
    "  elseif op == 16 then a = a + 16 elseif op == 17 then r = r + a elseif op == 18 then r = r - 18 elseif op == 19 then a = 19\n"
    "  elseif op == 20 then a = a + 20 elseif op == 21 then r = r + a elseif op == 22 then r = r - 22 elseif op == 23 then a = 23\n"
    "  elseif op == 24 then a = a + 24 elseif op == 25 then r = r + a elseif op == 26 then r = r - 26 elseif op == 27 then a = 27\n"
    "  elseif op == 28 then a = a + 28 elseif op == 29 then r = r + a elseif op == 30 then r = r - 30 else r = r + 1 end\n"
    "  if a > 1000000 then a = 1 end\n"
    "end\n"
    "print(os.clock() - t0, r)";
// The new generation goes into b and is copied back only when complete, because each cell must
// count its neighbours as they were. Comparison results are stored as numbers, which lets eight of
// them be added. The border is never rewritten, but the closing sum includes it.
const char* kAutomaton =
    "var r, a, b, w, g, i, j, n; w = 100;\n"
    "for (i = 0; i < w; i += 1) for (j = 0; j < w; j += 1) { a[i, j] = ((i * 7 + j * 13) mod 5 == 0); b[i, j] = 0; }\n"
    "for (g = 0; g < 100; g += 1) {\n"
    "  for (i = 1; i < w - 1; i += 1) for (j = 1; j < w - 1; j += 1) {\n"
    "    n = a[i - 1, j - 1] + a[i - 1, j] + a[i - 1, j + 1] + a[i, j - 1] + a[i, j + 1] + a[i + 1, j - 1] + a[i + 1, j] + a[i + 1, j + 1];\n"
    "    if (a[i, j]) b[i, j] = (n == 2 || n == 3); else b[i, j] = (n == 3);\n"
    "  }\n"
    "  for (i = 1; i < w - 1; i += 1) for (j = 1; j < w - 1; j += 1) a[i, j] = b[i, j];\n"
    "}\n"
    "r = 0; for (i = 0; i < w; i += 1) for (j = 0; j < w; j += 1) r += a[i, j];\n"
    "return r;";
// Lua's booleans cannot be added, so each comparison is turned into 1 or 0 with and/or. The three
// rows around a cell are held in locals, where the other program indexes a[i, j] afresh for every
// neighbour.
const char* kLuaAutomaton =
    "local t0 = os.clock()\n"
    "local w, a, b = 100, {}, {}\n"
    "for i = 0, w - 1 do a[i] = {} b[i] = {} for j = 0, w - 1 do a[i][j] = ((i * 7 + j * 13) % 5 == 0) and 1 or 0 b[i][j] = 0 end end\n"
    "for g = 1, 100 do\n"
    "  for i = 1, w - 2 do local u, m, d = a[i - 1], a[i], a[i + 1] for j = 1, w - 2 do\n"
    "    local n = u[j - 1] + u[j] + u[j + 1] + m[j - 1] + m[j + 1] + d[j - 1] + d[j] + d[j + 1]\n"
    "    if m[j] ~= 0 then b[i][j] = (n == 2 or n == 3) and 1 or 0 else b[i][j] = (n == 3) and 1 or 0 end end end\n"
    "  for i = 1, w - 2 do for j = 1, w - 2 do a[i][j] = b[i][j] end end\n"
    "end\n"
    "local r = 0 for i = 0, w - 1 do for j = 0, w - 1 do r = r + a[i][j] end end\n"
    "print(os.clock() - t0, r)";
// The root list holds the inner lists' ids as plain numbers. They are therefore destroyed one by
// one while the root can still be read, and the root last. The size of the inner list is asked for
// at each test of the loop.
const char* kLists =
    "var r, root, i, j, l, n, p; root = ds_list_create();\n"
    "for (i = 0; i < 5000; i += 1) { l = ds_list_create(); for (j = 0; j < 20; j += 1) ds_list_add(l, i + j); ds_list_add(root, l); }\n"
    "r = 0; n = ds_list_size(root);\n"
    "for (p = 0; p < 10; p += 1) for (i = 0; i < n; i += 1) { l = ds_list_find_value(root, i); for (j = 0; j < ds_list_size(l); j += 1) r += ds_list_find_value(l, j); }\n"
    "for (i = 0; i < n; i += 1) ds_list_destroy(ds_list_find_value(root, i)); ds_list_destroy(root);\n"
    "return r;";
// The same tree as nested tables, with each append written at #l + 1. The tables are left to the
// garbage collector, so there is no counterpart to the destroy loop.
const char* kLuaLists =
    "local t0 = os.clock()\n"
    "local root = {}\n"
    "for i = 0, 4999 do local l = {} for j = 0, 19 do l[#l + 1] = i + j end root[#root + 1] = l end\n"
    "local r = 0\n"
    "for p = 1, 10 do for i = 1, #root do local l = root[i] for j = 1, #l do r = r + l[j] end end end\n"
    "print(os.clock() - t0, r)";
// A cell is queued again whenever a shorter way to it turns up, and its older entries stay in the
// queue. The done flag skips those when they come out. -1 marks a cell not reached yet. Entering a
// cell costs 1 to 9: going from the corner to (1, 0) costs 1 + 7 = 8, to (0, 1) it costs 1 + 3 =
// 4.
const char* kDijkstra =
    "var r, w, n, dist, done, pq, c, cx, cy, d, nx, ny, e, nd; w = 175; n = w * w;\n"
    "for (c = 0; c < n; c += 1) { dist[c] = -1; done[c] = false; }\n"
    "pq = ds_priority_create(); dist[0] = 0; ds_priority_add(pq, 0, 0);\n"
    "while (ds_priority_size(pq) > 0) {\n"
    "  c = ds_priority_delete_min(pq);\n"
    "  if (!done[c]) { done[c] = true; cx = c mod w; cy = c div w;\n"
    "    for (d = 0; d < 4; d += 1) {\n"
    "      nx = cx; ny = cy;\n"
    "      if (d == 0) nx = cx + 1; else if (d == 1) nx = cx - 1; else if (d == 2) ny = cy + 1; else ny = cy - 1;\n"
    "      if (nx >= 0 && nx < w && ny >= 0 && ny < w) {\n"
    "        e = ny * w + nx; nd = dist[c] + 1 + (nx * 7 + ny * 3) mod 9;\n"
    "        if (dist[e] < 0 || nd < dist[e]) { dist[e] = nd; ds_priority_add(pq, e, nd); }\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n"
    "ds_priority_destroy(pq);\n"
    "r = 0; for (c = 0; c < n; c += 1) r += dist[c];\n"
    "return r;";
// Lua has no priority queue, so a binary heap in two parallel tables does the job: push lifts an
// entry past larger parents, pop moves the last entry to the top and sinks it. The text contains a
// Lua line comment, so the newline after it must stay, or the rest of the program would be
// commented out.
const char* kLuaDijkstra =
    "local t0 = os.clock()\n"
    "local w = 175 local n = w * w\n"
    "local dist, done = {}, {}\n"
    "for c = 0, n - 1 do dist[c] = -1 done[c] = false end\n"
    "local heap, hp = {}, {} -- binary heap of cells by priority\n"
    "local size = 0\n"
    "local function push(c, p) size = size + 1 local k = size heap[k] = c hp[k] = p\n"
    "  while k > 1 do local q = k // 2 if hp[q] <= hp[k] then break end heap[q], heap[k] = heap[k], heap[q] hp[q], hp[k] = hp[k], hp[q] k = q end end\n"
    "local function pop() local c = heap[1] heap[1] = heap[size] hp[1] = hp[size] heap[size] = nil hp[size] = nil size = size - 1\n"
    "  local k = 1 while true do local l = 2 * k local m = k\n"
    "    if l <= size and hp[l] < hp[m] then m = l end if l + 1 <= size and hp[l + 1] < hp[m] then m = l + 1 end\n"
    "    if m == k then break end heap[m], heap[k] = heap[k], heap[m] hp[m], hp[k] = hp[k], hp[m] k = m end return c end\n"
    "dist[0] = 0 push(0, 0)\n"
    "while size > 0 do\n"
    "  local c = pop()\n"
    "  if not done[c] then done[c] = true\n"
    "    local x, y = c % w, c // w\n"
    "    for d = 0, 3 do\n"
    "      local nx, ny = x, y\n"
    "      if d == 0 then nx = x + 1 elseif d == 1 then nx = x - 1 elseif d == 2 then ny = y + 1 else ny = y - 1 end\n"
    "      if nx >= 0 and nx < w and ny >= 0 and ny < w then\n"
    "        local e = ny * w + nx local cost = 1 + (nx * 7 + ny * 3) % 9\n"
    "        local nd = dist[c] + cost\n"
    "        if dist[e] < 0 or nd < dist[e] then dist[e] = nd push(e, nd) end\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "end\n"
    "local r = 0 for c = 0, n - 1 do r = r + dist[c] end\n"
    "print(os.clock() - t0, r)";
// dist holds the walls as -2 and unvisited cells as -1. A cell gets its distance when it is
// queued, not when it is taken out, so it enters the queue once at most. The tests on cx keep c +
// 1 and c - 1 from slipping into the next or previous row.
const char* kBfs =
    "var r, w, n, dist, q, c, cx, cy, e; w = 200; n = w * w;\n"
    "for (c = 0; c < n; c += 1) { cx = c mod w; cy = c div w; if ((cx mod 7 == 3 && cy mod 11 != 5) || (cy mod 13 == 6 && cx mod 17 != 2)) dist[c] = -2; else dist[c] = -1; }\n"
    "q = ds_queue_create(); dist[0] = 0; ds_queue_enqueue(q, 0);\n"
    "while (!ds_queue_empty(q)) {\n"
    "  c = ds_queue_dequeue(q); cx = c mod w; cy = c div w;\n"
    "  if (cx + 1 < w) { e = c + 1; if (dist[e] == -1) { dist[e] = dist[c] + 1; ds_queue_enqueue(q, e); } }\n"
    "  if (cx > 0) { e = c - 1; if (dist[e] == -1) { dist[e] = dist[c] + 1; ds_queue_enqueue(q, e); } }\n"
    "  if (cy + 1 < w) { e = c + w; if (dist[e] == -1) { dist[e] = dist[c] + 1; ds_queue_enqueue(q, e); } }\n"
    "  if (cy > 0) { e = c - w; if (dist[e] == -1) { dist[e] = dist[c] + 1; ds_queue_enqueue(q, e); } }\n"
    "}\n"
    "ds_queue_destroy(q);\n"
    "r = 0; for (c = 0; c < n; c += 1) if (dist[c] > 0) r += dist[c];\n"
    "return r;";
// The queue is a table with two moving indices, empty when head reaches tail; entries already read
// are left in place. Wall columns lie at x mod 7 = 3 with gaps at y mod 11 = 5, wall rows at y mod
// 13 = 6 with gaps at x mod 17 = 2.
const char* kLuaBfs =
    "local t0 = os.clock()\n"
    "local w = 200 local n = w * w\n"
    "local dist = {}\n"
    "for c = 0, n - 1 do local x, y = c % w, c // w dist[c] = ((x % 7 == 3 and y % 11 ~= 5) or (y % 13 == 6 and x % 17 ~= 2)) and -2 or -1 end\n"
    "local q, head, tail = {}, 1, 1\n"
    "dist[0] = 0 q[tail] = 0 tail = tail + 1\n"
    "while head < tail do\n"
    "  local c = q[head] head = head + 1\n"
    "  local x, y = c % w, c // w\n"
    "  local e\n"
    "  if x + 1 < w then e = c + 1 if dist[e] == -1 then dist[e] = dist[c] + 1 q[tail] = e tail = tail + 1 end end\n"
    "  if x > 0 then e = c - 1 if dist[e] == -1 then dist[e] = dist[c] + 1 q[tail] = e tail = tail + 1 end end\n"
    "  if y + 1 < w then e = c + w if dist[e] == -1 then dist[e] = dist[c] + 1 q[tail] = e tail = tail + 1 end end\n"
    "  if y > 0 then e = c - w if dist[e] == -1 then dist[e] = dist[c] + 1 q[tail] = e tail = tail + 1 end end\n"
    "end\n"
    "local r = 0 for c = 0, n - 1 do if dist[c] > 0 then r = r + dist[c] end end\n"
    "print(os.clock() - t0, r)";

// A breadth-first flood fill over a 200 x 200 grid kept in 1-D arrays
// (walls, distances and the queue), cells at y * w + x and neighbours at
// p - 1, p + 1, p - w, p + w, thirty seeds.
const char* kFlood1D =
    "var w, h, n, seed, r, c, dd, q, gx, gy, k, p, s, head, tail, nd; w = 200; h = 200; n = w * h; seed = 3; r = 0;\n"
    "for (gy = 0; gy < h; gy += 1) for (gx = 0; gx < w; gx += 1) { seed = (seed * 1103 + 12345) mod 65536;\n"
    "  if (gx == 0 || gy == 0 || gx == w - 1 || gy == h - 1) c[gy * w + gx] = 1; else c[gy * w + gx] = (seed mod 100 < 25); }\n"
    "for (k = 0; k < 30; k += 1) {\n"
    "  for (p = 0; p < n; p += 1) dd[p] = -1;\n"
    "  s = (1 + (k * 7) mod 190) * w + 1 + (k * 5) mod 190; c[s] = 0; dd[s] = 0; q[0] = s; head = 0; tail = 1;\n"
    "  while (head < tail) {\n"
    "    p = q[head]; head += 1; nd = dd[p] + 1;\n"
    "    if (c[p - 1] == 0 && dd[p - 1] < 0) { dd[p - 1] = nd; q[tail] = p - 1; tail += 1; }\n"
    "    if (c[p + 1] == 0 && dd[p + 1] < 0) { dd[p + 1] = nd; q[tail] = p + 1; tail += 1; }\n"
    "    if (c[p - w] == 0 && dd[p - w] < 0) { dd[p - w] = nd; q[tail] = p - w; tail += 1; }\n"
    "    if (c[p + w] == 0 && dd[p + w] < 0) { dd[p + w] = nd; q[tail] = p + w; tail += 1; }\n"
    "  }\n"
    "  for (gy = 1; gy < h - 1; gy += 1) for (gx = 1; gx < w - 1; gx += 1) if (dd[gy * w + gx] > 0) r += dd[gy * w + gx] mod 7;\n"
    "  r += tail;\n"
    "}\n"
    "return r;";
// The closed border lets the fill look at p - 1, p + 1, p - w and p + w without range tests. Seeds
// stay inside it, as row and column are both 1 to 190: k = 1 starts at row 8, column 6, which is
// 1606. A seed's cell is opened even if it was a wall, and stays open for the later ones.
const char* kLuaFlood1D =
    "local t0 = os.clock()\n"
    "local w, h, seed, r = 200, 200, 3, 0\n"
    "local n = w * h\n"
    "local c, dd, q = {}, {}, {}\n"
    "for y = 0, h - 1 do for x = 0, w - 1 do seed = (seed * 1103 + 12345) % 65536\n"
    "  if x == 0 or y == 0 or x == w - 1 or y == h - 1 then c[y * w + x] = 1 else c[y * w + x] = (seed % 100 < 25) and 1 or 0 end end end\n"
    "for k = 0, 29 do\n"
    "  for p = 0, n - 1 do dd[p] = -1 end\n"
    "  local s = (1 + (k * 7) % 190) * w + 1 + (k * 5) % 190\n"
    "  c[s] = 0 dd[s] = 0 q[0] = s\n"
    "  local head, tail = 0, 1\n"
    "  while head < tail do\n"
    "    local p = q[head] head = head + 1\n"
    "    local nd = dd[p] + 1\n"
    "    if c[p - 1] == 0 and dd[p - 1] < 0 then dd[p - 1] = nd q[tail] = p - 1 tail = tail + 1 end\n"
    "    if c[p + 1] == 0 and dd[p + 1] < 0 then dd[p + 1] = nd q[tail] = p + 1 tail = tail + 1 end\n"
    "    if c[p - w] == 0 and dd[p - w] < 0 then dd[p - w] = nd q[tail] = p - w tail = tail + 1 end\n"
    "    if c[p + w] == 0 and dd[p + w] < 0 then dd[p + w] = nd q[tail] = p + w tail = tail + 1 end\n"
    "  end\n"
    "  for y = 1, h - 2 do for x = 1, w - 2 do if dd[y * w + x] > 0 then r = r + dd[y * w + x] % 7 end end end\n"
    "  r = r + tail\n"
    "end\n"
    "print(os.clock() - t0, r)\n";

// Seconds Lua needs for the program (its own clock), -1 without lua5.4.
double LuaSeconds(const char* program)
{
    // The single quotes keep the shell from touching the double quotes, brackets and newlines in
    // the program. Error output is thrown away, so a missing lua5.4 shows only as a pipe with
    // nothing in it.
    std::string command = std::string("lua5.4 -e '") + program + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // popen fails only when the pipe or the shell cannot be started; a missing interpreter is
    // caught below, when no number can be read.
    if (!pipe)
        return -1;
    double seconds = -1;
    // Only the first number is taken, the seconds. On an empty pipe or other text fscanf does not
    // return 1 and the result is -1.
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1;
    // pclose waits for the child to end, so the next run does not compete with this one for the
    // processor.
    pclose(pipe);
    return seconds;
}

// The fastest of five Lua runs.
double BestLua(const char* program)
{
    // -1 stands for no usable run yet. Runs that failed or measured no time at all are passed over
    // by seconds > 0: times of 0.52, -1 and 0.50 give 0.50, and five failures leave -1 for Report
    // to handle.
    double lua = -1;
    for (int k = 0; k < 5; ++k)
        if (double seconds = LuaSeconds(program); seconds > 0 && (lua < 0 || seconds < lua))
            lua = seconds;
    return lua;
}

// A ratio above 1 means the VM was slower: 0.6 s against 0.4 s gives 1.5. Without a Lua time the
// ratio is set to 0, which avoids dividing by 0 or -1, while lua_s still shows the -1.
void Report(benchmark::State& state, const char* label, double vm, double lua)
{
    state.counters["vm_s"] = vm;
    state.counters["lua_s"] = lua;
    state.counters["ratio"] = lua > 0 ? vm / lua : 0;
    std::printf("%s: VM %.4f s, Lua 5.4 %.4f s, ratio %.2f\n", label, vm, lua, lua > 0 ? vm / lua : 0.0);
}

// Little-endian words and texts of an SCPT body.
std::vector<uint8_t> g_Bytes;
// Returns the offset at which the word was written, so callers can point to it later. The value
// 0x01020304 goes in as 04 03 02 01.
uint32_t Word(uint32_t v)
{
    uint32_t at = static_cast<uint32_t>(g_Bytes.size());
    for (int i = 0; i < 4; ++i)
        g_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return at;
}
// The offset returned is that of the first character, past the length word. A zero byte and
// padding follow, so the next word starts on a multiple of four: "fib" with its zero fills four
// bytes exactly, "mix3" needs five and is padded to eight. The stored length counts neither.
uint32_t Text(const std::string& s)
{
    Word(static_cast<uint32_t>(s.size()));
    uint32_t at = static_cast<uint32_t>(g_Bytes.size());
    g_Bytes.insert(g_Bytes.end(), s.begin(), s.end());
    g_Bytes.push_back(0);
    while (g_Bytes.size() % 4)
        g_Bytes.push_back(0);
    return at;
}

// Kept at namespace scope beside g_Bytes so that both last as long as the program, since the view
// is made from the vector's raw pointer.
CGameDataView g_View;
void Setup()
{
    // Both RunVM and RunInstanceStep call this, in whatever order the chosen benchmarks run, so
    // the flag makes the set-up happen once per process. A second pass would append the scripts to
    // g_Bytes again.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Built-in variables, functions and constants come first, because the script texts loaded
    // below use them or are compiled beside them.
    Variable_BuiltIn_Init();
    InitTQLFunctions(false);
    Code_Constant_Init(false);
    // A filler word, so that no text or record written afterwards has offset 0.
    Word(0);
    std::vector<uint32_t> records;
    for (const auto& s : kScripts)
    {
        uint32_t name = Text(s[0]);
        uint32_t text = Text(s[1]);
        // A record is two neighbouring words, the offset of the name and the offset of the text.
        // Word returns where the first was put, which is the record's own offset; nothing may be
        // written between the two.
        records.push_back(Word(name));
        Word(text);
    }
    // The body is the number of records followed by their offsets. It can be written only after
    // the loop, when all the offsets are known.
    uint32_t body = Word(static_cast<uint32_t>(records.size()));
    for (uint32_t r : records)
        Word(r);
    // The view is made after the last write, because a growing vector may move its storage and
    // leave the pointer behind.
    g_View = CGameDataView(g_Bytes.data(), g_Bytes.size());
    // The size passed is what remains from the body's start to the end of the bytes. If loading or
    // preparing fails, only a message is printed and the benchmarks go on, so look for it on the
    // error output first when several of them fail together.
    if (!Script_Load(g_View, body, static_cast<uint32_t>(g_Bytes.size()) - body) || !Script_Prepare())
        std::fprintf(stderr, "bench_vm: the scripts did not compile\n");
}

// Compiles the program once, outside the timing, then executes it in each iteration and checks the
// value it returns. Lua runs only after the loop has ended, so the two sides do not disturb each
// other. A program that does not compile skips the benchmark without starting Lua.
void RunVM(benchmark::State& state, const char* label, const char* program, const char* luaProgram, double expected)
{
    Setup();
    CCode code(program, false);
    if (!code.Compile("bench"))
    {
        std::fprintf(stderr, "%s: %s\n", label, g_pCompileErrorText ? g_pCompileErrorText : "");
        state.SkipWithError("the program did not compile");
        return;
    }
    // The fastest of the runs on each side: the machine is shared, and
    // interference only ever adds time.
    double best = -1;
    for (auto _ : state)
    {
        // A fresh value for each run, freed at the end of the iteration, so a text or array
        // returned by mistake is neither kept nor taken for the next result.
        SValue result = SValue_MakeReal(0);
        // Processor time, as Lua's os.clock measures its own run.
        std::clock_t start = std::clock();
        Code_Execute(nullptr, nullptr, &code, &result);
        // clock() counts the processor time of this whole process, so the measure includes every
        // thread but no waiting.
        double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (best < 0 || seconds < best)
            best = seconds;
        // An exact comparison is enough: the expected values are whole numbers below 2^53, which a
        // double holds without rounding. Programs working with fractions apply floor before they
        // return.
        if (!SValue_IsReal(&result) || result.real != expected)
        {
            std::fprintf(stderr, "%s: %.17g, expected %.17g\n", label, SValue_AsReal(&result), expected);
            state.SkipWithError("wrong result");
        }
        SValue_Free(&result);
    }
    Report(state, label, best > 0 ? best : 0, BestLua(luaProgram));
}

void BM_Fib30(benchmark::State& state)
{
    RunVM(state, "fib(30)", "return fib(30)", kLuaFib, 832040);
}
// The iteration count is fixed at five, as for the benchmarks below, to set the best of five VM
// runs against the best of BestLua's five.
BENCHMARK(BM_Fib30)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DeepRecursion(benchmark::State& state)
{
    // ack(2, n) is 2n + 3, so 2 * 2000 + 3 = 4003. A new second argument needs a new expected
    // value, and the same change in kLuaAck.
    RunVM(state, "ack(2, 2000)", "return ack(2, 2000)", kLuaAck, 4003);
}
BENCHMARK(BM_DeepRecursion)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Loop20M(benchmark::State& state)
{
    // s = sum of (2i - 1) for i below 20,000,000.
    RunVM(state, "loop", kLoop, kLuaLoop, 399999960000000.0);
}
BENCHMARK(BM_Loop20M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NestedLoops(benchmark::State& state)
{
    // The remainders of i * j + j by 7 add up to 51,426,423 over the 20,000,000 steps, and taking
    // off 51 * 1000003 leaves 426270.
    RunVM(state, "nested loops", kNested, kLuaNested, 426270.0);
}
BENCHMARK(BM_NestedLoops)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NestedLoops2(benchmark::State& state)
{
    // Without the condition c would reach 90,001,970; the 900 subtractions of 100000 leave 1970.
    RunVM(state, "nested loops 2", kNested2, kLuaNested2, 1970.0);
}
BENCHMARK(BM_NestedLoops2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NestedLoops3(benchmark::State& state)
{
    // The products sum to (2999 * 3000 / 2) squared, 20,236,502,250,000, whose remainder by
    // 1000007 is 595480.
    RunVM(state, "nested loops 3", kNested3, kLuaNested3, 595480.0);
}
BENCHMARK(BM_NestedLoops3)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Strings(benchmark::State& state)
{
    // With d digits in i, a step adds (6 + d) + (5 + d) + (4 + d) + 1 + 3 = 19 + 3d: 22 for i = 7.
    // The numbers below 200,000 have 1,088,890 digits together, so the total is 3,800,000 +
    // 3,266,670.
    RunVM(state, "strings", kStrings, kLuaStrings, 7066670.0);
}
BENCHMARK(BM_Strings)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Strings2(benchmark::State& state)
{
    // A step adds the length 10 + d, three counts of "ab", 101 for the letter "e" and 1 for the
    // matching copy, 115 + d in all. The digits average 2.89 over each 1,000 keys, which gives
    // 117.89 * 100,000.
    RunVM(state, "strings 2", kStrings2, kLuaStrings2, 11789000.0);
}
BENCHMARK(BM_Strings2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArrayFillSum(benchmark::State& state)
{
    // Three times the sum of 0 to 999,999.
    RunVM(state, "array fill and sum", kArray, kLuaArray, 1499998500000.0);
}
BENCHMARK(BM_ArrayFillSum)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScriptCalls(benchmark::State& state)
{
    // The mix3 terms sum to 5,000,000 * 4,999,999, a multiple of 1000000, so only the clamps
    // remain: 100 + 165 + 4,999,979 * 20 = 99,999,845, which ends in 999845.
    RunVM(state, "script calls", kCalls, kLuaCalls, 999845.0);
}
BENCHMARK(BM_ScriptCalls)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScriptCalls2(benchmark::State& state)
{
    // The squares and signs add up to 21,000,005 over all steps, and the mod leaves 5.
    RunVM(state, "script calls 2", kCalls2, kLuaCalls2, 5.0);
}
BENCHMARK(BM_ScriptCalls2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScriptCalls3(benchmark::State& state)
{
    // Each full round of 91 steps, 7 * 13, adds 1106. There are 54,945 rounds and five steps more
    // adding 25, in total 60,769,195 before the mod.
    RunVM(state, "script calls with locals", kCalls3, kLuaCalls3, 769195.0);
}
BENCHMARK(BM_ScriptCalls3)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MapTextKeys(benchmark::State& state)
{
    // The values 0 to 99,999 sum to 4,999,950,000 and are read three times.
    RunVM(state, "text-key map", kMap, kLuaMap, 14999850000.0);
}
BENCHMARK(BM_MapTextKeys)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MapMemo(benchmark::State& state)
{
    RunVM(state, "number-key map memo", kMemo, kLuaMemo, 35669673.0);
}
BENCHMARK(BM_MapMemo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GridSum(benchmark::State& state)
{
    RunVM(state, "grid dynamic program", kGridSum, kLuaGridSum, 252140.0);
}
BENCHMARK(BM_GridSum)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArraySort(benchmark::State& state)
{
    RunVM(state, "array bubble sort", kSort, kLuaSort, 914106.0);
}
BENCHMARK(BM_ArraySort)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArrayGrid(benchmark::State& state)
{
    RunVM(state, "2-D grid", kGrid, kLuaGrid, 17252240.0);
}
BENCHMARK(BM_ArrayGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LongText(benchmark::State& state)
{
    // The ten letters have codes 97 to 106, together 1015; times 2,000 copies and 20 passes this
    // is 40,600,000.
    RunVM(state, "long text walk", kLongText, kLuaLongText, 40600000.0);
}
BENCHMARK(BM_LongText)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TextWalk(benchmark::State& state)
{
    // Each copy of the sentence has one "a", three "e", nine spaces and one full stop, so it
    // scores 1 + 9 + 45 + 7 = 62. Times 2,223 copies and 20 passes this gives 2,756,520.
    RunVM(state, "text walk, one-character compares", kTextWalk, kLuaTextWalk, 2756520.0);
}
BENCHMARK(BM_TextWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TextSort(benchmark::State& state)
{
    RunVM(state, "text insertion sort", kTextSort, kLuaTextSort, 3299709.0);
}
BENCHMARK(BM_TextSort)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Bits(benchmark::State& state)
{
    RunVM(state, "bit logic", kBits, kLuaBits, 8063571.0);
}
BENCHMARK(BM_Bits)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Flags(benchmark::State& state)
{
    RunVM(state, "flag logic", kFlags, kLuaFlags, 1420775.0);
}
BENCHMARK(BM_Flags)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_States(benchmark::State& state)
{
    // r gains 1 net in every round of four steps, and there are 1,500,000 rounds.
    RunVM(state, "nested switch states", kStates, kLuaStates, 1500000.0);
}
BENCHMARK(BM_States)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SwitchMany(benchmark::State& state)
{
    RunVM(state, "switch of many cases", kSwitchMany, kLuaSwitchMany, 11345540.0);
}
BENCHMARK(BM_SwitchMany)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Automaton(benchmark::State& state)
{
    // The start pattern is alive where i and j have the same remainder by 5, one cell in five of
    // 10,000. An inner live cell has exactly two live neighbours and no dead one has three, so
    // nothing changes from one generation to the next and 2000 is also the starting count.
    RunVM(state, "2-D cellular automaton", kAutomaton, kLuaAutomaton, 2000.0);
}
BENCHMARK(BM_Automaton)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Lists(benchmark::State& state)
{
    // One pass adds 20 * 12,497,500 for the i parts and 5,000 * 190 for the j parts, 250,900,000;
    // ten passes give the total.
    RunVM(state, "trees of ds_lists", kLists, kLuaLists, 2509000000.0);
}
BENCHMARK(BM_Lists)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Dijkstra(benchmark::State& state)
{
    RunVM(state, "shortest paths, ds_priority", kDijkstra, kLuaDijkstra, 18450979.0);
}
BENCHMARK(BM_Dijkstra)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Bfs(benchmark::State& state)
{
    RunVM(state, "breadth-first, ds_queue", kBfs, kLuaBfs, 6505609.0);
}
BENCHMARK(BM_Bfs)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Flood1D(benchmark::State& state)
{
    RunVM(state, "flood fill, 1-D array", kFlood1D, kLuaFlood1D, 3556945.0);
}
BENCHMARK(BM_Flood1D)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- constants that are not whole: gravity, friction, speeds ----
// A body falling and bouncing in a room on locals, and a thousand on arrays.
const char* kFalling =
    "var fx, fy, hs, vs, i; fx = 0; fy = 0; hs = 3.5; vs = 0; "
    "for (i = 0; i < 2000000; i += 1) { vs += 0.25; hs *= 0.99; fx += hs * 0.5; fy += vs; "
    "if (fy > 480.5) { fy = 480.5; vs = -vs * 0.75 } if (fx > 640.5) fx -= 640; if (hs < 0.05) hs = 3.5 } "
    "return floor(fx * 1000 + fy)";
// hs shrinks by a hundredth each step and jumps back to 3.5 below 0.05, so the body keeps moving
// to the right. The final floor turns position into a whole number that can be compared exactly.
const char* kLuaFalling =
    "local t0 = os.clock() local x, y, hs, vs = 0, 0, 3.5, 0 "
    "for i = 0, 1999999 do vs = vs + 0.25 hs = hs * 0.99 x = x + hs * 0.5 y = y + vs "
    "if y > 480.5 then y = 480.5 vs = -vs * 0.75 end if x > 640.5 then x = x - 640 end if hs < 0.05 then hs = 3.5 end end "
    "print(os.clock() - t0, math.floor(x * 1000 + y))";
// Element 700 starts at px = 60, py = 8 and vx = -3. The new speed and height are held in v and ny
// until the floor test has corrected them, then stored, so each array is written once more per
// step instead of twice on a bounce.
const char* kParticles =
    "var px, py, vx, vy, i, k, v, ny, s; "
    "for (i = 0; i < 1000; i += 1) { px[i] = i mod 640; py[i] = (i div 640) * 8; vx[i] = (i mod 7) - 3; vy[i] = 0 } "
    "for (k = 0; k < 1000; k += 1) for (i = 0; i < 1000; i += 1) { vy[i] += 0.25; vx[i] *= 0.99; "
    "v = vy[i] * 0.98; px[i] += vx[i] * 0.5; ny = py[i] + v * 0.5; "
    "if (ny > 480.5) { ny = 480.5; v = -v * 0.75 } vy[i] = v; py[i] = ny } "
    "s = 0; for (i = 0; i < 1000; i += 1) s += px[i] + py[i]; return floor(s)";
// The arrays are indexed from 0 here as well, so the Lua text follows the other line by line; only
// the names differ, with y for ny.
const char* kLuaParticles =
    "local t0 = os.clock() local px, py, vx, vy = {}, {}, {}, {} "
    "for i = 0, 999 do px[i] = i % 640 py[i] = (i // 640) * 8 vx[i] = (i % 7) - 3 vy[i] = 0 end "
    "for k = 0, 999 do for i = 0, 999 do vy[i] = vy[i] + 0.25 vx[i] = vx[i] * 0.99 "
    "local v = vy[i] * 0.98 px[i] = px[i] + vx[i] * 0.5 local y = py[i] + v * 0.5 "
    "if y > 480.5 then y = 480.5 v = -v * 0.75 end vy[i] = v py[i] = y end end "
    "local s = 0 for i = 0, 999 do s = s + px[i] + py[i] end print(os.clock() - t0, math.floor(s))";

void BM_Falling(benchmark::State& state)
{
    RunVM(state, "falling", kFalling, kLuaFalling, 491929.0);
}
BENCHMARK(BM_Falling)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Particles(benchmark::State& state)
{
    RunVM(state, "particles", kParticles, kLuaParticles, 749451.0);
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- a small Step event body on each of 10,000 instances ----
constexpr int kInstances = 10000;
// One timed iteration is therefore 100 * 10,000 = 1,000,000 executions of the body. kLuaStep and
// kLuaRealStep carry both counts in their texts and have to be changed along with these.
constexpr int kSteps = 100;
// x is the instance's own variable, not a local, so each run goes through instance variable
// access. An x of 600 becomes 601 and then 0.
const char* kStepBody = "x += 1; if (x > 600) x = 0;";
// Plain tables with the same start positions stand in for the instances. They are made before the
// clock starts, just as the instances are created before the timed loop.
const char* kLuaStep =
    "local things = {} for i = 1, 10000 do things[i] = { x = (i - 1) % 640, y = (i - 1) // 640 } end "
    "local t0 = os.clock() "
    "for step = 1, 100 do for i = 1, #things do local t = things[i] t.x = t.x + 1 if t.x > 600 then t.x = 0 end end end "
    "print(os.clock() - t0, things[1].x)";

// Each instance runs its create code (if any) once, then body for kSteps.
void RunInstanceStep(benchmark::State& state, const char* label, const char* create, const char* body,
                     const char* luaProgram)
{
    Setup();
    // -1 until the first call. The object and the lists are then set up once and shared by the
    // instance benchmarks.
    static int32_t object = -1;
    if (object < 0)
    {
        // Variable access is installed before any instance exists or any event body runs, as the
        // bodies read and write x and hs through it.
        Instance_InstallVariableAccess();
        Object_Init();
        g_RunState.newRoom = ROOM_REQUEST_NONE;
        g_RunState.lastInstanceId = 100000;
        object = Object_Add();
        // The lists are built after the object has been added, and before the first instance of it
        // is created.
        ObjectLists_Build();
    }
    std::vector<CInstance*> instances;
    // The instances fill rows of 640: number 1000 starts at x = 360, y = 1. The pointers are kept
    // so the timed loop walks a plain vector and does not measure the instance list.
    for (int i = 0; i < kInstances; ++i)
        instances.push_back(Command_CreateInstance(object, static_cast<float>(i % 640), static_cast<float>(i / 640)));
    CCode code(body, false);
    // Without create code this stays an empty text; the test below skips its compilation and the
    // loop after it its execution.
    CCode made(create ? create : "", false);
    if (!code.Compile("step") || (create && !made.Compile("create")))
    {
        state.SkipWithError("the event did not compile");
        return;
    }
    // Run once for each instance before the timing starts, so that variables such as hs exist when
    // the body first reads them.
    if (create)
        for (CInstance* inst : instances)
            Code_Execute(inst, inst, &made, nullptr);
    double best = -1;
    // The instances are not reset between iterations: each one goes on from the positions the last
    // left. No value is checked here, as the bodies return none and the result pointer is null.
    for (auto _ : state)
    {
        std::clock_t start = std::clock();
        for (int step = 0; step < kSteps; ++step)
            for (CInstance* inst : instances)
                Code_Execute(inst, inst, &code, nullptr);
        double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (best < 0 || seconds < best)
            best = seconds;
    }
    // Destroying comes first and the sweep of the active list second, once for all 10,000. The
    // pointers in the vector must not be used afterwards. This happens before Lua is started and
    // outside the timed part.
    for (CInstance* inst : instances)
        Command_DestroyInstance(inst);
    Instance_RemoveMarked(Instance_ActiveList());
    Report(state, label, best > 0 ? best : 0, BestLua(luaProgram));
}

void BM_InstanceStep(benchmark::State& state)
{
    // No create code is passed, because the body uses only the built-in x.
    RunInstanceStep(state, "instance step (100 steps of 10,000)", nullptr, kStepBody, kLuaStep);
}
BENCHMARK(BM_InstanceStep)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with a speed of the instance's own and constants that are not whole.
const char* kRealStepBody = "x += hs * 0.5; hs *= 0.99; if (x > 640.5) hs = -hs; if (hs < 0.01) hs += 2.5;";
// hs = 3 in each table matches the create code "hs = 3;". An object at x = 0 moves to 1.5 and its
// hs drops to 2.97. Past 640.5 hs turns negative and the next test adds 2.5 in the same step: 1
// becomes -1, then 1.5.
const char* kLuaRealStep =
    "local things = {} for i = 1, 10000 do things[i] = { x = (i - 1) % 640, y = (i - 1) // 640, hs = 3 } end "
    "local t0 = os.clock() "
    "for step = 1, 100 do for i = 1, #things do local t = things[i] t.x = t.x + t.hs * 0.5 t.hs = t.hs * 0.99 "
    "if t.x > 640.5 then t.hs = -t.hs end if t.hs < 0.01 then t.hs = t.hs + 2.5 end end end "
    "print(os.clock() - t0, things[1].x)";

void BM_InstanceStepReal(benchmark::State& state)
{
    // hs is not built in, so the create code has to give each instance its own before the first
    // step reads it.
    RunInstanceStep(state, "instance step, reals (100 steps of 10,000)", "hs = 3;", kRealStepBody, kLuaRealStep);
}
BENCHMARK(BM_InstanceStepReal)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
