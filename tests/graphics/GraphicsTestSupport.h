// Helpers of the graphics tests: the real device on the software renderer,
// pixel read-back and a few colour helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Device/Graphics_Device.h"

namespace gfxtest
{
// Opens the window and the device once per process (SDL_VIDEODRIVER is
// offscreen under CTest). False with the reason when no GL context exists.
bool EnsureDevice(std::string* why);

// Begins a frame with the screen as the target, a 640 x 480 view and
// viewport, normal blending, no interpolation, cleared to `clearColour`
// (0xAABBGGRR).
void BeginFrame(uint32_t clearColour);
void EndFrame();

// Reads the whole screen texture: 0xAARRGGBB words, rows top-down.
std::vector<uint32_t> ReadScreen();
uint32_t Pixel(const std::vector<uint32_t>& screen, int x, int y);

// A texture id made from 0xAARRGGBB pixels.
int32_t MakeTexture(int w, int h, const std::vector<uint32_t>& pixels);

bool WritePNG(const std::string& path, const std::vector<uint32_t>& argb, int w, int h);

// A fixture on the real device, over the fixture Base. SetUp runs Base's,
// then skips the test when no GL context exists, else runs SetUpOnDevice.
// TearDown, after a SetUp that found the device, ends a frame left open and
// runs TearDownOnDevice; Base's TearDown comes last.
template <typename Base = ::testing::Test>
class TDeviceTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        std::string why;
        if (!EnsureDevice(&why))
            GTEST_SKIP() << "No OpenGL 3.3 context (SDL_VIDEODRIVER=offscreen with Mesa llvmpipe needed): " << why;
        m_Device = true;
        SetUpOnDevice();
    }
    void TearDown() override
    {
        if (m_Device)
        {
            if (g_DeviceState.inFrame)
                EndFrame();
            TearDownOnDevice();
        }
        Base::TearDown();
    }
    virtual void SetUpOnDevice() {}
    virtual void TearDownOnDevice() {}
    bool m_Device = false;  // SetUp found the device
};
using DeviceTest = TDeviceTest<>;

// A passthrough vertex shader and a pixel shader that tints the texture by
// the uniform u_tint, as Direct3D 9 HLSL writes them.
inline const char* kPassthroughVertexHLSL = R"(
struct VS_INPUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VS_OUTPUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
float4x4 tq_Matrices[5];
VS_OUTPUT main(VS_INPUT i)
{
    VS_OUTPUT o;
    o.pos = mul(tq_Matrices[4], i.pos);
    o.col = i.col;
    o.uv = i.uv;
    return o;
}
)";
inline const char* kTintPixelHLSL = R"(
sampler2D tq_BaseTexture : register(s0);
float4 u_tint;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(tq_BaseTexture, uv) * col * u_tint;
}
)";

inline int Red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int Green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int Blue(uint32_t c) { return c & 0xFF; }
inline int Alpha(uint32_t c) { return (c >> 24) & 0xFF; }
}  // namespace gfxtest
