/*
 * Keeps a fixed table of view and port rectangle pairs and converts points between the window and
 * the room through them. Setting and clearing entries maintains a count of the active ones, by
 * which the mouse mapping chooses between going through the ports and scaling straight onto the
 * room. The conversions from the window work on a geometry snapshot passed by the caller, which
 * can be filled from the device state. The mouse mapping takes the letterbox offset off before it
 * tries the ports, since the mapping of a single port expects a point relative to the image.
 */
#include "graphics/ViewPort/ViewPort.h"

#include <cmath>

#include "core/State/State.h"
#include "graphics/Device/Graphics_Device.h"

namespace
{
struct SViewPortTable
{
    SViewPort ports[VIEWPORT_COUNT];
    int32_t activeCount = 0;
};
TLayerState<SViewPortTable> g_ViewPorts(EStateLayer::Graphics, "view ports");

constexpr float kPi = 3.14159265358979f;

int32_t Nearest(float v)
{
    return static_cast<int32_t>(std::lround(v));
}
}  // namespace

void ViewPort_Set(int32_t index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                  float viewW, float viewH, float angle, int32_t extra)
{
    if (index < 0 || index >= VIEWPORT_COUNT)
        return;
    SViewPort& p = g_ViewPorts.ports[index];
    // Counted only on the change from inactive to active, so setting the same entry twice doesn't
    // count it twice.
    if (!p.active)
        ++g_ViewPorts.activeCount;
    // The parameters list the port first, but the struct holds the view first, so the order here
    // is swapped on purpose.
    p = {true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, extra};
}

void ViewPort_Clear(int32_t index)
{
    if (index < 0 || index >= VIEWPORT_COUNT)
        return;
    if (g_ViewPorts.ports[index].active)
        --g_ViewPorts.activeCount;
    // Only the flag drops: the rectangles stay readable through ViewPort_Get, so its callers must
    // check active.
    g_ViewPorts.ports[index].active = false;
}

void ViewPort_ClearAll()
{
    for (SViewPort& p : g_ViewPorts.ports)
        p.active = false;
    g_ViewPorts.activeCount = 0;
}

const SViewPort* ViewPort_Get(int32_t index)
{
    return index >= 0 && index < VIEWPORT_COUNT ? &g_ViewPorts.ports[index] : nullptr;
}

int32_t ViewPort_ActiveCount()
{
    return g_ViewPorts.activeCount;
}

SWindowGeometry ViewPort_CurrentGeometry(float portScaleX, float portScaleY)
{
    SWindowGeometry g;
    g.screenW = g_DeviceState.screenWidth;
    g.screenH = g_DeviceState.screenHeight;
    g.clientW = g_DeviceState.windowClientWidth;
    g.clientH = g_DeviceState.windowClientHeight;
    GR_D3D_GetLetterboxOffsets(&g.borderX, &g.borderY);
    g.portScaleX = portScaleX;
    g.portScaleY = portScaleY;
    return g;
}

bool ViewPort_WindowToRoom(const SWindowGeometry& g, int32_t index, int32_t wx, int32_t wy, int32_t* x, int32_t* y)
{
    const SViewPort* p = ViewPort_Get(index);
    if (!p || !p->active || p->portW == 0 || p->portH == 0)
        return false;
    const float spanW = static_cast<float>(g.clientW - 2 * g.borderX);
    const float spanH = static_cast<float>(g.clientH - 2 * g.borderY);
    if (spanW <= 0 || spanH <= 0 || g.portScaleX == 0 || g.portScaleY == 0)
        return false;
    // Window to port pixels: with a 640 wide screen over a 1280 span, scale 1 and a port at 0, wx
    // 200 gives 100. A 320 wide view in a 640 wide port then makes that 50 from the view's left
    // edge.
    const float sx = std::trunc(static_cast<float>(g.screenW) / spanW / g.portScaleX * static_cast<float>(wx)) -
                     std::trunc(p->portX);
    const float sy = std::trunc(static_cast<float>(g.screenH) / spanH / g.portScaleY * static_cast<float>(wy)) -
                     std::trunc(p->portY);
    const float rx = sx * p->viewW / p->portW;
    const float ry = sy * p->viewH / p->portH;
    if (std::fabs(p->angle) < 0.01f)
    {
        *x = Nearest(p->viewX + rx);
        *y = Nearest(p->viewY + ry);
        return true;
    }
    // The angle is in degrees and negated to turn the point back about the view's centre, opposite
    // to ViewPort_RoomToWindow.
    const float a = -p->angle * kPi / 180.0f;
    const float dx = rx - p->viewW / 2, dy = ry - p->viewH / 2;
    *x = Nearest(p->viewX + p->viewW / 2 + std::cos(a) * dx + std::sin(a) * dy);
    *y = Nearest(p->viewY + p->viewH / 2 - std::sin(a) * dx + std::cos(a) * dy);
    return true;
}

void ViewPort_RoomToWindow(int32_t index, float x, float y, int32_t* sx, int32_t* sy)
{
    *sx = Nearest(x);
    *sy = Nearest(y);
    // The outputs already hold the rounded input, which is the result for an entry that is
    // missing, inactive or has an empty view.
    const SViewPort* p = ViewPort_Get(index);
    if (!p || !p->active || p->viewW == 0 || p->viewH == 0)
        return;
    const float o = (x - p->viewX) * p->portW / p->viewW;
    const float q = (y - p->viewY) * p->portH / p->viewH;
    if (std::fabs(p->angle) < 0.01f)
    {
        *sx = Nearest(p->portX + o);
        *sy = Nearest(p->portY + q);
        return;
    }
    // The turn is made after scaling, in port pixels, so it goes about the port's centre and not
    // the view's.
    const float A = p->angle * kPi / 180.0f;
    const float hw = p->portW / 2, hh = p->portH / 2;
    *sx = Nearest(p->portX + hw + std::cos(A) * (o - hw) + std::sin(A) * (q - hh));
    *sy = Nearest(p->portY + hh - std::sin(A) * (o - hw) + std::cos(A) * (q - hh));
}

void ViewPort_MouseToRoom(const SWindowGeometry& g, int32_t wx, int32_t wy, bool hasRoom, int32_t roomW,
                          int32_t roomH, int32_t* x, int32_t* y)
{
    wx -= g.borderX;
    wy -= g.borderY;
    if (g_ViewPorts.activeCount > 0)
    {
        // Higher entries lie on top and are tried first. A failed mapping leaves the outputs
        // alone, so if no active entry can map, the caller's values remain.
        for (int32_t i = VIEWPORT_COUNT - 1; i >= 0; --i)
        {
            const SViewPort& p = g_ViewPorts.ports[i];
            if (!p.active || !ViewPort_WindowToRoom(g, i, wx, wy, x, y))
                continue;
            // The test uses the rounded point and the view's unrotated rectangle. Right and bottom
            // edges are outside, so views that touch don't both claim a point.
            const auto fx = static_cast<float>(*x), fy = static_cast<float>(*y);
            if (fx >= p.viewX && fx < p.viewX + p.viewW && fy >= p.viewY && fy < p.viewY + p.viewH)
                return;
        }
        return;  // the lowest active entry's result stands
    }
    // Without ports the position scales by room size over image size, multiplied in 64 bits before
    // dividing: 300 in a 1200 span with a 4000 wide room gives 1000.
    const int32_t spanW = g.clientW - 2 * g.borderX, spanH = g.clientH - 2 * g.borderY;
    if (!hasRoom || spanW <= 0 || spanH <= 0)
    {
        *x = wx;
        *y = wy;
        return;
    }
    *x = static_cast<int32_t>(static_cast<int64_t>(wx) * roomW / spanW);
    *y = static_cast<int32_t>(static_cast<int64_t>(wy) * roomH / spanH);
}

void Window_MapToPort(const SWindowGeometry& g, int32_t x, int32_t y, int32_t* outX, int32_t* outY)
{
    // The port scale plays no part here. With a 1300 wide client, a border of 10 and a 640 wide
    // screen, x 650 gives 320; an empty span returns x with its border still in.
    const float spanW = static_cast<float>(g.clientW - 2 * g.borderX);
    const float spanH = static_cast<float>(g.clientH - 2 * g.borderY);
    *outX = spanW > 0 ? static_cast<int32_t>(static_cast<float>(g.screenW) / spanW * static_cast<float>(x - g.borderX))
                      : x;
    *outY = spanH > 0 ? static_cast<int32_t>(static_cast<float>(y - g.borderY) * (static_cast<float>(g.screenH) / spanH))
                      : y;
}

void Window_ClearViewPorts()
{
    ViewPort_ClearAll();
}
