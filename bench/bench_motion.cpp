// Grid path search through a 256 x 256 maze: mp_grid_path's search against a
// plain breadth-first search over the same cells, in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/Motion/Motion_Grid.h"
#include "runtime/Path/CPath.h"

namespace
{
// Compares two searches for a route between opposite corners of the same maze, which is carved
// once and then kept. The engine's search gets the maze as a motion grid, while the plain one
// reads the blocked flags directly. Both number a cell as column * kSize + row, so code that
// touches the flags has to keep that order.
constexpr int32_t kSize = 256;

// A maze of one-cell corridors (odd cells) carved by a depth-first walk with
// a fixed random sequence; true = blocked.
const std::vector<bool>& Maze()
{
    static std::vector<bool> blocked;
    if (!blocked.empty())
        return blocked;
    blocked.assign(kSize * kSize, true);
    uint32_t seed = 12345;
    // The high half is used because the low bits of a generator with a power-of-two modulus repeat
    // after very short periods, and the modulo by n below would expose them.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    auto at = [](int32_t c, int32_t r) { return c * kSize + r; };
    std::vector<std::pair<int32_t, int32_t>> stack = {{1, 1}};
    blocked[at(1, 1)] = false;
    const int32_t steps[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    while (!stack.empty())
    {
        auto [c, r] = stack.back();
        int32_t open[4], n = 0;
        for (int32_t k = 0; k < 4; ++k)
        {
            int32_t nc = c + steps[k][0], nr = r + steps[k][1];
            // Steps of two from (1, 1) stay on odd cells, and these bounds make 253 the last one
            // reached, so the outer border stays blocked. A cell already open is refused, which
            // keeps the corridors free of loops and leaves one route between two cells.
            if (nc > 0 && nc < kSize - 1 && nr > 0 && nr < kSize - 1 && blocked[at(nc, nr)])
                open[n++] = k;
        }
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        int32_t k = open[next() % n];
        // Opens the wall between as well as the target: from (1, 1) the step {2, 0} opens (2, 1)
        // and (3, 1).
        blocked[at(c + steps[k][0] / 2, r + steps[k][1] / 2)] = false;
        blocked[at(c + steps[k][0], r + steps[k][1])] = false;
        stack.emplace_back(c + steps[k][0], r + steps[k][1]);
    }
    return blocked;
}

int32_t MazeGrid()
{
    static int32_t grid = -1;
    if (grid >= 0)
        return grid;
    grid = MPGrid_Create(0, 0, kSize, kSize, 1, 1);
    const std::vector<bool>& blocked = Maze();
    for (int32_t c = 0; c < kSize; ++c)
        for (int32_t r = 0; r < kSize; ++r)
            if (blocked[c * kSize + r])
                MPGrid_AddCell(grid, c, r);
    return grid;
}

void BM_GridPath(benchmark::State& state)
{
    int32_t grid = MazeGrid();
    CPath path;
    for (auto _ : state)
    {
        // With origin 0 and cells of size 1, coordinates equal cell numbers; kSize - 3 is 253, the
        // last carved column and row.
        bool found = MPGrid_Path(grid, &path, 1, 1, kSize - 3, kSize - 3, false);
        benchmark::DoNotOptimize(found);
    }
    state.counters["points"] = path.GetNumber();
}
BENCHMARK(BM_GridPath)->Unit(benchmark::kMillisecond);

// The same search written plainly: distances, a queue, the route back.
void BM_PlainBreadthFirst(benchmark::State& state)
{
    const std::vector<bool>& blocked = Maze();
    std::vector<int32_t> distance(kSize * kSize);
    // A cell is queued at most once, so one place per cell is enough and the indices need no
    // wrapping.
    std::vector<int32_t> queue(kSize * kSize);
    std::vector<std::pair<float, float>> route;
    const int32_t start = 1 * kSize + 1, goal = (kSize - 3) * kSize + (kSize - 3);
    for (auto _ : state)
    {
        std::fill(distance.begin(), distance.end(), 0);
        int32_t head = 0, tail = 0;
        // Distances start at 1 because 0 marks a cell not yet reached.
        distance[start] = 1;
        queue[tail++] = start;
        while (head < tail)
        {
            int32_t cell = queue[head++];
            if (cell == goal)
                break;
            int32_t c = cell / kSize, r = cell % kSize;
            // Edge neighbours become -1; without the test, cell 255 (column 0, row 255) plus one
            // would be 256, the top of column 1.
            const int32_t next[4] = {c > 0 ? cell - kSize : -1, c < kSize - 1 ? cell + kSize : -1, r > 0 ? cell - 1 : -1,
                                     r < kSize - 1 ? cell + 1 : -1};
            for (int32_t n : next)
                if (n >= 0 && !blocked[n] && distance[n] == 0)
                {
                    distance[n] = distance[cell] + 1;
                    queue[tail++] = n;
                }
        }
        route.clear();
        // Walks back from the goal by falling distance and stops at the start, whose distance is
        // 1. The start is not stored, hence the added one in the points counter.
        for (int32_t cell = goal; distance[cell] > 1;)
        {
            route.emplace_back(static_cast<float>(cell / kSize), static_cast<float>(cell % kSize));
            int32_t c = cell / kSize, r = cell % kSize;
            const int32_t next[4] = {c > 0 ? cell - kSize : -1, c < kSize - 1 ? cell + kSize : -1, r > 0 ? cell - 1 : -1,
                                     r < kSize - 1 ? cell + 1 : -1};
            for (int32_t n : next)
                if (n >= 0 && distance[n] == distance[cell] - 1)
                {
                    cell = n;
                    break;
                }
        }
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["points"] = static_cast<double>(route.size() + 1);
}
BENCHMARK(BM_PlainBreadthFirst)->Unit(benchmark::kMillisecond);
}  // namespace
