// Tile built-ins of the "Graphic.." group: adapters over the running room's
// tile list. A missing tile is reported and changes nothing.
#include "builtins/Function_Args.h"
#include "builtins/Function_GraphicBodies.h"
#include "core/Error/Code_Error.h"
#include "graphics/Background/Background.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
CRoom* Room()
{
    // Fetched anew on each call and null when no room is current, so callers test it before use.
    return g_RunState.currentRoom;
}

// The tile the first argument names, or null after the report.
STile* TileArg(const SValue* args)
{
    CRoom* room = Room();
    // Having no room and having no such tile both end as -1, and so share one report.
    int32_t index = room ? room->FindTile(Arg_Round(args, 0)) : -1;
    if (index < 0)
    {
        Code_Error_ShowRuntime("Tile does not exist.", false);
        return nullptr;
    }
    // This points at the room's own entry, so the setters below change the tile in place. Don't
    // hold it across a call that adds or deletes tiles.
    return &room->m_Tiles[index];
}

// The id of the tile at a list index, or -1.
double IdAt(CRoom* room, int32_t index)
{
    // Tests the index first, so a failed search never reaches m_Tiles.
    return index >= 0 ? room->m_Tiles[index].id : -1;
}
}  // namespace

void F_TileAdd(FUNCTION_ARGS)
{
    // Set before the checks, so every early return leaves -1 as the answer.
    Result_Real(result, -1);
    CRoom* room = Room();
    int32_t background = Graphic_ArgRoundF(args, 0);
    // Checked ahead of the room: a bad background is reported even when no room is current, while
    // a missing room alone ends quietly with -1.
    if (!Background_Exists(background))
    {
        Code_Error_ShowRuntime("Background does not exist.", false);
        return;
    }
    if (!room)
        return;
    // The braces initialise the whole struct, so fields not assigned below hold no stray values.
    STile t{};
    t.background = background;
    t.left = Graphic_ArgRoundF(args, 1);
    t.top = Graphic_ArgRoundF(args, 2);
    t.width = Graphic_ArgRoundF(args, 3);
    t.height = Graphic_ArgRoundF(args, 4);
    t.x = Arg_Float(args, 5);
    t.y = Arg_Float(args, 6);
    t.depth = Arg_Float(args, 7);
    // Neutral drawing values: unscaled, blended with white and fully opaque.
    t.xscale = t.yscale = 1.0f;
    t.blend = 0xFFFFFF;
    t.alpha = 1.0f;
    t.visible = true;
    int32_t index = room->AddTile(t);
    // The id is read from the stored entry, since t was never given one here. Scripts get the id
    // and not the index, because TileArg searches by id.
    Result_Real(result, room->m_Tiles[index].id);
}

void F_TileDelete(FUNCTION_ARGS)
{
    // TileArg serves only as the check and the report here. DeleteTile wants a list index, so the
    // id is looked up again.
    if (TileArg(args))
    {
        CRoom* room = Room();
        room->DeleteTile(room->FindTile(Arg_Round(args, 0)));
    }
}

void F_TileExists(FUNCTION_ARGS)
{
    CRoom* room = Room();
    // Asks FindTile directly, since TileArg would raise an error for a missing tile, which is an
    // ordinary answer here.
    Result_Real(result, room && room->FindTile(Arg_Round(args, 0)) >= 0 ? 1 : 0);
}

void F_TileDeleteAt(FUNCTION_ARGS)
{
    // The position is rounded to whole numbers and then widened to float, so 10.7 is searched as
    // 11. The layer functions below pass their coordinates unrounded.
    if (CRoom* room = Room())
        room->DeleteTilesAt(static_cast<float>(Arg_Round(args, 0)), static_cast<float>(Arg_Round(args, 1)),
                            Graphic_ArgFlag(args, 2));
}

void F_TileFind(FUNCTION_ARGS)
{
    // Stands when no room is current; IdAt gives the same -1 when nothing is found.
    Result_Real(result, -1);
    if (CRoom* room = Room())
        Result_Real(result, IdAt(room, room->FindTileAt(static_cast<float>(Arg_Round(args, 0)),
                                                        static_cast<float>(Arg_Round(args, 1)),
                                                        Graphic_ArgFlag(args, 2))));
}

void F_TileLayerFind(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    // Depth and position go in as plain floats, so a fractional value keeps its fraction, unlike
    // in F_TileFind.
    if (CRoom* room = Room())
        Result_Real(result,
                    IdAt(room, room->FindTileInLayer(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2))));
}

void F_TileLayerHide(FUNCTION_ARGS)
{
    // Without a room the layer calls do nothing and report nothing, unlike the calls that name a
    // single tile.
    if (CRoom* room = Room())
        Tile_LayerHide(room, Arg_Float(args, 0));
}

void F_TileLayerShow(FUNCTION_ARGS)
{
    if (CRoom* room = Room())
        Tile_LayerShow(room, Arg_Float(args, 0));
}

void F_TileLayerDelete(FUNCTION_ARGS)
{
    if (CRoom* room = Room())
        room->DeleteTileLayer(Arg_Float(args, 0));
}

void F_TileLayerShift(FUNCTION_ARGS)
{
    if (CRoom* room = Room())
        Tile_LayerShift(room, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}

void F_TileLayerDeleteAt(FUNCTION_ARGS)
{
    // Takes the same three floats, in the same order, as F_TileLayerFind.
    if (CRoom* room = Room())
        room->DeleteTileLayerAt(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}

void F_TileLayerDepth(FUNCTION_ARGS)
{
    if (CRoom* room = Room())
        room->SetTileLayerDepth(Arg_Float(args, 0), Arg_Float(args, 1));
}

// ---- getters: a missing tile leaves the result 0 ----
#define TILE_GETTER(body, expression)                  \
    void body(FUNCTION_ARGS)                           \
    {                                                  \
        if (const STile* t = TileArg(args))            \
            Result_Real(result, (expression));         \
    }
// Each line expands to a complete function. The expression may use t, the tile pointer the macro
// declares, and is evaluated only when the tile was found.
TILE_GETTER(F_TileGetX, t->x)
TILE_GETTER(F_TileGetY, t->y)
TILE_GETTER(F_TileGetLeft, t->left)
TILE_GETTER(F_TileGetTop, t->top)
TILE_GETTER(F_TileGetWidth, t->width)
TILE_GETTER(F_TileGetHeight, t->height)
TILE_GETTER(F_TileGetDepth, t->depth)
TILE_GETTER(F_TileGetVisible, t->visible ? 1 : 0)
TILE_GETTER(F_TileGetXscale, t->xscale)
TILE_GETTER(F_TileGetYscale, t->yscale)
TILE_GETTER(F_TileGetBlend, t->blend)
TILE_GETTER(F_TileGetAlpha, t->alpha)
TILE_GETTER(F_TileGetBackground, t->background)
#undef TILE_GETTER

// ---- setters ----
void F_TileSetPosition(FUNCTION_ARGS)
{
    if (STile* t = TileArg(args))
    {
        // Argument 0 is the tile id in all the setters, so the new values start at argument 1.
        t->x = Arg_Float(args, 1);
        t->y = Arg_Float(args, 2);
    }
}

void F_TileSetVisible(FUNCTION_ARGS)
{
    if (STile* t = TileArg(args))
        t->visible = Graphic_ArgFlag(args, 1);
}

void F_TileSetBackground(FUNCTION_ARGS)
{
    if (STile* t = TileArg(args))
        t->background = Graphic_ArgRoundF(args, 1);
}

void F_TileSetRegion(FUNCTION_ARGS)
{
    if (STile* t = TileArg(args))
    {
        // Same order as arguments 1 to 4 of F_TileAdd, with the same rounding.
        t->left = Graphic_ArgRoundF(args, 1);
        t->top = Graphic_ArgRoundF(args, 2);
        t->width = Graphic_ArgRoundF(args, 3);
        t->height = Graphic_ArgRoundF(args, 4);
    }
}

void F_TileSetDepth(FUNCTION_ARGS)
{
    if (STile* t = TileArg(args))
        t->depth = Arg_Float(args, 1);
}

void F_TileSetScale(FUNCTION_ARGS)
{
    if (STile* t = TileArg(args))
    {
        // A factor of 1 on both axes restores the scale a new tile starts with.
        t->xscale = Arg_Float(args, 1);
        t->yscale = Arg_Float(args, 2);
    }
}

void F_TileSetBlend(FUNCTION_ARGS)
{
    if (STile* t = TileArg(args))
        t->blend = Graphic_ArgColour(args, 1);
}

void F_TileSetAlpha(FUNCTION_ARGS)
{
    // Stored as given, without clamping; 1 is the value a new tile starts with.
    if (STile* t = TileArg(args))
        t->alpha = Arg_Float(args, 1);
}
