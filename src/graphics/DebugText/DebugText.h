// Text in the built-in debug font, and the plain 2D device state it is drawn
// in: the debug overlay, the screen's copy into the window and the
// on-screen keys draw between DebugText_BeginDraw and DebugText_EndDraw.
// Main thread.
#pragma once
#include <cstdint>

// The font texture lives with the device: made at graphics start, freed at
// graphics end (a font of an earlier device went with it).
void DebugText_MakeFont();
void DebugText_FreeFont();

// Back-buffer-sized orthographic view, no culling, depth test, lighting or
// fog, alpha blending on, the debug font bound; EndDraw gives back what
// BeginDraw found.
void DebugText_BeginDraw();
void DebugText_EndDraw();

// At most max bytes of text from (x, y), scaled by xs and ys: a tab moves
// the pen to the next multiple of 64, bytes without a glyph draw nothing.
void DebugText_Draw(float x, float y, float xs, float ys, uint32_t colour, const char* text, int32_t max);
// A formatted line of at most 2047 bytes; longer texts are cut.
void DebugText_Printf(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Drawn four times around (x, y) in the outline colour, then in the colour.
void DebugText_PrintfOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Centred over width by the glyphs' widths (tabs not expanded).
void DebugText_PrintfCentred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
