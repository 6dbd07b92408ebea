// Bodies of the "Graphic.." group that have landed, and the helpers they
// share: argument conversions of the group, texture values and array results.
#pragma once
#include <cstddef>
#include <cstdint>

#include "builtins/Function_Frame.h"

struct STexturePageEntry;

// ---- conversions of the group ----
// Single precision first, then the nearest integer (halves to even).
int32_t Graphic_ArgRoundF(const SValue* args, int32_t i);
// A flag in single precision: on at 0.5 or more.
bool Graphic_ArgFlag(const SValue* args, int32_t i);
// A colour: rounded from the full double; what lies above 32 bits wraps.
uint32_t Graphic_ArgColour(const SValue* args, int32_t i);
// A texture value: texture id or page-entry handle, rounded.
int64_t Graphic_ArgTexture(const SValue* args, int32_t i);

// ---- texture values handed to scripts (Texture_EntryHandle) ----
// [0, 0, 1, 1] for a texture id, the entry's part of its page for a handle.
void Graphic_TextureUVs(SValue* result, int64_t texture);

// The text a number is drawn as: a whole number in single precision as an
// integer, anything else with two decimals; a text value as it is.
void Graphic_ValueToText(const SValue* value, size_t size, char* buffer);
// The result becomes an array of one row of count reals.
void Graphic_MakeRealArray(SValue* result, int32_t count, const double* reals);
// Exchanges the first and third byte of every 4-byte pixel in place.
void Bitmap_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t height);

#define GRAPHIC_BODY(name) void name(FUNCTION_ARGS)

// ---- draw state, colours, primitives, pixels and screen files ----
GRAPHIC_BODY(F_DrawSetColour);
GRAPHIC_BODY(F_DrawSetAlpha);
GRAPHIC_BODY(F_DrawGetColour);
GRAPHIC_BODY(F_DrawGetAlpha);
GRAPHIC_BODY(F_MakeColour);
GRAPHIC_BODY(F_MakeColourHSV);
GRAPHIC_BODY(F_ColourGetRed);
GRAPHIC_BODY(F_ColourGetGreen);
GRAPHIC_BODY(F_ColourGetBlue);
GRAPHIC_BODY(F_ColourGetHue);
GRAPHIC_BODY(F_ColourGetSaturation);
GRAPHIC_BODY(F_ColourGetValue);
GRAPHIC_BODY(F_MergeColour);
GRAPHIC_BODY(F_DrawSetBlendMode);
GRAPHIC_BODY(F_DrawSetBlendModeExt);
GRAPHIC_BODY(F_DrawSetColourWriteEnable);
GRAPHIC_BODY(F_DrawSetAlphaTest);
GRAPHIC_BODY(F_DrawGetAlphaTest);
GRAPHIC_BODY(F_DrawSetAlphaTestRefValue);
GRAPHIC_BODY(F_DrawGetAlphaTestRefValue);
GRAPHIC_BODY(F_DrawEnableDrawEvent);
GRAPHIC_BODY(F_ShaderEnableCornerId);
GRAPHIC_BODY(F_DrawClear);
GRAPHIC_BODY(F_DrawClearAlpha);
GRAPHIC_BODY(F_DrawPoint);
GRAPHIC_BODY(F_DrawLine);
GRAPHIC_BODY(F_DrawLineWidth);
GRAPHIC_BODY(F_DrawRectangle);
GRAPHIC_BODY(F_DrawRoundRect);
GRAPHIC_BODY(F_DrawTriangle);
GRAPHIC_BODY(F_DrawCircle);
GRAPHIC_BODY(F_DrawEllipse);
GRAPHIC_BODY(F_DrawArrow);
GRAPHIC_BODY(F_DrawButton);
GRAPHIC_BODY(F_DrawHealthbar);
GRAPHIC_BODY(F_DrawPath);
GRAPHIC_BODY(F_DrawPointColour);
GRAPHIC_BODY(F_DrawLineColour);
GRAPHIC_BODY(F_DrawLineWidthColour);
GRAPHIC_BODY(F_DrawRectangleColour);
GRAPHIC_BODY(F_DrawRoundRectColour);
GRAPHIC_BODY(F_DrawTriangleColour);
GRAPHIC_BODY(F_DrawCircleColour);
GRAPHIC_BODY(F_DrawEllipseColour);
GRAPHIC_BODY(F_DrawSetCirclePrecision);
GRAPHIC_BODY(F_DrawPrimitiveBegin);
GRAPHIC_BODY(F_DrawPrimitiveBeginTexture);
GRAPHIC_BODY(F_DrawVertex);
GRAPHIC_BODY(F_DrawVertexColour);
GRAPHIC_BODY(F_DrawVertexTexture);
GRAPHIC_BODY(F_DrawVertexTextureColour);
GRAPHIC_BODY(F_DrawPrimitiveEnd);
GRAPHIC_BODY(F_DrawGetPixelExt);
GRAPHIC_BODY(F_DrawGetPixel);
GRAPHIC_BODY(F_ScreenSave);
GRAPHIC_BODY(F_ScreenSavePart);

// ---- sprites, backgrounds and textures ----
GRAPHIC_BODY(F_DrawSelf);
GRAPHIC_BODY(F_DrawSprite);
GRAPHIC_BODY(F_DrawSpriteExt);
GRAPHIC_BODY(F_DrawSpritePart);
GRAPHIC_BODY(F_DrawSpritePartExt);
GRAPHIC_BODY(F_DrawSpriteGeneral);
GRAPHIC_BODY(F_DrawSpriteStretched);
GRAPHIC_BODY(F_DrawSpriteStretchedExt);
GRAPHIC_BODY(F_DrawSpriteTiled);
GRAPHIC_BODY(F_DrawSpriteTiledExt);
GRAPHIC_BODY(F_DrawSpritePos);
GRAPHIC_BODY(F_DrawBackground);
GRAPHIC_BODY(F_DrawBackgroundExt);
GRAPHIC_BODY(F_DrawBackgroundPart);
GRAPHIC_BODY(F_DrawBackgroundPartExt);
GRAPHIC_BODY(F_DrawBackgroundGeneral);
GRAPHIC_BODY(F_DrawBackgroundStretched);
GRAPHIC_BODY(F_DrawBackgroundStretchedExt);
GRAPHIC_BODY(F_DrawBackgroundTiled);
GRAPHIC_BODY(F_DrawBackgroundTiledExt);
GRAPHIC_BODY(F_SpriteGetTexture);
GRAPHIC_BODY(F_BackgroundGetTexture);
GRAPHIC_BODY(F_FontGetTexture);
GRAPHIC_BODY(F_SpriteGetUVs);
GRAPHIC_BODY(F_BackgroundGetUVs);
GRAPHIC_BODY(F_FontGetUVs);
GRAPHIC_BODY(F_TextureExists);
GRAPHIC_BODY(F_TextureGetWidth);
GRAPHIC_BODY(F_TextureGetHeight);
GRAPHIC_BODY(F_TextureSetInterpolation);
GRAPHIC_BODY(F_TextureSetInterpolationExt);
GRAPHIC_BODY(F_TextureSetBlending);
GRAPHIC_BODY(F_TextureSetRepeat);
GRAPHIC_BODY(F_TextureSetRepeatExt);
GRAPHIC_BODY(F_TexturePreload);
GRAPHIC_BODY(F_TextureSetPriority);

// ---- surfaces ----
GRAPHIC_BODY(F_SurfaceCreate);
GRAPHIC_BODY(F_SurfaceExists);
GRAPHIC_BODY(F_SurfaceFree);
GRAPHIC_BODY(F_SurfaceGetWidth);
GRAPHIC_BODY(F_SurfaceGetHeight);
GRAPHIC_BODY(F_SurfaceGetTexture);
GRAPHIC_BODY(F_SurfaceSetTarget);
GRAPHIC_BODY(F_SurfaceSetTargetExt);
GRAPHIC_BODY(F_SurfaceResetTarget);
GRAPHIC_BODY(F_DrawSurface);
GRAPHIC_BODY(F_DrawSurfaceExt);
GRAPHIC_BODY(F_DrawSurfacePart);
GRAPHIC_BODY(F_DrawSurfacePartExt);
GRAPHIC_BODY(F_DrawSurfaceGeneral);
GRAPHIC_BODY(F_DrawSurfaceStretched);
GRAPHIC_BODY(F_DrawSurfaceStretchedExt);
GRAPHIC_BODY(F_DrawSurfaceTiled);
GRAPHIC_BODY(F_DrawSurfaceTiledExt);
GRAPHIC_BODY(F_SurfaceGetPixelExt);
GRAPHIC_BODY(F_SurfaceGetPixel);
GRAPHIC_BODY(F_SurfaceSave);
GRAPHIC_BODY(F_SurfaceSavePart);
GRAPHIC_BODY(F_SurfaceCopy);
GRAPHIC_BODY(F_SurfaceCopyPart);

// ---- text ----
GRAPHIC_BODY(F_DrawSetFont);
GRAPHIC_BODY(F_DrawSetHAlign);
GRAPHIC_BODY(F_DrawSetVAlign);
GRAPHIC_BODY(F_StringWidth);
GRAPHIC_BODY(F_StringHeight);
GRAPHIC_BODY(F_StringWidthExt);
GRAPHIC_BODY(F_StringHeightExt);
GRAPHIC_BODY(F_DrawText);
GRAPHIC_BODY(F_DrawTextExt);
GRAPHIC_BODY(F_DrawTextTransformed);
GRAPHIC_BODY(F_DrawTextExtTransformed);
GRAPHIC_BODY(F_DrawTextColour);
GRAPHIC_BODY(F_DrawTextTransformedColour);
GRAPHIC_BODY(F_DrawTextExtColour);
GRAPHIC_BODY(F_DrawTextExtTransformedColour);

// ---- tiles ----
GRAPHIC_BODY(F_TileAdd);
GRAPHIC_BODY(F_TileDelete);
GRAPHIC_BODY(F_TileExists);
GRAPHIC_BODY(F_TileDeleteAt);
GRAPHIC_BODY(F_TileFind);
GRAPHIC_BODY(F_TileLayerFind);
GRAPHIC_BODY(F_TileLayerHide);
GRAPHIC_BODY(F_TileLayerShow);
GRAPHIC_BODY(F_TileLayerDelete);
GRAPHIC_BODY(F_TileLayerShift);
GRAPHIC_BODY(F_TileLayerDeleteAt);
GRAPHIC_BODY(F_TileLayerDepth);
GRAPHIC_BODY(F_TileGetX);
GRAPHIC_BODY(F_TileGetY);
GRAPHIC_BODY(F_TileGetLeft);
GRAPHIC_BODY(F_TileGetTop);
GRAPHIC_BODY(F_TileGetWidth);
GRAPHIC_BODY(F_TileGetHeight);
GRAPHIC_BODY(F_TileGetDepth);
GRAPHIC_BODY(F_TileGetVisible);
GRAPHIC_BODY(F_TileGetXscale);
GRAPHIC_BODY(F_TileGetYscale);
GRAPHIC_BODY(F_TileGetBlend);
GRAPHIC_BODY(F_TileGetAlpha);
GRAPHIC_BODY(F_TileGetBackground);
GRAPHIC_BODY(F_TileSetPosition);
GRAPHIC_BODY(F_TileSetVisible);
GRAPHIC_BODY(F_TileSetBackground);
GRAPHIC_BODY(F_TileSetRegion);
GRAPHIC_BODY(F_TileSetDepth);
GRAPHIC_BODY(F_TileSetScale);
GRAPHIC_BODY(F_TileSetBlend);
GRAPHIC_BODY(F_TileSetAlpha);
