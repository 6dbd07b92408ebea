// The idle Ohmling editor's drawing, headless on the software renderer: each
// frame clears and draws, in each of the room's three views, the 774 grid
// outlines the desktop controller draws (rectangles sharing the grid's
// top-left corner, black) and ten filled panels, then waits for the
// renderer. Draw calls per frame are reported beside the time.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Window/Window_Main.h"

namespace
{
bool Device()
{
    static int state = 0;
    if (state == 0)
        state = (Window_CreateMain(640, 480, "", 0) && GR_D3D_Init(640, 480, 0) && g_DeviceState.device) ? 1 : -1;
    return state == 1;
}

struct SView
{
    float x, y, w, h;
    int32_t px, py, pw, ph;
};
// The editor room's views: the grid, the part column and the tool column.
const SView kViews[3] = {{672, 32, 640, 480, 0, 0, 640, 480},
                         {608, 32, 32, 480, 608, 0, 32, 480},
                         {480, 32, 96, 480, 0, 0, 96, 480}};

void DrawView()
{
    GR_SetColour(0);
    GR_SetAlpha(1);
    for (int i = 0; i <= 1344; i += 32)
        for (int l = 0; l <= 544; l += 32)
            GR_Draw_Rectangle(672, 32, static_cast<float>(672 + i), static_cast<float>(32 + l), true);
    GR_SetColour(0xCC3333);
    for (int i = 0; i < 10; ++i)
        GR_Draw_Rectangle(484, static_cast<float>(36 + i * 32), 572, static_cast<float>(64 + i * 32), false);
}

void Frame()
{
    GR_D3D_SetViewPort(0, 0, 640, 480);
    Graphics::Clear(0xFFC0C0C0u, 1.0f, 0, 1);
    for (const SView& v : kViews)
    {
        GR_D3D_SetViewPort(v.px, v.py, v.pw, v.ph);
        GR_D3D_SetView(v.x, v.y, v.w, v.h, 0);
        DrawView();
    }
    GR_Batch_Flush();
    glFinish();
    GR_VertexBuffer_EndFrame();
}

void BM_EditorGrid(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    GR_D3D_StartFrame();
    GR_SetBlendMode(0);
    // The first frames make the device's programs and the renderer's shaders.
    for (int i = 0; i < 2; ++i)
        Frame();
    int32_t before = GR_Batch_Count();
    for (auto _ : state)
        Frame();
    GR_D3D_EndFrame(false);
    state.counters["draws_per_frame"] =
        static_cast<double>(GR_Batch_Count() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EditorGrid)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}  // namespace
