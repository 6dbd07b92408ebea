// Bodies of the "Resource.." group that have landed.
#pragma once
#include "builtins/Function_Frame.h"

// A forward declaration is enough because only pointers appear here. A source file that deletes or
// reads a bitmap has to include its full definition.
class TBitmap;

// Expands to a plain prototype with the shared built-in parameter list, so every body has the same
// signature. The semicolon is left to the place of use.
#define RESOURCE_BODY(name) void name(FUNCTION_ARGS)

// A flag the tables mark strict: true only above 0.5.
inline bool Arg_Strict(const SValue* args, int32_t i)
{
    // Exactly 0.5 is false, and so are negative numbers and NaN, since the comparison fails for
    // them.
    return Arg_Real(args, i) > 0.5;
}

// A query's answer, or -1 when the resource is missing.
template <typename T, typename Query>
void Resource_Query(SValue* result, const T* resource, Query query)
{
    // The query runs only on a non-null pointer, so it needs no test of its own. Its value is cast
    // to double, which lets queries return integers or floats. Where -1 is also a valid property
    // value, such as an object's parent index, the script must ask the matching exists built-in to
    // tell the two apart.
    Result_Real(result, resource ? static_cast<double>(query(resource)) : -1.0);
}

// False, with the message reported as a runtime error, when ok is false.
bool Resource_Check(bool ok, const char* message);

// Captures for sprites and backgrounds: the rectangle clipped to the screen
// or surface and to the largest texture edge; null when nothing is left.
TBitmap* Resource_CaptureScreen(int32_t x, int32_t y, int32_t width, int32_t height);
// The caller owns the returned bitmap and must delete it. The background built-ins pass it to a
// helper that does so and accepts null.
TBitmap* Resource_CaptureSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height);
// Writes the bitmap's own pixels, at its own size, as a PNG into the save area.
bool Resource_SavePNG(const char* name, TBitmap* bitmap);
// Real -1 and the console line of a built-in this platform does not offer.
void Resource_Unsupported(SValue* result);

// ---- sprites ----
RESOURCE_BODY(F_SpriteName);
RESOURCE_BODY(F_SpriteExists);
RESOURCE_BODY(F_SpriteGetNumber);
RESOURCE_BODY(F_SpriteGetWidth);
RESOURCE_BODY(F_SpriteGetHeight);
RESOURCE_BODY(F_SpriteGetTransparent);
RESOURCE_BODY(F_SpriteGetSmooth);
RESOURCE_BODY(F_SpriteGetPreload);
RESOURCE_BODY(F_SpriteGetXoffset);
RESOURCE_BODY(F_SpriteGetYoffset);
RESOURCE_BODY(F_SpriteGetBboxMode);
RESOURCE_BODY(F_SpriteGetBboxLeft);
RESOURCE_BODY(F_SpriteGetBboxRight);
RESOURCE_BODY(F_SpriteGetBboxTop);
RESOURCE_BODY(F_SpriteGetBboxBottom);
RESOURCE_BODY(F_SpriteGetPrecise);
RESOURCE_BODY(F_SpriteCollisionMask);
RESOURCE_BODY(F_SpriteSetCacheSize);
RESOURCE_BODY(F_SpriteSetOffset);
RESOURCE_BODY(F_SpriteSetBboxMode);
RESOURCE_BODY(F_SpriteSetBbox);
RESOURCE_BODY(F_SpriteSetPrecise);
RESOURCE_BODY(F_SpriteSetAlphaFromSprite);
RESOURCE_BODY(F_SpriteAdd);
RESOURCE_BODY(F_SpriteCreateFromScreen);
RESOURCE_BODY(F_SpriteAddFromScreen);
RESOURCE_BODY(F_SpriteCreateFromSurface);
RESOURCE_BODY(F_SpriteAddFromSurface);
RESOURCE_BODY(F_SpriteReplace);
RESOURCE_BODY(F_SpriteAddSprite);
RESOURCE_BODY(F_SpriteSaveStrip);
RESOURCE_BODY(F_SpriteDelete);
RESOURCE_BODY(F_SpriteDuplicate);
RESOURCE_BODY(F_SpriteAssign);
RESOURCE_BODY(F_SpriteMerge);
RESOURCE_BODY(F_SpriteSave);

// ---- backgrounds ----
RESOURCE_BODY(F_BackgroundName);
// Gives 0 or 1, never -1, so it is the way to tell a missing background from a property answer.
RESOURCE_BODY(F_BackgroundExists);
RESOURCE_BODY(F_BackgroundGetWidth);
RESOURCE_BODY(F_BackgroundGetHeight);
RESOURCE_BODY(F_BackgroundGetTransparent);
RESOURCE_BODY(F_BackgroundGetSmooth);
RESOURCE_BODY(F_BackgroundGetPreload);
// Copies nothing and stays silent unless both backgrounds exist.
RESOURCE_BODY(F_BackgroundSetAlphaFromBackground);
// Answers -1 when the image would be too large, and so does the gradient version. No background is
// added in that case.
RESOURCE_BODY(F_BackgroundCreateColor);
RESOURCE_BODY(F_BackgroundReplace);
// Returns an index even when nothing could be captured, so a valid index does not prove that there
// is a picture.
RESOURCE_BODY(F_BackgroundCreateFromScreen);
RESOURCE_BODY(F_BackgroundCreateFromSurface);
RESOURCE_BODY(F_BackgroundCreateGradient);
RESOURCE_BODY(F_BackgroundAdd);
RESOURCE_BODY(F_BackgroundDelete);
RESOURCE_BODY(F_BackgroundDuplicate);
// Writes no result; a failure shows up only as a runtime error.
RESOURCE_BODY(F_BackgroundAssign);
RESOURCE_BODY(F_BackgroundSave);

// ---- fonts ----
RESOURCE_BODY(F_FontName);
RESOURCE_BODY(F_FontExists);
// The one font property query that answers with text, and therefore not with -1 for a missing
// font.
RESOURCE_BODY(F_FontGetFontname);
RESOURCE_BODY(F_FontGetSize);
RESOURCE_BODY(F_FontGetBold);
RESOURCE_BODY(F_FontGetItalic);
RESOURCE_BODY(F_FontGetFirst);
RESOURCE_BODY(F_FontGetLast);
RESOURCE_BODY(F_FontAdd);
RESOURCE_BODY(F_FontReplace);
RESOURCE_BODY(F_FontAddSprite);
RESOURCE_BODY(F_FontAddSpriteExt);
// This and the Ext version share their checks: the font first, then the sprite.
RESOURCE_BODY(F_FontReplaceSprite);
RESOURCE_BODY(F_FontReplaceSpriteExt);
RESOURCE_BODY(F_FontDelete);

// ---- objects ----
RESOURCE_BODY(F_ObjectName);
RESOURCE_BODY(F_ObjectExists);
RESOURCE_BODY(F_ObjectGetSprite);
RESOURCE_BODY(F_ObjectGetSolid);
RESOURCE_BODY(F_ObjectGetVisible);
RESOURCE_BODY(F_ObjectGetDepth);
RESOURCE_BODY(F_ObjectGetPersistent);
RESOURCE_BODY(F_ObjectGetMask);
// An answer of -1 means either that the object has no parent or that the object itself is missing.
RESOURCE_BODY(F_ObjectGetParent);
RESOURCE_BODY(F_ObjectGetPhysics);
// Answers 1 or 0 for an existing object and -1 for a missing one. An object is not counted as its
// own ancestor.
RESOURCE_BODY(F_ObjectIsAncestor);
// The object setters ignore a missing object without an error and write no result.
RESOURCE_BODY(F_ObjectSetSprite);
RESOURCE_BODY(F_ObjectSetSolid);
RESOURCE_BODY(F_ObjectSetVisible);
RESOURCE_BODY(F_ObjectSetDepth);
RESOURCE_BODY(F_ObjectSetPersistent);
RESOURCE_BODY(F_ObjectSetMask);
// Refuses a missing parent or a cycle with a runtime error, and rebuilds the object lists after a
// change.
RESOURCE_BODY(F_ObjectSetParent);
RESOURCE_BODY(F_ObjectAdd);
RESOURCE_BODY(F_ObjectDelete);
RESOURCE_BODY(F_ObjectEventClear);
// Kept so that the name still resolves: the body prints a console line and changes nothing.
RESOURCE_BODY(F_ObjectEventAdd);

// ---- rooms ----
RESOURCE_BODY(F_RoomName);
RESOURCE_BODY(F_RoomExists);
RESOURCE_BODY(F_RoomSetWidth);
RESOURCE_BODY(F_RoomSetHeight);
RESOURCE_BODY(F_RoomSetCaption);
RESOURCE_BODY(F_RoomSetPersistent);
RESOURCE_BODY(F_RoomSetCode);
RESOURCE_BODY(F_RoomSetBackgroundColor);
RESOURCE_BODY(F_RoomSetBackground);
RESOURCE_BODY(F_RoomSetView);
RESOURCE_BODY(F_RoomSetViewEnabled);
RESOURCE_BODY(F_RoomAdd);
RESOURCE_BODY(F_RoomDuplicate);
RESOURCE_BODY(F_RoomAssign);
RESOURCE_BODY(F_RoomInstanceAdd);
RESOURCE_BODY(F_RoomInstanceClear);
RESOURCE_BODY(F_RoomTileAdd);
RESOURCE_BODY(F_RoomTileAddExt);
RESOURCE_BODY(F_RoomTileClear);

// ---- scripts ----
RESOURCE_BODY(F_ScriptExists);
RESOURCE_BODY(F_ScriptName);
RESOURCE_BODY(F_ScriptGetText);
RESOURCE_BODY(F_ScriptExecute);
RESOURCE_BODY(F_AssetGetIndex);
RESOURCE_BODY(F_AssetGetType);

// ---- paths ----
RESOURCE_BODY(F_PathExists);
// Passes the index on untested, so Path_Name decides the answer for a missing path.
RESOURCE_BODY(F_PathName);
RESOURCE_BODY(F_PathGetLength);
RESOURCE_BODY(F_PathGetKind);
RESOURCE_BODY(F_PathGetClosed);
RESOURCE_BODY(F_PathGetPrecision);
RESOURCE_BODY(F_PathGetNumber);
RESOURCE_BODY(F_PathGetPointX);
RESOURCE_BODY(F_PathGetPointY);
RESOURCE_BODY(F_PathGetPointSpeed);
// Takes a position along the path as a real number, where F_PathGetPointX takes the rounded number
// of a point.
RESOURCE_BODY(F_PathGetX);
RESOURCE_BODY(F_PathGetY);
RESOURCE_BODY(F_PathGetSpeed);
RESOURCE_BODY(F_PathSetKind);
RESOURCE_BODY(F_PathSetClosed);
RESOURCE_BODY(F_PathSetPrecision);
RESOURCE_BODY(F_PathAdd);
RESOURCE_BODY(F_PathDuplicate);
RESOURCE_BODY(F_PathAssign);
// Both paths must exist, and the target is checked first, so one call reports at most one error.
RESOURCE_BODY(F_PathAppend);
RESOURCE_BODY(F_PathDelete);
RESOURCE_BODY(F_PathAddPoint);
RESOURCE_BODY(F_PathInsertPoint);
RESOURCE_BODY(F_PathChangePoint);
RESOURCE_BODY(F_PathDeletePoint);
// Empties the path but leaves it in the table. F_PathDelete is the one that removes it.
RESOURCE_BODY(F_PathClearPoints);
RESOURCE_BODY(F_PathReverse);
RESOURCE_BODY(F_PathMirror);
RESOURCE_BODY(F_PathFlip);
RESOURCE_BODY(F_PathRotate);
RESOURCE_BODY(F_PathRescale);
RESOURCE_BODY(F_PathShift);
