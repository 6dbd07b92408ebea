/*
 * Gives graphics tests one window and device for the process, frames that start from known state,
 * and copies of the finished pixels. EnsureDevice has to return true before the other device
 * helpers are used. Drawing goes between BeginFrame and EndFrame, and ReadScreen can be called
 * before the frame ends because it flushes the batch itself.
 */
#include "GraphicsTestSupport.h"

#include <png.h>

#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/Window/Window_Main.h"

namespace gfxtest
{
bool EnsureDevice(std::string* why)
{
    // Kept across calls: after a failure, later calls return the same reason without trying again.
    static int state = 0;  // 0 not tried, 1 up, -1 failed
    static std::string reason;
    if (state == 0)
    {
        if (!Window_CreateMain(640, 480, "", 0))
            reason = Window_CreationError();
        else if (!GR_D3D_Init(640, 480, 0) || !g_DeviceState.device)
            reason = "the device could not be created";
        state = reason.empty() ? 1 : -1;
    }
    if (why)
        *why = reason;
    return state == 1;
}

void BeginFrame(uint32_t clearColour)
{
    GR_D3D_StartFrame();
    GR_D3D_SetViewPort(0, 0, 640, 480);
    GR_D3D_SetView(0, 0, 640, 480, 0);
    GR_SetBlendMode(0);
    GR_SetAlphaTest(false);
    GR_SetInterpolation(false);
    GR_SetRepeat(false);
    Graphics::Clear(clearColour, 1.0f, 0, 7);
}

void EndFrame()
{
    GR_D3D_EndFrame(true);
}

std::vector<uint32_t> ReadScreen()
{
    GR_Batch_Flush();
    // Stays all zero when the read gives no block, which differs from opaque black, 0xFF000000.
    std::vector<uint32_t> out(640 * 480, 0);
    uint32_t* block = GR_Texture_ReadPixels(g_DeviceState.screenTexture, 0, 0, 640, 480);
    if (block)
    {
        std::memcpy(out.data(), block, out.size() * 4);
        MEM_FREE(block);
    }
    return out;
}

uint32_t Pixel(const std::vector<uint32_t>& screen, int x, int y)
{
    // Rows are 640 words, so x 5 in row 2 is word 1285; neither coordinate is checked.
    return screen[static_cast<size_t>(y) * 640 + x];
}

int32_t MakeTexture(int w, int h, const std::vector<uint32_t>& pixels)
{
    return Texture_CreateFromPixels(w, h, pixels.data(), pixels.size() * 4);
}

bool WritePNG(const std::string& path, const std::vector<uint32_t>& argb, int w, int h)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words in memory
    return png_image_write_to_file(&image, path.c_str(), 0, argb.data(), 0, nullptr) != 0;
}
}  // namespace gfxtest
