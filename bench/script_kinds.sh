#!/usr/bin/env bash
# TQL programs of each kind a game's scripts run (text building, array fill
# and sum, nested loops of locals with + * mod, script calls with three
# arguments, text-key maps; then repeat and switch, bitwise ops, div and
# flag logic, global variables, other instances' variables through ids and
# with, a long text walked character by character; a 100 KB text compared
# character by character with one-character texts, xorshift, popcount and
# flag bits, nested switch state machines, a cellular automaton on 2-D
# arrays, trees of ds_lists, shortest paths with ds_priority and a
# breadth-first search with ds_queue; memoised Collatz lengths in a map
# with number keys, dynamic programming over a ds_grid; a text split into
# words built up a character at a time, a walk over a map of text keys) as
# whole processes beside their Lua 5.4 twins.
# Each program is the Create event of a one-room game that then calls
# game_end(); the engine's figure is the process's user+sys CPU less that of
# the same game with an empty Create event, Lua's the same less an empty
# script. Runs alternate; the best of the rounds is kept on each side.
# BEFORE=build-dir adds a second engine build, alternated with the first.
#   bench/script_kinds.sh [rounds]   (BUILD=build-dir, BEFORE=build-dir,
#                                     KINDS="strings array nested calls map ...")
set -euo pipefail

. "$(dirname "$0")/lib.sh"
rounds=${1:-5}
kinds=${KINDS:-"strings array nested calls map control logic globals instances longtext textwalk bits states automaton lists dijkstra bfs listtrees memo gridsum words mapwalk"}
builds=("$build")
if [ -n "${BEFORE:-}" ]; then builds=("$(cd "$BEFORE" && pwd)" "$build"); fi
for b in "${builds[@]}"; do
  bench_require script_kinds "$b/src/programs/tessary" "$b/tools/gamedata/gamedata-pack"
done
command -v lua5.4 > /dev/null || { echo "script_kinds: lua5.4 is missing (tools/install-deps)" >&2; exit 1; }
export SDL_VIDEODRIVER=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each kind: the TQL program (its result in r) and its Lua twin (prints r).
declare -A tql lua
tql[strings]='var i, s, t, r; r = 0;
for (i = 0; i < 300000; i += 1) {
  s = "item" + string(i) + "_x"; t = string_upper(s);
  r += string_length(t) + string_pos("_", t);
  r += string_length(string_replace_all(t, "ITEM", "it"));
  if (string_char_at(t, 1) == "I") r += 1;
  r += string_length(string_copy(s, 2, 3));
}'
lua[strings]='local r = 0
for i = 0, 299999 do
  local s = "item" .. tostring(i) .. "_x" local t = string.upper(s)
  r = r + #t + (string.find(t, "_", 1, true) or 0)
  r = r + #(string.gsub(t, "ITEM", "it"))
  if string.sub(t, 1, 1) == "I" then r = r + 1 end
  r = r + #string.sub(s, 2, 4)
end
print(r)'
tql[array]='var a, i, r; a = 0;
for (i = 0; i < 1000000; i += 1) a[i] = i * 3;
r = 0; for (i = 0; i < 1000000; i += 1) r += a[i];'
lua[array]='local a = {}
for i = 0, 999999 do a[i + 1] = i * 3 end
local r = 0 for i = 0, 999999 do r = r + a[i + 1] end
print(r)'
tql[nested]='var i, j, r, t; r = 0;
for (i = 0; i < 4000; i += 1) for (j = 0; j < 5000; j += 1) { t = i * j + j; r = (r + t mod 7) mod 1000003 }'
lua[nested]='local r = 0
for i = 0, 3999 do for j = 0, 4999 do local t = i * j + j r = (r + t % 7) % 1000003 end end
print(r)'
tql[calls]='var i, r; r = 0;
for (i = 0; i < 5000000; i += 1) { r = mix3(r, i, 2) mod 1000000; r += clamp3(i, 10, 20) }'
lua[calls]='local function mix3(a, b, c) return a + b * c end
local function clamp3(v, lo, hi) if v < lo then return lo end if v > hi then return hi end return v end
local r = 0
for i = 0, 4999999 do r = mix3(r, i, 2) % 1000000 r = r + clamp3(i, 10, 20) end
print(r)'
tql[map]='var m, i, r; m = ds_map_create();
for (i = 0; i < 100000; i += 1) ds_map_add(m, "k" + string(i), i);
r = 0; for (i = 0; i < 300000; i += 1) r += ds_map_find_value(m, "k" + string(i mod 100000));
ds_map_destroy(m);'
lua[map]='local m = {}
for i = 0, 99999 do m["k" .. i] = i end
local r = 0 for i = 0, 299999 do r = r + m["k" .. (i % 100000)] end
print(r)'
tql[control]='var r, n, k; r = 0; n = 0;
repeat (1000000) { n += 1; k = n mod 5; switch (k) { case 0: r += 1; break; case 1: r += 3; break; case 2: r -= 1; break; default: r += 2; } }'
lua[control]='local r, n = 0, 0
for _ = 1, 1000000 do n = n + 1 local k = n % 5 if k == 0 then r = r + 1 elseif k == 1 then r = r + 3 elseif k == 2 then r = r - 1 else r = r + 2 end end
print(r)'
tql[logic]='var i, r, a, b; r = 0;
for (i = 0; i < 2000000; i += 1) { a = i & 255; b = i div 7; if (a > 100 && b mod 2 == 0 || a == 3) r += 1; else if (!(a < 50)) r ^= a; r = r | (b & 1) }'
lua[logic]='local r = 0
for i = 0, 1999999 do local a = i & 255 local b = i // 7 if (a > 100 and b % 2 == 0) or a == 3 then r = r + 1 elseif not (a < 50) then r = r ~ a end r = r | (b & 1) end
print(r)'
tql[globals]='var i, r; global.cnt = 0; global.acc = 0;
for (i = 0; i < 2000000; i += 1) { global.cnt += 1; global.acc = (global.acc + global.cnt * 3) mod 10007; }
r = global.acc;'
lua[globals]='G = {cnt = 0, acc = 0}
for i = 0, 1999999 do G.cnt = G.cnt + 1 G.acc = (G.acc + G.cnt * 3) % 10007 end
print(G.acc)'
tql[instances]='var i, n, o, r, ids; for (i = 0; i < 2000; i += 1) { ids[i] = instance_create(i, 0, obj_thing); ids[i].hp = i; }
for (n = 0; n < 100; n += 1) with (obj_thing) { hp += 1; x += 0.5 }
r = 0; for (i = 0; i < 300000; i += 1) { o = ids[i mod 2000]; o.hp += 1; r += o.hp + o.x; }'
lua[instances]='local objs = {} for i = 0, 1999 do objs[i] = {x = i, y = 0, hp = i} end
for n = 0, 99 do for i = 0, 1999 do local o = objs[i] o.hp = o.hp + 1 o.x = o.x + 0.5 end end
local r = 0 for i = 0, 299999 do local o = objs[i % 2000] o.hp = o.hp + 1 r = r + o.hp + o.x end
print(r)'
tql[longtext]='var s, i, r, c; s = string_repeat("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 770); r = 0;
for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); if (c == "A" || c == "E") r += 1; r += ord(c) }'
lua[longtext]='local s, r = string.rep("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 770), 0
for i = 1, #s do local c = string.sub(s, i, i) if c == "A" or c == "E" then r = r + 1 end r = r + string.byte(c) end
print(r)'
tql[textwalk]='var r, s, n, i, p, c, na, ne, nsp, nd; s = string_repeat("the quick brown fox jumps over the lazy dog. ", 2223);
na = 0; ne = 0; nsp = 0; nd = 0; n = string_length(s);
for (p = 0; p < 20; p += 1) for (i = 1; i <= n; i += 1) { c = string_char_at(s, i);
  if (c == "a") na += 1; else if (c == "e") ne += 1; else if (c == " ") nsp += 1; else if (c == ".") nd += 1; }
r = na + ne * 3 + nsp * 5 + nd * 7;'
lua[textwalk]='local s = string.rep("the quick brown fox jumps over the lazy dog. ", 2223)
local na, ne, nsp, nd = 0, 0, 0, 0
for p = 1, 20 do for i = 1, #s do local c = string.sub(s, i, i)
  if c == "a" then na = na + 1 elseif c == "e" then ne = ne + 1 elseif c == " " then nsp = nsp + 1 elseif c == "." then nd = nd + 1 end end end
print(na + ne * 3 + nsp * 5 + nd * 7)'
tql[bits]='var r, h, i, v, c, f; h = 123456789; r = 0; f = 0;
for (i = 0; i < 1000000; i += 1) {
  h = h ^ (h << 13); h = h ^ (h >> 17); h = h ^ (h << 5);
  v = h & 65535; c = 0; while (v != 0) { v = v & (v - 1); c += 1; }
  f = f | (1 << (c & 15)); if ((f & 255) == 255) { f = 0; r += 1; }
  r += c;
}
r += f;'
lua[bits]='local x, r, f = 123456789, 0, 0
for i = 0, 999999 do
  local v = (x ~ (x << 13)) & 0xFFFFFFFF if v >= 0x80000000 then v = v - 0x100000000 end x = v
  x = x ~ (x // 131072)
  v = (x ~ (x << 5)) & 0xFFFFFFFF if v >= 0x80000000 then v = v - 0x100000000 end x = v
  v = x & 65535 local c = 0
  while v ~= 0 do v = v & (v - 1) c = c + 1 end
  f = f | (1 << (c & 15)) if (f & 255) == 255 then f = 0 r = r + 1 end
  r = r + c
end
print(r + f)'
tql[states]='var r, s, i, k; s = 0; r = 0;
for (i = 0; i < 6000000; i += 1) {
  k = (i * 7 + s) mod 4;
  switch (s) {
    case 0: switch (k) { case 0: s = 1; break; case 1: s = 2; break; default: r += 1; } break;
    case 1: switch (k) { case 2: s = 0; r += 3; break; case 3: s = 2; break; default: r -= 1; } break;
    case 2: switch (k) { case 0: s = 3; break; default: s = 0; r += 2; } break;
    default: s = 0; r += k;
  }
}'
lua[states]='local s, r = 0, 0
for i = 0, 5999999 do
  local k = (i * 7 + s) % 4
  if s == 0 then if k == 0 then s = 1 elseif k == 1 then s = 2 else r = r + 1 end
  elseif s == 1 then if k == 2 then s = 0 r = r + 3 elseif k == 3 then s = 2 else r = r - 1 end
  elseif s == 2 then if k == 0 then s = 3 else s = 0 r = r + 2 end
  else s = 0 r = r + k end
end
print(r)'
tql[automaton]='var r, a, b, w, g, i, j, n; w = 100;
for (i = 0; i < w; i += 1) for (j = 0; j < w; j += 1) { a[i, j] = ((i * 7 + j * 13) mod 5 == 0); b[i, j] = 0; }
for (g = 0; g < 100; g += 1) {
  for (i = 1; i < w - 1; i += 1) for (j = 1; j < w - 1; j += 1) {
    n = a[i - 1, j - 1] + a[i - 1, j] + a[i - 1, j + 1] + a[i, j - 1] + a[i, j + 1] + a[i + 1, j - 1] + a[i + 1, j] + a[i + 1, j + 1];
    if (a[i, j]) b[i, j] = (n == 2 || n == 3); else b[i, j] = (n == 3);
  }
  for (i = 1; i < w - 1; i += 1) for (j = 1; j < w - 1; j += 1) a[i, j] = b[i, j];
}
r = 0; for (i = 0; i < w; i += 1) for (j = 0; j < w; j += 1) r += a[i, j];'
lua[automaton]='local w, a, b = 100, {}, {}
for i = 0, w - 1 do a[i] = {} b[i] = {} for j = 0, w - 1 do a[i][j] = ((i * 7 + j * 13) % 5 == 0) and 1 or 0 b[i][j] = 0 end end
for g = 1, 100 do
  for i = 1, w - 2 do local u, m, d = a[i - 1], a[i], a[i + 1] for j = 1, w - 2 do
    local n = u[j - 1] + u[j] + u[j + 1] + m[j - 1] + m[j + 1] + d[j - 1] + d[j] + d[j + 1]
    if m[j] ~= 0 then b[i][j] = (n == 2 or n == 3) and 1 or 0 else b[i][j] = (n == 3) and 1 or 0 end end end
  for i = 1, w - 2 do for j = 1, w - 2 do a[i][j] = b[i][j] end end
end
local r = 0 for i = 0, w - 1 do for j = 0, w - 1 do r = r + a[i][j] end end
print(r)'
tql[lists]='var r, root, i, j, l, n, p; root = ds_list_create();
for (i = 0; i < 5000; i += 1) { l = ds_list_create(); for (j = 0; j < 20; j += 1) ds_list_add(l, i + j); ds_list_add(root, l); }
r = 0; n = ds_list_size(root);
for (p = 0; p < 10; p += 1) for (i = 0; i < n; i += 1) { l = ds_list_find_value(root, i); for (j = 0; j < ds_list_size(l); j += 1) r += ds_list_find_value(l, j); }
for (i = 0; i < n; i += 1) ds_list_destroy(ds_list_find_value(root, i)); ds_list_destroy(root);'
lua[lists]='local root = {}
for i = 0, 4999 do local l = {} for j = 0, 19 do l[#l + 1] = i + j end root[#root + 1] = l end
local r = 0
for p = 1, 10 do for i = 1, #root do local l = root[i] for j = 1, #l do r = r + l[j] end end end
print(r)'
tql[dijkstra]='var r, w, n, dist, done, pq, c, cx, cy, d, nx, ny, e, nd; w = 175; n = w * w;
for (c = 0; c < n; c += 1) { dist[c] = -1; done[c] = false; }
pq = ds_priority_create(); dist[0] = 0; ds_priority_add(pq, 0, 0);
while (ds_priority_size(pq) > 0) {
  c = ds_priority_delete_min(pq);
  if (!done[c]) { done[c] = true; cx = c mod w; cy = c div w;
    for (d = 0; d < 4; d += 1) {
      nx = cx; ny = cy;
      if (d == 0) nx = cx + 1; else if (d == 1) nx = cx - 1; else if (d == 2) ny = cy + 1; else ny = cy - 1;
      if (nx >= 0 && nx < w && ny >= 0 && ny < w) {
        e = ny * w + nx; nd = dist[c] + 1 + (nx * 7 + ny * 3) mod 9;
        if (dist[e] < 0 || nd < dist[e]) { dist[e] = nd; ds_priority_add(pq, e, nd); }
      }
    }
  }
}
ds_priority_destroy(pq);
r = 0; for (c = 0; c < n; c += 1) r += dist[c];'
lua[dijkstra]='local w = 175 local n = w * w
local dist, done = {}, {}
for c = 0, n - 1 do dist[c] = -1 done[c] = false end
local heap, hp = {}, {} -- binary heap of cells by priority
local size = 0
local function push(c, p) size = size + 1 local k = size heap[k] = c hp[k] = p
  while k > 1 do local q = k // 2 if hp[q] <= hp[k] then break end heap[q], heap[k] = heap[k], heap[q] hp[q], hp[k] = hp[k], hp[q] k = q end end
local function pop() local c = heap[1] heap[1] = heap[size] hp[1] = hp[size] heap[size] = nil hp[size] = nil size = size - 1
  local k = 1 while true do local l = 2 * k local m = k
    if l <= size and hp[l] < hp[m] then m = l end if l + 1 <= size and hp[l + 1] < hp[m] then m = l + 1 end
    if m == k then break end heap[m], heap[k] = heap[k], heap[m] hp[m], hp[k] = hp[k], hp[m] k = m end return c end
dist[0] = 0 push(0, 0)
while size > 0 do
  local c = pop()
  if not done[c] then done[c] = true
    local x, y = c % w, c // w
    for d = 0, 3 do
      local nx, ny = x, y
      if d == 0 then nx = x + 1 elseif d == 1 then nx = x - 1 elseif d == 2 then ny = y + 1 else ny = y - 1 end
      if nx >= 0 and nx < w and ny >= 0 and ny < w then
        local e = ny * w + nx local cost = 1 + (nx * 7 + ny * 3) % 9
        local nd = dist[c] + cost
        if dist[e] < 0 or nd < dist[e] then dist[e] = nd push(e, nd) end
      end
    end
  end
end
local r = 0 for c = 0, n - 1 do r = r + dist[c] end
print(r)'
tql[bfs]='var r, w, n, dist, q, c, cx, cy, e; w = 200; n = w * w;
for (c = 0; c < n; c += 1) { cx = c mod w; cy = c div w; if ((cx mod 7 == 3 && cy mod 11 != 5) || (cy mod 13 == 6 && cx mod 17 != 2)) dist[c] = -2; else dist[c] = -1; }
q = ds_queue_create(); dist[0] = 0; ds_queue_enqueue(q, 0);
while (!ds_queue_empty(q)) {
  c = ds_queue_dequeue(q); cx = c mod w; cy = c div w;
  if (cx + 1 < w) { e = c + 1; if (dist[e] == -1) { dist[e] = dist[c] + 1; ds_queue_enqueue(q, e); } }
  if (cx > 0) { e = c - 1; if (dist[e] == -1) { dist[e] = dist[c] + 1; ds_queue_enqueue(q, e); } }
  if (cy + 1 < w) { e = c + w; if (dist[e] == -1) { dist[e] = dist[c] + 1; ds_queue_enqueue(q, e); } }
  if (cy > 0) { e = c - w; if (dist[e] == -1) { dist[e] = dist[c] + 1; ds_queue_enqueue(q, e); } }
}
ds_queue_destroy(q);
r = 0; for (c = 0; c < n; c += 1) if (dist[c] > 0) r += dist[c];'
lua[bfs]='local w = 200 local n = w * w
local dist = {}
for c = 0, n - 1 do local x, y = c % w, c // w dist[c] = ((x % 7 == 3 and y % 11 ~= 5) or (y % 13 == 6 and x % 17 ~= 2)) and -2 or -1 end
local q, head, tail = {}, 1, 1
dist[0] = 0 q[tail] = 0 tail = tail + 1
while head < tail do
  local c = q[head] head = head + 1
  local x, y = c % w, c // w
  local e
  if x + 1 < w then e = c + 1 if dist[e] == -1 then dist[e] = dist[c] + 1 q[tail] = e tail = tail + 1 end end
  if x > 0 then e = c - 1 if dist[e] == -1 then dist[e] = dist[c] + 1 q[tail] = e tail = tail + 1 end end
  if y + 1 < w then e = c + w if dist[e] == -1 then dist[e] = dist[c] + 1 q[tail] = e tail = tail + 1 end end
  if y > 0 then e = c - w if dist[e] == -1 then dist[e] = dist[c] + 1 q[tail] = e tail = tail + 1 end end
end
local r = 0 for c = 0, n - 1 do if dist[c] > 0 then r = r + dist[c] end end
print(r)'
# A tree of 20,000 live lists (each holds its number, then its children)
# built, walked from the root and destroyed, twenty times: every list made
# while thousands are live, and the handles freed and taken again.
tql[listtrees]='var k, i, l, lists, stack, sp, cur, n, j, r; r = 0;
for (k = 0; k < 20; k += 1) {
  lists[0] = ds_list_create(); ds_list_add(lists[0], 0);
  for (i = 1; i < 20000; i += 1) { l = ds_list_create(); ds_list_add(l, i); ds_list_add(lists[(i - 1) div 4], l); lists[i] = l; }
  stack[0] = lists[0]; sp = 1;
  while (sp > 0) { sp -= 1; cur = stack[sp]; r += ds_list_find_value(cur, 0); n = ds_list_size(cur);
    for (j = 1; j < n; j += 1) { stack[sp] = ds_list_find_value(cur, j); sp += 1; } }
  for (i = 0; i < 20000; i += 1) ds_list_destroy(lists[i]);
}'
lua[listtrees]='local r = 0
for k = 1, 20 do
  local lists = {} lists[0] = {0}
  for i = 1, 19999 do local l = {i} local p = lists[(i - 1) // 4] p[#p + 1] = l lists[i] = l end
  local stack, sp = {lists[0]}, 1
  while sp > 0 do local cur = stack[sp] sp = sp - 1 r = r + cur[1]
    for j = 2, #cur do sp = sp + 1 stack[sp] = cur[j] end end
end
print(r)'
# Collatz lengths below 300,000, each ended at the first number already
# known: a map with 300,000 number keys, mostly asked about keys it lacks.
tql[memo]='var m, i, n, c, r; m = ds_map_create(); r = 0;
for (i = 1; i < 300000; i += 1) { n = i; c = 0;
  while (n != 1) { if (ds_map_exists(m, n)) { c += ds_map_find_value(m, n); n = 1; }
    else { if (n mod 2 == 0) n = n / 2; else n = 3 * n + 1; c += 1; } }
  ds_map_add(m, i, c); r += c; }
ds_map_destroy(m);'
lua[memo]='local m = {} local r = 0
for i = 1, 299999 do local n, c = i, 0
  while n ~= 1 do local v = m[n] if v then c = c + v n = 1 else if n % 2 == 0 then n = n // 2 else n = 3 * n + 1 end c = c + 1 end end
  m[i] = c r = r + c end
print(r)'
# Dynamic programming over a 300 x 300 grid, each cell from its left and
# upper neighbours, thirty times.
tql[gridsum]='var g, w, h, gx, gy, k, r; w = 300; h = 300; g = ds_grid_create(w, h);
for (gx = 0; gx < w; gx += 1) ds_grid_set(g, gx, 0, 1);
for (gy = 0; gy < h; gy += 1) ds_grid_set(g, 0, gy, 1);
for (k = 0; k < 30; k += 1) for (gy = 1; gy < h; gy += 1) for (gx = 1; gx < w; gx += 1)
  ds_grid_set(g, gx, gy, (ds_grid_get(g, gx - 1, gy) + ds_grid_get(g, gx, gy - 1) + k) mod 1000);
r = 0; for (gx = 0; gx < w; gx += 1) r += ds_grid_get(g, gx, h - 1);
ds_grid_destroy(g);'
lua[gridsum]='local w, h = 300, 300 local g = {}
for x = 0, w - 1 do g[x] = {} for y = 0, h - 1 do g[x][y] = 0 end end
for x = 0, w - 1 do g[x][0] = 1 end
for y = 0, h - 1 do g[0][y] = 1 end
for k = 0, 29 do for y = 1, h - 1 do for x = 1, w - 1 do
  g[x][y] = (g[x - 1][y] + g[x][y - 1] + k) % 1000 end end end
local r = 0 for x = 0, w - 1 do r = r + g[x][h - 1] end
print(r)'
# A text split into words a character at a time, each word built up in a
# local; a walk over a map of text keys reading each key's value.
tql[words]='var s, i, n, c, w, r; s = string_repeat("alpha beta gamma delta epsilon ", 40000); n = string_length(s); r = 0; w = "";
for (i = 1; i <= n; i += 1) { c = string_char_at(s, i); if (c == " ") { r += string_length(w); if (w == "gamma") r += 100; w = ""; } else w += c; }'
lua[words]='local s = string.rep("alpha beta gamma delta epsilon ", 40000) local r, w = 0, ""
for i = 1, #s do local c = string.sub(s, i, i) if c == " " then r = r + #w if w == "gamma" then r = r + 100 end w = "" else w = w .. c end end
print(r)'
tql[mapwalk]='var m, i, k, r; m = ds_map_create(); r = 0;
for (i = 0; i < 50000; i += 1) ds_map_add(m, "key" + string(i), i);
repeat (10) { k = ds_map_find_first(m); for (i = 0; i < ds_map_size(m); i += 1) { r += ds_map_find_value(m, k); k = ds_map_find_next(m, k); } }
ds_map_destroy(m);'
lua[mapwalk]='local m = {} local r = 0
for i = 0, 49999 do m["key" .. i] = i end
for _ = 1, 10 do for k in pairs(m) do r = r + m[k] end end
print(r)'
for k in $kinds; do
  [ -n "${tql[$k]:-}" ] || { echo "script_kinds: no kind $k (of: $kinds)" >&2; exit 1; }
done

# cpu <out> <program>...: user+sys seconds of the process and what it waited
# for, its stdout to <out>.
cat > "$work/cpu.py" <<'PY'
import resource, subprocess, sys
before = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1], "w") as out:
    subprocess.run(sys.argv[2:], stdout=out, stderr=subprocess.DEVNULL)
after = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f" % (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime))
PY
cpu() { python3 "$work/cpu.py" "$@"; }

game() {  # game <build> <file> <create-source>
  mkdir -p "$2.d"
  python3 - "$3" "$2.d/game.json" <<'PY'
import json, sys
create, out = sys.argv[1], sys.argv[2]
run = {"name": "obj_run", "events": {"0": [{"number": 0, "source": create}]}}
scripts = [{"name": "mix3", "source": "return argument0 + argument1 * argument2"},
           {"name": "clamp3", "source": "if (argument0 < argument1) return argument1; "
                                        "if (argument0 > argument2) return argument2; return argument0"}]
room = {"name": "room_bench", "caption": "", "width": 64, "height": 64, "speed": 60,
        "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}]}
g = {"general": {"gameName": "script_kinds", "width": 64, "height": 64, "lastInstanceId": 100001, "roomOrder": [0]},
     "objects": [run, {"name": "obj_thing", "events": {}}], "scripts": scripts, "rooms": [room]}
json.dump(g, open(out, "w"))
PY
  "$1/tools/gamedata/gamedata-pack" "$2.d" "$2" > /dev/null
}

engine_run() {  # engine_run <build> <game> -> CPU seconds; the result to $work/result
  : > "$work/out.txt"
  cpu /dev/null "$1/src/programs/tessary" -game "$2" -noaudio -output "$work/out.txt"
  sed -n 's/.*result=\(.*\)/\1/p' "$work/out.txt" | tail -1 > "$work/result"
}
lua_run() {  # lua_run <file> -> CPU seconds; the result to $work/result
  cpu "$work/result" lua5.4 "$1"
}

for i in "${!builds[@]}"; do
  game "${builds[$i]}" "$work/empty$i.win" 'game_end();'
  for k in $kinds; do
    game "${builds[$i]}" "$work/$k$i.win" "${tql[$k]}
show_debug_message(\"result=\" + string(r)); game_end();"
  done
done
echo 'local r = 0' > "$work/empty.lua"
for k in $kinds; do printf '%s\n' "${lua[$k]}" > "$work/$k.lua"; done

# Each round runs every empty program and every kind once on each side.
for _ in $(seq "$rounds"); do
  lua_run "$work/empty.lua" >> "$work/lua.empty"
  for i in "${!builds[@]}"; do engine_run "${builds[$i]}" "$work/empty$i.win" >> "$work/e$i.empty"; done
  for k in $kinds; do
    lua_run "$work/$k.lua" >> "$work/lua.$k"
    want=$(cat "$work/result")
    for i in "${!builds[@]}"; do
      engine_run "${builds[$i]}" "$work/$k$i.win" >> "$work/e$i.$k"
      got=$(cat "$work/result")
      # The engine prints whole numbers as reals; compare as numbers.
      if ! awk -v a="$got" -v b="$want" 'BEGIN { exit !(a != "" && a + 0 == b + 0) }'; then
        echo "script_kinds: $k on ${builds[$i]} gave '$got', Lua $want" >&2
        exit 1
      fi
    done
  done
done

le=$(best < "$work/lua.empty")
if [ ${#builds[@]} -eq 2 ]; then
  printf '%-8s %10s %10s %10s %8s %8s\n' kind before_s engine_s lua_s before engine
  printf '%-8s %10s %10s %10s %8s %8s\n' empty "$(best < "$work/e0.empty")" "$(best < "$work/e1.empty")" "$le" "" ""
else
  printf '%-8s %10s %10s %8s\n' kind engine_s lua_s ratio
  printf '%-8s %10s %10s %8s\n' empty "$(best < "$work/e0.empty")" "$le" ""
fi
for k in $kinds; do
  l=$(best < "$work/lua.$k")
  cols=()
  for i in "${!builds[@]}"; do
    cols+=("$(awk -v t="$(best < "$work/e$i.$k")" -v z="$(best < "$work/e$i.empty")" 'BEGIN { print t - z }')")
  done
  awk -v k="$k" -v l="$l" -v z="$le" -v cs="${cols[*]}" 'BEGIN {
    n = split(cs, c, " "); l -= z
    printf "%-8s", k
    for (i = 1; i <= n; i++) printf " %10.3f", c[i]
    printf " %10.3f", l
    for (i = 1; i <= n; i++) printf " %7.2fx", (l > 0 ? c[i] / l : 0)
    printf "\n" }'
done
