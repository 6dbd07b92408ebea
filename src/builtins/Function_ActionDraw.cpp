// Actions on the score, lives and health, drawing actions, the particle
// actions over one shared system, CD audio and the other media actions.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/Sound/Sound_Mci.h"
#include "builtins/Function_ActionBodies.h"
#include "builtins/Function_Args.h"
#include "builtins/Function_GraphicBodies.h"
#include "builtins/Function_MiscBodies.h"
#include "core/Error/Code_Error.h"
#include "core/State/State.h"
#include "graphics/Background/Background.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "scene/Particle/Particle.h"
#include "scene/Particle/Particle_Effect.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Text/Graphics_Text.h"
#include "graphics/Window/Window_Cursor.h"
#include "graphics/Window/Window_Main.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Highscore/Highscore.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Options/Options.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Carries out actions on the run state, the drawing layer, CD audio and one shared particle
// system. Bodies decode their arguments, shift positions by the instance when the relative flag is
// set, and pass the values on to the engine. Score, lives and health are kept in g_RunState; lives
// and health also raise an event when they drop from above zero to zero or below. The particle
// actions share g_Particles, which maps action numbers 0 to 15 to engine ids: types are made on
// first use, but an emitter must be created by its own action before it can burst or stream.
constexpr int32_t kParticleSlots = 16;
// The size includes the terminating zero. snprintf cuts longer text instead of writing past the
// buffer. Only texts built here are limited this way; F_ActionDrawText passes its argument on
// directly.
constexpr size_t kTextBuffer = 1024;
constexpr uint32_t kWhite = 0xFFFFFF;

// The one particle system the actions share, and the engine ids of their
// numbered types and emitters (below 0: not created yet).
struct SActionParticles
{
    // Creation is tested with < 0 throughout, so 0 is a valid id and only a negative value means
    // that nothing exists.
    int32_t system = -1;
    int32_t types[kParticleSlots];
    int32_t emitters[kParticleSlots];
    SActionParticles()
    {
        // The arrays have to be filled in a loop because zeroed elements would pass for ids that
        // already exist, and the first use of a number would then skip creation.
        for (int32_t i = 0; i < kParticleSlots; ++i)
            types[i] = emitters[i] = -1;
    }
};
TLayerState<SActionParticles> g_Particles(EStateLayer::Builtins, "action particles");

void Truth(SValue* result, bool v)
{
    Result_Real(result, v ? 1.0 : 0.0);
}

// Both corners of a shape, relative to self when the flag is set.
struct SCorners
{
    float x1, y1, x2, y2;
};
// Reads four consecutive arguments in the order x1, y1, x2, y2. Both corners get the same offset,
// so a relative shape moves without changing size: with self at (100, 50), the arguments 0, 0, 20,
// 10 give (100, 50) to (120, 60).
SCorners Corners(const CInstance* self, const SValue* args, int32_t first)
{
    return {Action_RelX(self, args, first), Action_RelY(self, args, first + 1), Action_RelX(self, args, first + 2),
            Action_RelY(self, args, first + 3)};
}

// The rounded value is converted modulo 2^32, so a negative number does not become 0: -1 turns
// into 0xFFFFFFFF.
uint32_t Colour(const SValue* args, int32_t i)
{
    return static_cast<uint32_t>(Arg_Round(args, i));
}

// Composed texts are at most 1,023 bytes.
void DrawComposed(const CInstance* self, const SValue* args, const char* text)
{
    Text_Draw(Action_RelX(self, args, 0), Action_RelY(self, args, 1), text, -1, -1);
}

void DrawCaptioned(const CInstance* self, const SValue* args, int32_t argc, int32_t value)
{
    char text[kTextBuffer];
    // The number follows the caption with no space added, so "Score: " and 50 give "Score: 50".
    // The caption is data and not the format, so a percent sign in it prints as it is. A caption
    // of 1,023 bytes or more leaves no room for the number.
    std::snprintf(text, sizeof text, "%s%d", Arg_Text(args, argc, 2), value);
    DrawComposed(self, args, text);
}

int32_t AddClamped(int32_t a, int32_t b)
{
    // The sum is formed in 64 bits because signed 32-bit overflow is undefined. 2147483647 + 1
    // becomes 2147483648 here and is then held at INT32_MAX.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(sum < INT32_MIN ? INT32_MIN : (sum > INT32_MAX ? INT32_MAX : sum));
}

// ---- the action particle state ----
bool Slot(int32_t n)
{
    // Numbers come straight from script arguments, so each one must pass this test before it
    // indexes types or emitters.
    return n >= 0 && n < kParticleSlots;
}

// Creates the shared system on the first call and again after it has been destroyed. Code that
// must not bring a system into being reads g_Particles.system instead.
int32_t System()
{
    if (g_Particles.system < 0)
        g_Particles.system = ParticleSystem_Create();
    return g_Particles.system;
}

// The engine type of action type n, made on first use; -1 outside 0..15.
int32_t TypeOf(const SValue* args, int32_t i)
{
    const int32_t n = Arg_Round(args, i);
    if (!Slot(n))
        return -1;
    // Called for its effect alone: setting up a type also makes sure the shared system exists,
    // even if action_partsyst_create has not run.
    System();
    if (g_Particles.types[n] < 0)
        g_Particles.types[n] = ParticleType_Create();
    return g_Particles.types[n];
}

// Common path of burst and stream, which differ only in the engine function passed as emit.
// Arguments are emitter number, type number and count.
void EmitFrom(const SValue* args, void (*emit)(int32_t, int32_t, int32_t, int32_t))
{
    const int32_t emitter = Arg_Round(args, 0), type = Arg_Round(args, 1);
    if (!Slot(emitter) || !Slot(type))
        return;
    const int32_t system = System();
    // A number in range whose emitter has not been created is reported to the user, whereas a
    // number out of range has already returned silently above.
    if (g_Particles.emitters[emitter] < 0)
    {
        Code_Error_ShowRuntime("The particle emitter must first be created.", false);
        return;
    }
    emit(system, g_Particles.emitters[emitter], g_Particles.types[type], Arg_Round(args, 2));
}

// The colour codes of action_draw_health: back colour, then the bar's
// colours at no, half and full health.
struct SHealthColours
{
    uint32_t back, low, middle, high;
};
// Bar codes 0 and 1 give scales with three different colours, and 2 to 17 give one flat colour at
// every health level. An unknown code leaves its colours at 0, so back 20 with bar 0 still yields
// the full scale over a 0 back colour.
SHealthColours HealthColours(int32_t back, int32_t bar)
{
    static const uint32_t kBack[18] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                       0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                       0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000};
    // Codes 0 and 1 are taken by the scales, so this list sits one place later than kBack: from 2
    // on, kBar[n] equals kBack[n - 1]. The same code therefore means different colours for back
    // and bar, and the tables cannot be merged.
    static const uint32_t kBar[18] = {0x000000, 0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF,
                                      0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                      0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
    SHealthColours c{0, 0, 0, 0};
    if (back >= 0 && back < 18)
        c.back = kBack[back];
    if (bar == 0)
        return {c.back, 0x0000FF, 0x00FFFF, 0x00FF00};
    if (bar == 1)
        return {c.back, 0x000000, 0x808080, 0xFFFFFF};
    if (bar >= 2 && bar < 18)
        c.low = c.middle = c.high = kBar[bar];
    return c;
}
}  // namespace

// Reads the field rather than calling System(), so asking for the index does not create a system.
int32_t Action_ParticleSystem()
{
    return g_Particles.system;
}
int32_t Action_ParticleType(int32_t n)
{
    // -1 stands both for a number outside the range and for a type that has not been made.
    return Slot(n) ? g_Particles.types[n] : -1;
}
int32_t Action_ParticleEmitter(int32_t n)
{
    return Slot(n) ? g_Particles.emitters[n] : -1;
}

// ---- score, lives and health ----

void F_ActionSetScore(FUNCTION_ARGS)
{
    const int32_t v = Arg_Round(args, 0);
    // Only the relative sum can leave the 32-bit range, so only that branch is clamped. Unlike
    // lives and health, the score raises no event.
    g_RunState.score = Action_IsRelative() ? AddClamped(g_RunState.score, v) : v;
}

void F_ActionIfScore(FUNCTION_ARGS)
{
    // Argument 0 is the number to compare with and argument 1 the operation. With a score of 50,
    // arguments 100 and 1 ask whether 50 < 100 and answer 1.
    Truth(result, Action_IfOrder(Arg_Round(args, 1), g_RunState.score, Arg_Real(args, 0)));
}

void F_ActionDrawScore(FUNCTION_ARGS)
{
    DrawCaptioned(self, args, argc, g_RunState.score);
}

void F_ActionHighscoreShow(FUNCTION_ARGS)
{
    const CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    // The table gets a box of 200 by 200 around the room's centre: a room of 640 by 480 gives
    // (220, 140) to (420, 340). The action's own arguments are not used.
    const double cx = room->m_Width / 2, cy = room->m_Height / 2;
    SValue box[4] = {SValue_MakeReal(cx - 100), SValue_MakeReal(cy - 100), SValue_MakeReal(cx + 100),
                     SValue_MakeReal(cy + 100)};
    // Starts as a valid real so that freeing it below is correct even if the built-in is not found
    // and writes nothing.
    SValue ignored = SValue_MakeReal(0);
    Action_CallBuiltin("draw_highscore", &ignored, self, other, 4, box);
    SValue_Free(&ignored);
}

void F_ActionHighscoreClear(FUNCTION_ARGS)
{
    Score_Clear();
}

void F_ActionSetLife(FUNCTION_ARGS)
{
    const int32_t before = g_RunState.lives, v = Arg_Round(args, 0);
    g_RunState.lives = Action_IsRelative() ? AddClamped(before, v) : v;
    // Only the step from above zero to zero or below raises the event: 1 to 0 does, 0 to -1 does
    // not. The new count is stored first, so event code sees it and may set lives again.
    if (before > 0 && g_RunState.lives <= 0)
        PerformEventAll(ev_other, ev_other_no_more_lives);
}

void F_ActionIfLife(FUNCTION_ARGS)
{
    Truth(result, Action_IfOrder(Arg_Round(args, 1), g_RunState.lives, Arg_Real(args, 0)));
}

void F_ActionDrawLife(FUNCTION_ARGS)
{
    DrawCaptioned(self, args, argc, g_RunState.lives);
}

void F_ActionDrawLifeImages(FUNCTION_ARGS)
{
    CSprite* sprite = Sprite_Exists(Arg_Round(args, 2)) ? Sprite_Data(Arg_Round(args, 2)) : nullptr;
    if (!sprite)
        return;
    const float x = Action_RelX(self, args, 0), y = Action_RelY(self, args, 1);
    // Zero or negative lives draw nothing. Each position is computed from i rather than added up,
    // so rounding does not build up along the row: with x 10 and width 16, the fourth image lands
    // at 58.
    for (int32_t i = 0; i < g_RunState.lives; ++i)
        sprite->Draw(0, static_cast<float>(x + static_cast<double>(i) * sprite->m_Width), y, 1, 1, 0, kWhite, 1);
}

void F_ActionSetHealth(FUNCTION_ARGS)
{
    const double before = g_RunState.health;
    // Health is a double and is not limited to a range here: 10 with a relative -25 is stored as
    // -15.
    g_RunState.health = Action_IsRelative() ? before + Arg_Real(args, 0) : Arg_Real(args, 0);
    // Compares with the value from before the change, so health that stays at or below zero does
    // not raise the event again on each further loss.
    if (before > 0 && g_RunState.health <= 0)
        PerformEventAll(ev_other, ev_other_no_more_health);
}

void F_ActionIfHealth(FUNCTION_ARGS)
{
    Truth(result, Action_IfOrder(Arg_Round(args, 1), g_RunState.health, Arg_Real(args, 0)));
}

void F_ActionDrawHealth(FUNCTION_ARGS)
{
    const SHealthColours c = HealthColours(Arg_Round(args, 4), Arg_Round(args, 5));
    const SCorners r = Corners(self, args, 0);
    // Argument 4 is used twice: rounded as the back colour's code, and here as a flag that is true
    // from 0.5 up. Code 0 thus turns the flag off as well as selecting a colour.
    GR_Draw_Healthbar(r.x1, r.y1, r.x2, r.y2, g_RunState.health, c.back, c.low, c.middle, c.high, 0,
                      Arg_Real(args, 4) >= 0.5, true);
}

void F_ActionSetCaption(FUNCTION_ARGS)
{
    g_RunState.captionChanged = true;
    // Yields the argument's own string pointer, or null when the argument holds no text, and the
    // setters receive that null.
    auto caption = [&](int32_t i) { return Arg_HasText(args, argc, i) ? args[i].str : nullptr; };
    // Only a value that rounds to exactly 1 shows the item; 0, 2 or -1 hide it. The six arguments
    // are three pairs of show flag and caption.
    g_RunState.showScore = Arg_Round(args, 0) == 1;
    Run_SetScoreCaption(caption(1));
    g_RunState.showLives = Arg_Round(args, 2) == 1;
    Run_SetLivesCaption(caption(3));
    g_RunState.showHealth = Arg_Round(args, 4) == 1;
    Run_SetHealthCaption(caption(5));
}

// ---- drawing ----

void F_ActionDrawVariable(FUNCTION_ARGS)
{
    char text[kTextBuffer];
    if (Arg_IsString(args, argc, 0))
        std::snprintf(text, sizeof text, "%s", Arg_Text(args, argc, 0));
    else
    {
        const double v = Arg_Real(args, 0);
        // Whole numbers print without decimals, so 5.0 gives "5". Others get two decimals, padded
        // with spaces on the left to ten characters, so 2.5 gives "2.50" after six spaces and
        // appears shifted right.
        if (v == std::nearbyint(v))
            std::snprintf(text, sizeof text, "%d", Real_ToInt32(v));
        else
            std::snprintf(text, sizeof text, "%10.2f", v);
    }
    // The value is argument 0 here and the position follows in 1 and 2, which is why DrawComposed,
    // with its position in 0 and 1, does not fit.
    Text_Draw(Action_RelX(self, args, 1), Action_RelY(self, args, 2), text, -1, -1);
}

void F_ActionDrawSprite(FUNCTION_ARGS)
{
    const int32_t index = Arg_Round(args, 0);
    if (!Sprite_Exists(index))
    {
        Code_Error_ShowRuntime("Trying to draw a non-existing sprite.", false);
        return;
    }
    double frame = Arg_Real(args, 3);
    // A negative frame asks for the image the instance is showing now. Without an instance the
    // negative number is passed on as it is.
    if (frame < 0 && self)
        frame = self->image_index;
    // Rounds down rather than to nearest, so an image_index of 2.7 draws frame 2 until it reaches
    // 3.
    Sprite_Data(index)->Draw(Real_ToInt32(std::floor(frame)), Action_RelX(self, args, 1), Action_RelY(self, args, 2),
                             1, 1, 0, kWhite, 1);
}

void F_ActionDrawBackground(FUNCTION_ARGS)
{
    const int32_t index = Arg_Round(args, 0);
    if (!Background_Exists(index))
    {
        Code_Error_ShowRuntime("Trying to draw a non-existing background.", false);
        return;
    }
    const CRoom* room = g_RunState.currentRoom;
    // The room's size is passed along as the area, and without a current room both extents are 0.
    const float width = room ? static_cast<float>(room->m_Width) : 0.0f;
    const float height = room ? static_cast<float>(room->m_Height) : 0.0f;
    const bool tiled = Arg_Bool(args, 3);
    Background_Data(index)->DrawTiled(Action_RelX(self, args, 1), Action_RelY(self, args, 2), 1, 1, tiled, tiled, 0,
                                      0, width, height, kWhite, 1);
}

void F_ActionDrawText(FUNCTION_ARGS)
{
    Text_Draw(Action_RelX(self, args, 1), Action_RelY(self, args, 2), Arg_Text(args, argc, 0), -1, -1);
}

void F_ActionDrawTextTransformed(FUNCTION_ARGS)
{
    Text_DrawTransformed(Action_RelX(self, args, 1), Action_RelY(self, args, 2), Arg_Text(args, argc, 0), -1, -1,
                         Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5));
}

void F_ActionDrawRectangle(FUNCTION_ARGS)
{
    const SCorners r = Corners(self, args, 0);
    GR_Draw_Rectangle(r.x1, r.y1, r.x2, r.y2, Arg_Bool(args, 4));
}

void F_ActionDrawGradientHor(FUNCTION_ARGS)
{
    const SCorners r = Corners(self, args, 0);
    const uint32_t left = Colour(args, 4), right = Colour(args, 5);
    // Colours go round the corners from the top left: top left, top right, bottom right, bottom
    // left. Left therefore comes first and last; the vertical version passes its two colours in
    // neighbouring pairs instead.
    GR_Draw_RectangleColour(r.x1, r.y1, r.x2, r.y2, left, right, right, left, false);
}

void F_ActionDrawGradientVert(FUNCTION_ARGS)
{
    const SCorners r = Corners(self, args, 0);
    const uint32_t top = Colour(args, 4), bottom = Colour(args, 5);
    GR_Draw_RectangleColour(r.x1, r.y1, r.x2, r.y2, top, top, bottom, bottom, false);
}

void F_ActionDrawEllipse(FUNCTION_ARGS)
{
    const SCorners r = Corners(self, args, 0);
    GR_Draw_Ellipse(r.x1, r.y1, r.x2, r.y2, Arg_Float(args, 4) >= 0.5f);
}

void F_ActionDrawEllipseGradient(FUNCTION_ARGS)
{
    const SCorners r = Corners(self, args, 0);
    GR_Draw_EllipseColour(r.x1, r.y1, r.x2, r.y2, Colour(args, 4), Colour(args, 5), false);
}

void F_ActionDrawLine(FUNCTION_ARGS)
{
    const SCorners r = Corners(self, args, 0);
    GR_Draw_Line(r.x1, r.y1, r.x2, r.y2);
}

void F_ActionDrawArrow(FUNCTION_ARGS)
{
    const SCorners r = Corners(self, args, 0);
    GR_Draw_Arrow(r.x1, r.y1, r.x2, r.y2, Arg_Float(args, 4));
}

void F_ActionColour(FUNCTION_ARGS)
{
    GR_SetColour(Colour(args, 0));
}

void F_ActionFont(FUNCTION_ARGS)
{
    // Font and alignment are drawing state, so they stay in force for text drawn later until
    // something sets them again.
    Text_SetFont(Arg_Round(args, 0));
    Text_SetHAlign(Arg_Round(args, 1));
}

// ---- particles ----

void F_ActionPartsystCreate(FUNCTION_ARGS)
{
    // An existing system is emptied and reused, so a second call does not add another system.
    const int32_t system = System();
    ParticleSystem_Clear(system);
    ParticleSystem_Depth(system, static_cast<float>(Arg_Round(args, 0)));
    // All numbers start over: the next action on a type makes a new engine type, and emitters must
    // be created again before they can emit.
    for (int32_t i = 0; i < kParticleSlots; ++i)
        g_Particles.types[i] = g_Particles.emitters[i] = -1;
}

void F_ActionPartsystDestroy(FUNCTION_ARGS)
{
    if (g_Particles.system >= 0)
        ParticleSystem_Destroy(g_Particles.system);
    // Without this reset System() would keep handing out the destroyed index; with it, the next
    // action that needs a system makes a new one.
    g_Particles.system = -1;
}

void F_ActionPartsystClear(FUNCTION_ARGS)
{
    // Removes only the particles; the type and emitter numbers keep their ids. With no system
    // there is nothing to do, and none is created.
    if (g_Particles.system >= 0)
        ParticleSystem_ClearParticles(g_Particles.system);
}

void F_ActionParttypeCreateOld(FUNCTION_ARGS)
{
    const int32_t type = TypeOf(args, 0);
    if (type < 0)
        return;
    ParticleType_Shape(type, Arg_Round(args, 1));
    ParticleType_Size(type, Arg_Float(args, 2), Arg_Float(args, 3), 0, 0);
    ParticleType_Colour2(type, Colour(args, 4), Colour(args, 5));
}

void F_ActionParttypeCreate(FUNCTION_ARGS)
{
    const int32_t type = TypeOf(args, 0);
    if (type < 0)
        return;
    ParticleType_Shape(type, Arg_Round(args, 1));
    ParticleType_Sprite(type, Arg_Round(args, 2), true, false, false);
    ParticleType_Size(type, Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5), 0);
}

void F_ActionParttypeColour(FUNCTION_ARGS)
{
    const int32_t type = TypeOf(args, 0);
    if (type < 0)
        return;
    // Argument 1 chooses how the two colours are applied: 0 goes to the mix, anything else to the
    // two-colour form. Alpha is set in either case.
    if (Arg_Round(args, 1) != 0)
        ParticleType_Colour2(type, Colour(args, 2), Colour(args, 3));
    else
        ParticleType_ColourMix(type, Colour(args, 2), Colour(args, 3));
    ParticleType_Alpha2(type, Arg_Float(args, 4), Arg_Float(args, 5));
}

void F_ActionParttypeLife(FUNCTION_ARGS)
{
    const int32_t type = TypeOf(args, 0);
    if (type >= 0)
        ParticleType_Life(type, Arg_Round(args, 1), Arg_Round(args, 2));
}

void F_ActionParttypeSpeed(FUNCTION_ARGS)
{
    const int32_t type = TypeOf(args, 0);
    if (type < 0)
        return;
    // Argument 5 changes sign on the way, so 0.25 arrives as -0.25 and a positive argument acts
    // against a positive value in ParticleType_Speed.
    ParticleType_Speed(type, Arg_Float(args, 1), Arg_Float(args, 2), -Arg_Float(args, 5), 0);
    ParticleType_Direction(type, Arg_Float(args, 3), Arg_Float(args, 4), 0, 0);
}

void F_ActionParttypeGravity(FUNCTION_ARGS)
{
    const int32_t type = TypeOf(args, 0);
    if (type >= 0)
        ParticleType_Gravity(type, Arg_Float(args, 1), Arg_Float(args, 2));
}

void F_ActionParttypeSecondary(FUNCTION_ARGS)
{
    // Both secondary numbers are checked before TypeOf runs, so a bad one returns without having
    // created the main type.
    const int32_t stepType = Arg_Round(args, 1), deathType = Arg_Round(args, 3);
    if (!Slot(stepType) || !Slot(deathType))
        return;
    const int32_t type = TypeOf(args, 0);
    if (type < 0)
        return;
    // Script order is type then count, while the engine calls take count then type. Arguments 0,
    // 1, 5, 2, 10 give type 0 a step count of 5 with type 1 and a death count of 10 with type 2.
    ParticleType_Step(type, Arg_Round(args, 2), g_Particles.types[stepType]);
    ParticleType_Death(type, Arg_Round(args, 4), g_Particles.types[deathType]);
}

void F_ActionPartemitCreate(FUNCTION_ARGS)
{
    const int32_t n = Arg_Round(args, 0);
    if (!Slot(n))
        return;
    const int32_t system = System();
    if (g_Particles.emitters[n] < 0)
        g_Particles.emitters[n] = ParticleEmitter_Create(system);
    // Runs on every call, so repeating the action on an existing emitter moves its region instead
    // of making a second one. The bounds come as two x values and then two y values, unlike the
    // alternating order in Corners.
    ParticleEmitter_Region(system, g_Particles.emitters[n], Action_RelX(self, args, 2), Action_RelX(self, args, 3),
                           Action_RelY(self, args, 4), Action_RelY(self, args, 5), Arg_Round(args, 1), 0);
}

void F_ActionPartemitDestroy(FUNCTION_ARGS)
{
    const int32_t n = Arg_Round(args, 0);
    if (Slot(n) && g_Particles.system >= 0 && g_Particles.emitters[n] >= 0)
        ParticleEmitter_Destroy(g_Particles.system, g_Particles.emitters[n]);
}

void F_ActionPartemitBurst(FUNCTION_ARGS)
{
    EmitFrom(args, ParticleEmitter_Burst);
}

void F_ActionPartemitStream(FUNCTION_ARGS)
{
    EmitFrom(args, ParticleEmitter_Stream);
}

// ---- CD audio ----

void F_ActionCdPlay(FUNCTION_ARGS)
{
    CD_Play(Arg_Round(args, 0), Arg_Round(args, 1));
}
void F_ActionCdStop(FUNCTION_ARGS)
{
    CD_Stop();
}
void F_ActionCdPause(FUNCTION_ARGS)
{
    CD_Pause();
}
void F_ActionCdResume(FUNCTION_ARGS)
{
    CD_Resume();
}
void F_ActionCdPresent(FUNCTION_ARGS)
{
    Result_Real(result, CD_IsPresent() ? 1 : 0);
}
void F_ActionCdPlaying(FUNCTION_ARGS)
{
    Result_Real(result, CD_IsPlaying() ? 1 : 0);
}

// ---- other actions ----

void F_ActionSetCursor(FUNCTION_ARGS)
{
    g_RunState.cursorSprite = Arg_Round(args, 0);
    const bool show = Arg_Bool(args, 1);
    GameOptions.showCursor = show;
    // The stored option and the window's cursor are changed together so that they agree; -1 hides
    // the system cursor and 0 is the default one. The cursor sprite set above does not depend on
    // this flag.
    Window_SetCursor(show ? 0 : -1);
}

void F_ActionWebpage(FUNCTION_ARGS)
{
    if (!Url_OpenWebAddress(Arg_Text(args, argc, 0)))
        Code_Error_ShowRuntime("Failed to open the webpage.", false);
}

void F_ActionFullscreen(FUNCTION_ARGS)
{
    const int32_t how = Arg_Round(args, 0);
    // 1 selects windowed and 2 full screen; any other value, 0 included, switches to the opposite
    // of the present mode.
    if (how == 1)
        Window_SetFullscreen(false);
    else if (how == 2)
        Window_SetFullscreen(true);
    else
        Window_SetFullscreen(!Window_GetFullscreen());
}

void F_ActionSnapshot(FUNCTION_ARGS)
{
    // F_ScreenSave gets a scratch result, so whatever it returns does not become this action's
    // result. The arguments are forwarded unchanged.
    SValue ignored = SValue_MakeReal(0);
    F_ScreenSave(&ignored, self, other, argc, args);
    SValue_Free(&ignored);
}

void F_ActionEffect(FUNCTION_ARGS)
{
    // The flag is inverted: argument 5 below 0.5 passes true, and 0.5 or more passes false.
    Effect_Create(Arg_Real(args, 5) < 0.5, Arg_Round(args, 0), Action_RelX(self, args, 1), Action_RelY(self, args, 2),
                  Arg_Round(args, 3), Colour(args, 4));
}
