// Textured 32 x 32 quads per second on the software renderer: through the
// engine's batcher and device layer, against a minimal hand-written GL loop
// drawing the same quads in one draw per frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/Window/Window_Main.h"

namespace
{
// Times the same 2,000 quads drawn three ways: through the batcher alone, through whole engine
// frames, and through raw GL calls. The window, device and engine texture are made once and
// shared, and QuadX and QuadY give the three the same layout. Each benchmark warms up with its own
// frame function before timing it, and each frame ends in glFinish so that the rendering itself is
// counted. The raw GL version changes context state behind the engine's back, and it is registered
// last.
constexpr int kQuads = 2000;

// The outcome is remembered: 0 is untried, 1 ready, -1 failed. After a failure each benchmark is
// skipped at once instead of opening a window again.
bool Device()
{
    static int state = 0;
    // The && order matters, as the device is only set up once the window exists.
    if (state == 0)
        state = (Window_CreateMain(640, 480, "", 0) && GR_D3D_Init(640, 480, 0) && g_DeviceState.device) ? 1 : -1;
    return state == 1;
}

int32_t Texture32()
{
    static int32_t id = -1;
    if (id < 0)
    {
        std::vector<uint32_t> px(32 * 32);
        // The unsigned product wraps at 32 bits and its low 24 bits become the colour, under full
        // alpha. For i = 1, 2654435761 is 0x9E3779B1, which gives 0xFF3779B1.
        for (int i = 0; i < 32 * 32; ++i)
            px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
        id = Texture_CreateFromPixels(32, 32, px.data(), px.size() * 4);
    }
    return id;
}

// 608 is 640 - 32 and 448 is 480 - 32, so a quad never leaves the window: i = 20 gives x = 740 %
// 608 = 132 and y = 1060 % 448 = 164. The pair first repeats after 8,512 quads, so no two of the
// 2,000 share a place.
float QuadX(int i) { return static_cast<float>((i * 37) % 608); }
float QuadY(int i) { return static_cast<float>((i * 53) % 448); }

void FinishGL()
{
    // Blocks until the renderer has finished; without it the timing could stop once the commands
    // were merely queued.
    glFinish();
}

// The first frame in new states makes the device's program and the software
// renderer's shaders, which can take seconds on a busy machine: timed, that
// one frame could be the whole measurement.
template <typename F>
void WarmUp(F frame)
{
    for (int i = 0; i < 2; ++i)
        frame();
    FinishGL();
}

// The quads alone: clear, draw through the batcher, flush, wait for the GPU.
void BM_EngineBatcher(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    int32_t id = Texture32();
    // One engine frame is held open around the warm-up and all timed passes, which keeps the cost
    // of beginning and ending it out of the result.
    GR_D3D_StartFrame();
    GR_SetBlendMode(0);
    auto frame = [&] {
        Graphics::Clear(0xFF000000u, 1.0f, 0, 1);
        for (int i = 0; i < kQuads; ++i)
            Texture_Draw(id, QuadX(i), QuadY(i));
        // The flush must come before glFinish, which waits only for commands already issued to GL
        // and knows nothing of quads still held in the batch.
        GR_Batch_Flush();
        FinishGL();
        // The pool turns over as it does from frame to frame.
        GR_VertexBuffer_EndFrame();
    };
    WarmUp(frame);
    for (auto _ : state)
        frame();
    GR_D3D_EndFrame(false);
    state.SetItemsProcessed(state.iterations() * kQuads);
    // The library multiplies this by the iterations and divides by the time: 500 passes in one
    // second give 2,000 x 500 = 1,000,000 quads a second.
    state.counters["quads_per_s"] = benchmark::Counter(static_cast<double>(kQuads), benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time is used because a software renderer may work on other threads, which the main thread's
// processor time would miss.
BENCHMARK(BM_EngineBatcher)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole frames: the quads plus the end of the frame (the screen texture
// resolved and stretched into the back buffer), without presenting.
void BM_EngineFrame(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    int32_t id = Texture32();
    auto frame = [&] {
        GR_D3D_StartFrame();
        GR_SetBlendMode(0);
        Graphics::Clear(0xFF000000u, 1.0f, 0, 1);
        for (int i = 0; i < kQuads; ++i)
            Texture_Draw(id, QuadX(i), QuadY(i));
        GR_D3D_EndFrame(false);
        FinishGL();
    };
    WarmUp(frame);
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["quads_per_s"] = benchmark::Counter(static_cast<double>(kQuads), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Turns window pixels into clip space with y pointing down: (0, 0) becomes (-1, 1) and (320, 240)
// becomes (0, 0). The divisors are half of 640 x 480 and must change with the target size.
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

// 20 bytes with no padding: position at 0, colour at 8, texture coordinates at 12. The attribute
// set-up repeats these offsets as plain numbers, so a change here must be made there too.
struct SRawVertex
{
    float x, y;
    uint32_t colour;
    float u, v;
};

void BM_HandWrittenGL(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    // Its own framebuffer, program and buffers; only the context is shared.
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVS));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFS));
    glLinkProgram(program);
    GLuint tex, fbo, colour, vao, vbo;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    std::vector<uint32_t> px(32 * 32, 0xFF808080u);
    // This format and type pair reads each pixel as a 0xAARRGGBB number, the same layout as the
    // other colours here.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
    // The default minifying filter needs mipmaps. With only level 0 uploaded, the texture would be
    // incomplete and sample as black.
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
    // GL accepts BGRA as a size only with normalised unsigned bytes. On a little-endian machine it
    // matches a colour stored as 0xAARRGGBB.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SRawVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SRawVertex), reinterpret_cast<void*>(12));
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    // A sampler object left bound by the engine would override the texture's own filters.
    glBindSampler(0, 0);
    glViewport(0, 0, 640, 480);
    // The context is shared, so state the engine may have left on is set explicitly from here on.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::vector<SRawVertex> vertices(static_cast<size_t>(kQuads) * 6);
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < kQuads; ++i)
        {
            float x = QuadX(i), y = QuadY(i);
            SRawVertex q[4] = {{x, y, 0xFFFFFFFFu, 0, 0}, {x + 32, y, 0xFFFFFFFFu, 1, 0},
                               {x + 32, y + 32, 0xFFFFFFFFu, 1, 1}, {x, y + 32, 0xFFFFFFFFu, 0, 1}};
            // Two triangles share the diagonal from corner 0 to corner 2: corners 0, 1, 2 and then
            // 2, 3, 0.
            SRawVertex* v = &vertices[static_cast<size_t>(i) * 6];
            v[0] = q[0];
            v[1] = q[1];
            v[2] = q[2];
            v[3] = q[2];
            v[4] = q[3];
            v[5] = q[0];
        }
        // New storage each frame lets the driver avoid waiting for a draw that still reads the old
        // one. The upload is 12,000 vertices x 20 bytes = 240,000 bytes.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SRawVertex)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        FinishGL();
    };
    WarmUp(frame);
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["quads_per_s"] = benchmark::Counter(static_cast<double>(kQuads), benchmark::Counter::kIsIterationInvariantRate);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteTextures(1, &tex);
    glDeleteProgram(program);
    // The engine's device binds its own objects again on its next draw.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_HandWrittenGL)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
