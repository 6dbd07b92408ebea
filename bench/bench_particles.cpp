// 10,000 particles with gravity, wiggles and colour blending: the update
// alone, update and draw on the software renderer, and beside them the same
// 32 x 32 quads through the engine's batcher and through a minimal
// hand-written GL loop, so the figures come from one run.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <vector>

#include "core/Random/Random.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "scene/Particle/Particle.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/Window/Window_Main.h"

namespace
{
constexpr int kParticles = 10000;

bool Device()
{
    static int state = 0;
    if (state == 0)
    {
        state = (Window_CreateMain(640, 480, "", 0) && GR_D3D_Init(640, 480, 0) && g_DeviceState.device) ? 1 : -1;
        if (state == 1)
        {
            Texture_SetBuiltInTable(Particle_BuiltInImageTable());
            GR_D3D_StartFrame();
            Particle_CreateShapeTextures();
            GR_D3D_EndFrame(false);
        }
    }
    return state == 1;
}

float QuadX(int i) { return static_cast<float>((i * 37) % 608) + 16; }
float QuadY(int i) { return static_cast<float>((i * 53) % 448) + 16; }

// A system of 10,000 disks, 32 x 32 each, at the quads' centres. With
// `moving`, they fall under gravity, wiggle and blend three colours.
int32_t MakeSystem(bool moving)
{
    Particle_Init();
    Random_Seed(1);
    int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
    ParticleType_Shape(t, 1);
    ParticleType_Size(t, 0.5f, 0.5f, 0, moving ? 0.1f : 0);
    ParticleType_Life(t, 1000000, 1000000);
    ParticleType_Alpha3(t, 1, 0.8f, 0.5f);
    ParticleType_Colour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    if (moving)
    {
        ParticleType_Speed(t, 1, 2, 0, 0.5f);
        ParticleType_Direction(t, 0, 360, 0, 15);
        ParticleType_Gravity(t, 0.05f, 270);
        ParticleType_Orientation(t, 0, 0, 1, 5, false);
    }
    for (int i = 0; i < kParticles; ++i)
        ParticleSystem_CreateParticles(s, QuadX(i), QuadY(i), t, 1);
    return s;
}

void BM_ParticleUpdate(benchmark::State& state)
{
    int32_t s = MakeSystem(true);
    for (auto _ : state)
        ParticleSystem_Update(s);
    state.counters["particle_steps_per_s"] =
        benchmark::Counter(static_cast<double>(kParticles), benchmark::Counter::kIsIterationInvariantRate);
    Particle_Init();
}
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame in a new set of states makes the device's program and the
// software renderer's compiled shaders for it, which can take seconds on a
// busy machine: timed, that one frame was the whole measurement (a run that
// lasts one frame at the minimum time stops there).
template <typename F>
void WarmUp(F frame)
{
    for (int i = 0; i < 2; ++i)
        frame();
    glFinish();
}

void DrawFrame(int32_t s)
{
    Graphics::Clear(0xFF000000u, 1.0f, 0, 1);
    ParticleSystem_Draw(s);
    GR_Batch_Flush();
    glFinish();
    GR_VertexBuffer_EndFrame();
}

void BM_ParticleUpdateAndDraw(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    int32_t s = MakeSystem(true);
    GR_D3D_StartFrame();
    GR_SetBlendMode(0);
    WarmUp([&] { DrawFrame(s); });
    for (auto _ : state)
    {
        ParticleSystem_Update(s);
        DrawFrame(s);
    }
    GR_D3D_EndFrame(false);
    state.counters["particles_per_s"] =
        benchmark::Counter(static_cast<double>(kParticles), benchmark::Counter::kIsIterationInvariantRate);
    Particle_Init();
}
BENCHMARK(BM_ParticleUpdateAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drawing alone: the particles stand still on the quads' places.
void BM_ParticleDraw(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    int32_t s = MakeSystem(false);
    GR_D3D_StartFrame();
    GR_SetBlendMode(0);
    WarmUp([&] { DrawFrame(s); });
    for (auto _ : state)
        DrawFrame(s);
    GR_D3D_EndFrame(false);
    state.counters["quads_per_s"] =
        benchmark::Counter(static_cast<double>(kParticles), benchmark::Counter::kIsIterationInvariantRate);
    Particle_Init();
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same quads through the batcher: the disk texture stretched to 32 x 32.
void BM_BatcherSameQuads(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
    int32_t id = Texture_CreateFromPixels(64, 64, px.data(), px.size() * 4);
    GR_D3D_StartFrame();
    GR_SetBlendMode(0);
    auto frame = [&] {
        Graphics::Clear(0xFF000000u, 1.0f, 0, 1);
        for (int i = 0; i < kParticles; ++i)
            Texture_DrawExt(id, 32, 32, QuadX(i), QuadY(i), 0.5f, 0.5f, 0, 0xFFFFFF, 1);
        GR_Batch_Flush();
        glFinish();
        GR_VertexBuffer_EndFrame();
    };
    WarmUp(frame);
    for (auto _ : state)
        frame();
    GR_D3D_EndFrame(false);
    Texture_Free(id);
    state.counters["quads_per_s"] =
        benchmark::Counter(static_cast<double>(kParticles), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BatcherSameQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene of bench/particles (run beside it by bench/particles.sh): an
// emitter over the window streams 100 disks a step that live 100 steps, so
// 10,000 are alive; they start at 1 to 2 pixels a step in any direction,
// fall under gravity and fade through three colours. Whole frames: one step
// of the system, its drawing and the presented end of the frame, after the
// system has filled up. update_ms is the step's share.
void BM_ParticleStream(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen or run under X)");
        return;
    }
    Particle_Init();
    Random_Seed(1);
    int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
    ParticleType_Shape(t, 1);
    ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
    ParticleType_Life(t, 100, 100);
    ParticleType_Speed(t, 1, 2, 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    ParticleType_Gravity(t, 0.05f, 270);
    ParticleType_Colour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_Alpha3(t, 1, 0.8f, 0.5f);
    int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Region(s, e, 160, 480, 120, 360, 0, 0);
    ParticleEmitter_Stream(s, e, t, 100);
    double updating = 0;
    auto frame = [&](bool timed) {
        GR_D3D_StartFrame();
        Graphics::Clear(0xFF000000u, 1.0f, 0, 1);
        auto start = std::chrono::steady_clock::now();
        ParticleSystem_Update(s);
        if (timed)
            updating += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ParticleSystem_Draw(s);
        GR_D3D_EndFrame(true);
    };
    // The system fills up, and the programs are made on first use.
    for (int i = 0; i < 130; ++i)
        frame(false);
    glFinish();
    for (auto _ : state)
        frame(true);
    glFinish();
    state.counters["particles"] = ParticleSystem_ParticleCount(s);
    state.counters["update_ms"] = updating / static_cast<double>(state.iterations());
    Particle_Init();
}
BENCHMARK(BM_ParticleStream)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_HandWrittenGLSameQuads(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVS));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFS));
    glLinkProgram(program);
    GLuint tex, fbo, colour, vao, vbo;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 640, 480);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SRawVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SRawVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SRawVertex), reinterpret_cast<void*>(12));
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    glBindSampler(0, 0);
    glViewport(0, 0, 640, 480);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::vector<SRawVertex> vertices(static_cast<size_t>(kParticles) * 6);
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < kParticles; ++i)
        {
            float x = QuadX(i) - 16, y = QuadY(i) - 16;
            SRawVertex q[4] = {{x, y, 0xFFFFFFFFu, 0, 0}, {x + 32, y, 0xFFFFFFFFu, 1, 0},
                               {x + 32, y + 32, 0xFFFFFFFFu, 1, 1}, {x, y + 32, 0xFFFFFFFFu, 0, 1}};
            SRawVertex* v = &vertices[static_cast<size_t>(i) * 6];
            v[0] = q[0];
            v[1] = q[1];
            v[2] = q[2];
            v[3] = q[2];
            v[4] = q[3];
            v[5] = q[0];
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SRawVertex)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        glFinish();
    };
    WarmUp(frame);
    for (auto _ : state)
        frame();
    state.counters["quads_per_s"] =
        benchmark::Counter(static_cast<double>(kParticles), benchmark::Counter::kIsIterationInvariantRate);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteTextures(1, &tex);
    glDeleteProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_HandWrittenGLSameQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
