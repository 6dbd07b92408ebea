// The view ports drawn this frame, through which window positions become
// room positions and back.
#pragma once
#include <cstdint>

constexpr int32_t VIEWPORT_COUNT = 32;

struct SViewPort
{
    bool active = false;
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    float portX = 0, portY = 0, portW = 0, portH = 0;
    float angle = 0;
    int32_t extra = 0;
};

// How the game screen sits in the window: sizes, letterbox bars and the
// scale by which ports are fitted onto the game screen.
struct SWindowGeometry
{
    int32_t screenW = 0, screenH = 0;  // game screen
    int32_t clientW = 0, clientH = 0;  // window client area
    int32_t borderX = 0, borderY = 0;  // letterbox offsets
    float portScaleX = 1, portScaleY = 1;
};

void ViewPort_Set(int32_t index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                  float viewW, float viewH, float angle, int32_t extra);
void ViewPort_Clear(int32_t index);
void ViewPort_ClearAll();
// Null for an index out of range.
const SViewPort* ViewPort_Get(int32_t index);
int32_t ViewPort_ActiveCount();

// The device's current geometry with the given port scale.
SWindowGeometry ViewPort_CurrentGeometry(float portScaleX, float portScaleY);

// (wx, wy) relative to the letterboxed image. False, outputs untouched, when
// the entry can't map.
bool ViewPort_WindowToRoom(const SWindowGeometry& g, int32_t index, int32_t wx, int32_t wy, int32_t* x, int32_t* y);
void ViewPort_RoomToWindow(int32_t index, float x, float y, int32_t* sx, int32_t* sy);
// A window position through the topmost active port that contains it; with
// none active, scaled onto the room (hasRoom) or left as it is.
void ViewPort_MouseToRoom(const SWindowGeometry& g, int32_t wx, int32_t wy, bool hasRoom, int32_t roomW,
                          int32_t roomH, int32_t* x, int32_t* y);
// A window client position on the game screen.
void Window_MapToPort(const SWindowGeometry& g, int32_t x, int32_t y, int32_t* outX, int32_t* outY);

// Start-up: every view port cleared.
void Window_ClearViewPorts();
