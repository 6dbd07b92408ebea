// Draw colour and alpha, colour conversions and pixel read-back.
#pragma once
#include <cstdint>

#include "core/State/State.h"

struct STexture;
class TBitmap;

// The draw state every primitive, text and quad uses.
struct SDrawColourState
{
    uint32_t colour = 0xFF000000u;  // 0xAARRGGBB; its alpha byte is the draw alpha
    uint8_t alpha = 255;
};
extern TLayerState<SDrawColourState> g_DrawColour;

void GR_SetColour(uint32_t colour);  // 0xBBGGRR
void GR_SetAlpha(double alpha);
uint32_t GR_GetColour();              // 0xAABBGGRR
float GR_GetAlpha();  // byte / 255
uint8_t GR_GetAlphaByte();
uint32_t GR_GetDrawColourARGB();      // 0xAARRGGBB
void GR_Draw_Clear(uint32_t colour);  // 0xAABBGGRR
void GR_Draw_ClearAlpha(uint32_t colour, double alpha);

uint8_t GR_AlphaToByte(double alpha);
uint32_t GR_ColourToARGB(uint32_t colour, uint8_t alpha);
uint32_t GR_ReplaceAlpha(uint32_t argb, uint8_t alpha);
uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
uint32_t GR_LerpColour(uint32_t colour1, uint32_t colour2, double t);
uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, double t);

struct SColourHSV
{
    uint8_t h, s, v;
};
SColourHSV Colour_RGBToHSV(uint32_t rgb);  // 0xRRGGBB
uint32_t Colour_HSVToRGB(SColourHSV hsv);  // 0xRRGGBB
SColourHSV Colour_ToHSV(uint32_t colour);  // 0xBBGGRR
uint32_t Colour_FromHSV(SColourHSV hsv);   // 0xBBGGRR
struct SColourTriple
{
    uint8_t b[3];
};
void ColourRGB_Set(SColourTriple* out, int32_t red, int32_t green, int32_t blue);  // stored in reverse
void ColourHSV_Set(SColourTriple* out, int32_t h, int32_t s, int32_t v);
uint32_t ColourRGB_ToInt(const SColourTriple& t);  // first byte highest
float Math_FloorFloat(float x);

// Read-back: blocks of width x height 0xAARRGGBB pixels (memory manager,
// the caller frees them), rows top-down; null when nothing could be read.
uint32_t* GR_Screen_ReadPixels(int32_t areaWidth, int32_t areaHeight, int32_t x, int32_t y, int32_t* width,
                               int32_t* height);
// Pixel as 0xAABBGGRR, 0 when nothing could be read.
uint32_t GR_D3D_GetPixel(int32_t x, int32_t y);
// A rectangle of the screen, clamped to the current view's size, as a new
// 32-bit bitmap the caller owns; null when empty.
TBitmap* GR_D3D_ScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height);
