// Whole frames of N textured 32 x 32 quads at fixed pseudo-random places in a
// 640 x 480 window, vsync off: the scene of the usual "bunnymark", drawn
// through the path sprites use (Texture_Draw between the frame's begin and
// its presented end), beside a minimal hand-written GL loop drawing the same
// quads into the same window. bench/bunnymark.sh runs another engine's
// bunnymark next to it and prints the ratio.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/Window/Window_Main.h"
#include "platform/sdl/SDLWindow.h"

namespace
{
bool Device()
{
    static int state = 0;
    if (state == 0)
        state = (Window_CreateMain(640, 480, "", 0) && GR_D3D_Init(640, 480, 0) && g_DeviceState.device) ? 1 : -1;
    return state == 1;
}

// The same gradient as the other bunnymark: red across, green down, blue half.
std::vector<uint32_t> Pixels(uint32_t alpha)
{
    std::vector<uint32_t> px(32 * 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            px[y * 32 + x] = alpha << 24 | (x * 255 / 32) << 16 | (y * 255 / 32) << 8 | 128u;
    return px;
}

int32_t Texture(bool translucent)
{
    static int32_t ids[2] = {-1, -1};
    int32_t& id = ids[translucent ? 1 : 0];
    if (id < 0)
    {
        std::vector<uint32_t> px = Pixels(translucent ? 128u : 255u);
        id = Texture_CreateFromPixels(32, 32, px.data(), px.size() * 4);
    }
    return id;
}

// Fixed positions in [0, 608] x [0, 448], the same every run.
struct SPlace
{
    float x, y;
};

std::vector<SPlace> Places(int n)
{
    std::vector<SPlace> p(static_cast<size_t>(n));
    uint32_t s = 12345u;
    auto next = [&s](uint32_t range) {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>((s >> 8) % (range + 1));
    };
    for (SPlace& q : p)
    {
        q.x = next(608);
        q.y = next(448);
    }
    return p;
}

void Counters(benchmark::State& state, int n)
{
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["quads_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void EngineFrames(benchmark::State& state, bool translucent)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen or run under X)");
        return;
    }
    int n = static_cast<int>(state.range(0));
    int32_t id = Texture(translucent);
    std::vector<SPlace> places = Places(n);
    GR_SetBlendMode(0);
    auto frame = [&] {
        GR_D3D_StartFrame();
        Graphics::Clear(0xFF000000u, 1.0f, 0, 1);
        for (const SPlace& p : places)
            Texture_Draw(id, p.x, p.y);
        GR_D3D_EndFrame(true);
    };
    // Programs are made on first use, by the device and by the renderer.
    for (int i = 0; i < 3; ++i)
        frame();
    glFinish();
    for (auto _ : state)
        frame();
    // Frames still queued count against the run.
    glFinish();
    Counters(state, n);
}

void BM_Bunnymark(benchmark::State& state)
{
    EngineFrames(state, false);
}
BENCHMARK(BM_Bunnymark)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BunnymarkTranslucent(benchmark::State& state)
{
    EngineFrames(state, true);
}
BENCHMARK(BM_BunnymarkTranslucent)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* kVS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTex;
out vec4 vColour;
out vec2 vTex;
void main() {
    gl_Position = vec4(aPos.x / 320.0 - 1.0, 1.0 - aPos.y / 240.0, 0.0, 1.0);
    vColour = aColour;
    vTex = aTex;
})";
const char* kFS = R"(#version 330 core
in vec4 vColour;
in vec2 vTex;
uniform sampler2D uTex;
out vec4 oColour;
void main() { oColour = texture(uTex, vTex) * vColour; })";

GLuint Compile(GLenum kind, const char* text)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

struct SRawVertex
{
    float x, y;
    uint32_t colour;
    float u, v;
};

// The least a GL program can do for the scene: one buffer upload and one
// blended draw a frame straight into the window, then swap.
void BM_BunnymarkHandWrittenGL(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen or run under X)");
        return;
    }
    int n = static_cast<int>(state.range(0));
    std::vector<SPlace> places = Places(n);
    GR_D3D_StartFrame();
    GR_D3D_EndFrame(true);  // the window is shown by the first present
    GLuint program = glCreateProgram();
    GLuint vs = Compile(GL_VERTEX_SHADER, kVS), fs = Compile(GL_FRAGMENT_SHADER, kFS);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLuint tex, vao, vbo, ibo;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    std::vector<uint32_t> px = Pixels(255);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    std::vector<uint32_t> indices(static_cast<size_t>(n) * 6);
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i)
    {
        const uint32_t q[6] = {0, 1, 2, 2, 3, 0};
        for (int k = 0; k < 6; ++k)
            indices[i * 6 + k] = i * 4 + q[k];
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SRawVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SRawVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SRawVertex), reinterpret_cast<void*>(12));
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    glBindSampler(0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, 640, 480);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    std::vector<SRawVertex> vertices(static_cast<size_t>(n) * 4);
    SPlatformWindow* window = Window_GetPlatformWindow();
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < n; ++i)
        {
            float x = places[i].x, y = places[i].y;
            SRawVertex* v = &vertices[static_cast<size_t>(i) * 4];
            v[0] = {x, y, 0xFFFFFFFFu, 0, 0};
            v[1] = {x + 32, y, 0xFFFFFFFFu, 1, 0};
            v[2] = {x + 32, y + 32, 0xFFFFFFFFu, 1, 1};
            v[3] = {x, y + 32, 0xFFFFFFFFu, 0, 1};
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SRawVertex)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
        PlatformWindow_SwapBuffers(window, false);
    }
    glFinish();
    Counters(state, n);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(1, &tex);
    glDeleteProgram(program);
    // The device does not know what this loop changed behind it: it runs
    // last (registration order), and the script runs each in its own process.
}
BENCHMARK(BM_BunnymarkHandWrittenGL)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
