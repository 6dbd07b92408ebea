// The "Particle.." group: particle types, systems, emitters and their
// helpers, and the built-in effects. Each body converts its arguments and
// calls the particle engine, which ignores handles that name nothing.
#include "builtins/Function_Frame.h"
#include "scene/Particle/Particle.h"
#include "scene/Particle/Particle_Effect.h"

namespace
{
// Indices, counts, kinds and colours are rounded; flags true from 0.5.
int32_t I(const SValue* args, int32_t i)
{
    // Rounds where the networking built-ins truncate: a handle of 2.6 means 3 here. Negative
    // values pass through with their sign, so the engine has to deal with them.
    return Arg_Round(args, i);
}
uint32_t C(const SValue* args, int32_t i)
{
    return static_cast<uint32_t>(Arg_Round(args, i));
}
// Keeps the fraction, which positions, sizes, speeds and angles need. Going to float limits exact
// whole numbers to about 16.7 million.
float F(const SValue* args, int32_t i)
{
    return Arg_Float(args, i);
}
// Used for the on/off arguments. Following the 0.5 threshold, 0.4 is false and 1 is true, and so a
// negative number is false.
bool B(const SValue* args, int32_t i)
{
    return Arg_Bool(args, i);
}
// Script results are reals, so a truth value goes back as exactly 1 or 0. The exists built-ins all
// answer through it.
void Truth(SValue* result, bool v)
{
    Result_Real(result, v ? 1.0 : 0.0);
}

// ---- types ----
void F_PartTypeCreate(FUNCTION_ARGS)
{
    Result_Real(result, ParticleType_Create());
}
void F_PartTypeDestroy(FUNCTION_ARGS)
{
    ParticleType_Destroy(I(args, 0));
}
void F_PartTypeExists(FUNCTION_ARGS)
{
    // Handles are plain numbers to a script, so this is how it can tell whether one still names a
    // type.
    Truth(result, ParticleType_Exists(I(args, 0)));
}
void F_PartTypeClear(FUNCTION_ARGS)
{
    ParticleType_Clear(I(args, 0));
}
void F_PartTypeShape(FUNCTION_ARGS)
{
    ParticleType_Shape(I(args, 0), I(args, 1));
}
void F_PartTypeSprite(FUNCTION_ARGS)
{
    // Type and sprite are rounded indices; the last three arguments are flags, so any value from
    // 0.5 up switches one on.
    ParticleType_Sprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4));
}
void F_PartTypeSize(FUNCTION_ARGS)
{
    // The handle is followed by four floats, passed on in script order. Speed and direction have
    // the same shape, so fractional limits and changes per step survive in all three.
    ParticleType_Size(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
void F_PartTypeScale(FUNCTION_ARGS)
{
    ParticleType_Scale(I(args, 0), F(args, 1), F(args, 2));
}
void F_PartTypeLife(FUNCTION_ARGS)
{
    // Both limits are rounded to whole numbers, unlike those of size and speed: a life of 10.4 to
    // 20.6 reaches the engine as 10 to 21.
    ParticleType_Life(I(args, 0), I(args, 1), I(args, 2));
}
void F_PartTypeStep(FUNCTION_ARGS)
{
    // Both values after the handle are integers. Rounding means 0.3 arrives as 0, so a script
    // cannot express a small rate as a fraction here, while a negative value keeps its sign.
    // F_PartTypeDeath treats its arguments the same way.
    ParticleType_Step(I(args, 0), I(args, 1), I(args, 2));
}
void F_PartTypeDeath(FUNCTION_ARGS)
{
    ParticleType_Death(I(args, 0), I(args, 1), I(args, 2));
}
void F_PartTypeSpeed(FUNCTION_ARGS)
{
    ParticleType_Speed(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
void F_PartTypeDirection(FUNCTION_ARGS)
{
    ParticleType_Direction(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
void F_PartTypeOrientation(FUNCTION_ARGS)
{
    // The same four floats as direction, with one more argument read as a flag, which is why this
    // name is registered with 6 arguments and direction with 5.
    ParticleType_Orientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), B(args, 5));
}
void F_PartTypeGravity(FUNCTION_ARGS)
{
    ParticleType_Gravity(I(args, 0), F(args, 1), F(args, 2));
}
void F_PartTypeColourMix(FUNCTION_ARGS)
{
    // Whole colours go through C, as they do in the numbered colour calls below.
    ParticleType_ColourMix(I(args, 0), C(args, 1), C(args, 2));
}
void F_PartTypeColourRGB(FUNCTION_ARGS)
{
    // Six separate components follow the handle. They are read with I, not C, because each is a
    // number of its own and not a packed colour. The HSV body has the same layout.
    ParticleType_ColourRGB(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
void F_PartTypeColourHSV(FUNCTION_ARGS)
{
    ParticleType_ColourHSV(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
// The numbered colour bodies differ in how many colours they read, so the registered count is
// always one more than the number in the name, for the handle.
void F_PartTypeColour1(FUNCTION_ARGS)
{
    ParticleType_Colour1(I(args, 0), C(args, 1));
}
void F_PartTypeColour2(FUNCTION_ARGS)
{
    ParticleType_Colour2(I(args, 0), C(args, 1), C(args, 2));
}
// This body serves two script names, part_type_color3 and part_type_color, so a change here
// affects both.
void F_PartTypeColour3(FUNCTION_ARGS)
{
    ParticleType_Colour3(I(args, 0), C(args, 1), C(args, 2), C(args, 3));
}
void F_PartTypeAlpha1(FUNCTION_ARGS)
{
    ParticleType_Alpha1(I(args, 0), F(args, 1));
}
void F_PartTypeAlpha2(FUNCTION_ARGS)
{
    ParticleType_Alpha2(I(args, 0), F(args, 1), F(args, 2));
}
// Also registered under two names, part_type_alpha3 and part_type_alpha.
void F_PartTypeAlpha3(FUNCTION_ARGS)
{
    ParticleType_Alpha3(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
void F_PartTypeBlend(FUNCTION_ARGS)
{
    ParticleType_Blend(I(args, 0), B(args, 1));
}

// ---- systems and particles ----
void F_PartSystemCreate(FUNCTION_ARGS)
{
    // Gives out a system handle. It is argument 0 of the system and particle calls below and of
    // the emitter, attractor, destroyer, deflector and changer calls.
    Result_Real(result, ParticleSystem_Create());
}
void F_PartSystemDestroy(FUNCTION_ARGS)
{
    ParticleSystem_Destroy(I(args, 0));
}
void F_PartSystemExists(FUNCTION_ARGS)
{
    Truth(result, ParticleSystem_Exists(I(args, 0)));
}
void F_PartSystemClear(FUNCTION_ARGS)
{
    ParticleSystem_Clear(I(args, 0));
}
void F_PartSystemDrawOrder(FUNCTION_ARGS)
{
    // The order is a flag, not a number: there are two choices, and 2 or 5 mean the same as 1.
    ParticleSystem_DrawOrder(I(args, 0), B(args, 1));
}
void F_PartSystemDepth(FUNCTION_ARGS)
{
    // Depth stays a float, so a system can be placed between two whole depths, for example at
    // 10.5.
    ParticleSystem_Depth(I(args, 0), F(args, 1));
}
void F_PartSystemPosition(FUNCTION_ARGS)
{
    ParticleSystem_Position(I(args, 0), F(args, 1), F(args, 2));
}
void F_PartSystemAutomaticUpdate(FUNCTION_ARGS)
{
    // Switches the automatic update of one system; F_PartSystemUpdate below is the call that
    // updates a system directly. The automatic draw flag and F_PartSystemDrawIt pair up in the
    // same way.
    ParticleSystem_AutomaticUpdate(I(args, 0), B(args, 1));
}
void F_PartSystemAutomaticDraw(FUNCTION_ARGS)
{
    ParticleSystem_AutomaticDraw(I(args, 0), B(args, 1));
}
void F_PartSystemUpdate(FUNCTION_ARGS)
{
    ParticleSystem_Update(I(args, 0));
}
void F_PartSystemDrawIt(FUNCTION_ARGS)
{
    ParticleSystem_Draw(I(args, 0));
}
void F_PartParticlesCreate(FUNCTION_ARGS)
{
    // The position keeps its fraction, while the last two arguments are rounded to integers.
    ParticleSystem_CreateParticles(I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4));
}
void F_PartParticlesCreateColour(FUNCTION_ARGS)
{
    // The colour is inserted at index 4 and pushes the last argument to 5, so the indices of the
    // plain version cannot be copied over unchanged.
    ParticleSystem_CreateParticlesColour(I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4), I(args, 5));
}
void F_PartParticlesClear(FUNCTION_ARGS)
{
    ParticleSystem_ClearParticles(I(args, 0));
}
void F_PartParticlesCount(FUNCTION_ARGS)
{
    // The count is an integer that is widened to a real for the script.
    Result_Real(result, ParticleSystem_ParticleCount(I(args, 0)));
}

// ---- the five kinds of objects share their first five entries ----
#define OBJECT_BODIES(Kind)                                           \
    void F_Part##Kind##Create(FUNCTION_ARGS)                          \
    {                                                                 \
        Result_Real(result, Particle##Kind##_Create(I(args, 0)));     \
    }                                                                 \
    void F_Part##Kind##Destroy(FUNCTION_ARGS)                         \
    {                                                                 \
        Particle##Kind##_Destroy(I(args, 0), I(args, 1));             \
    }                                                                 \
    void F_Part##Kind##DestroyAll(FUNCTION_ARGS)                      \
    {                                                                 \
        Particle##Kind##_DestroyAll(I(args, 0));                      \
    }                                                                 \
    void F_Part##Kind##Exists(FUNCTION_ARGS)                          \
    {                                                                 \
        Truth(result, Particle##Kind##_Exists(I(args, 0), I(args, 1))); \
    }                                                                 \
    void F_Part##Kind##Clear(FUNCTION_ARGS)                           \
    {                                                                 \
        Particle##Kind##_Clear(I(args, 0), I(args, 1));               \
    }
// Each use defines five bodies, 25 in all, by pasting the kind into both the body's name and the
// engine call: Emitter gives F_PartEmitterCreate, which calls ParticleEmitter_Create. Create and
// destroy-all read just the system; destroy, exists and clear read the system and then the
// object's index. No semicolon follows, since each expansion ends with a function body.
OBJECT_BODIES(Emitter)
OBJECT_BODIES(Attractor)
OBJECT_BODIES(Destroyer)
OBJECT_BODIES(Deflector)
OBJECT_BODIES(Changer)
#undef OBJECT_BODIES

void F_PartEmitterRegion(FUNCTION_ARGS)
{
    // System and emitter come first, then four float bounds, then two rounded selectors. This is
    // the longest argument list in the group, with 8.
    ParticleEmitter_Region(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                           I(args, 7));
}
void F_PartEmitterBurst(FUNCTION_ARGS)
{
    // Burst and stream read identical arguments and differ only in the engine call. The last one
    // is rounded, so 2.6 is passed as 3, and a negative number is passed on as it is.
    ParticleEmitter_Burst(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
void F_PartEmitterStream(FUNCTION_ARGS)
{
    ParticleEmitter_Stream(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
void F_PartAttractorPosition(FUNCTION_ARGS)
{
    // Objects inside a system need two handles, so the real parameters of these bodies start at
    // index 2 and not at 1 as in the type calls.
    ParticleAttractor_Position(I(args, 0), I(args, 1), F(args, 2), F(args, 3));
}
void F_PartAttractorForce(FUNCTION_ARGS)
{
    // Mixes three conversions: two floats, a rounded selector and a flag. Changing the order of
    // the arguments means changing the matching conversion as well.
    ParticleAttractor_Force(I(args, 0), I(args, 1), F(args, 2), F(args, 3), I(args, 4), B(args, 5));
}
void F_PartDestroyerRegion(FUNCTION_ARGS)
{
    // The four bounds are followed by a rounded selector, giving 7 arguments. The changer's region
    // has the same layout.
    ParticleDestroyer_Region(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6));
}
void F_PartDeflectorRegion(FUNCTION_ARGS)
{
    // Only the four bounds follow the two handles, with no selector after them, so this region
    // takes 6 arguments where the destroyer and changer take 7.
    ParticleDeflector_Region(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}
void F_PartDeflectorKind(FUNCTION_ARGS)
{
    ParticleDeflector_Kind(I(args, 0), I(args, 1), I(args, 2));
}
void F_PartDeflectorFriction(FUNCTION_ARGS)
{
    // The amount is a float, unlike the kind just above, which is rounded because it selects one
    // of a set.
    ParticleDeflector_Friction(I(args, 0), I(args, 1), F(args, 2));
}
void F_PartChangerRegion(FUNCTION_ARGS)
{
    ParticleChanger_Region(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6));
}
void F_PartChangerKind(FUNCTION_ARGS)
{
    ParticleChanger_Kind(I(args, 0), I(args, 1), I(args, 2));
}
void F_PartChangerTypes(FUNCTION_ARGS)
{
    // The last two arguments are rounded like other handles and are passed on in script order.
    ParticleChanger_Types(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}

// ---- effects ----
void F_EffectCreateBelow(FUNCTION_ARGS)
{
    // The leading true selects the layer below; F_EffectCreateAbove passes false and is otherwise
    // identical, so the two should be changed together. No system handle is involved: the
    // arguments are kind, position, size and colour.
    Effect_Create(true, I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4));
}
void F_EffectCreateAbove(FUNCTION_ARGS)
{
    Effect_Create(false, I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4));
}
void F_EffectClear(FUNCTION_ARGS)
{
    // Takes no handle, because the effect calls never give one to the script.
    Effect_Clear();
}
}  // namespace

// Expands to the five table rows that match OBJECT_BODIES. The name must be a string literal,
// since it is joined with its neighbours at compile time: "part_" "emitter" "_create" becomes
// part_emitter_create. The expansion ends with a comma, so a use in the table must not add
// another.
#define OBJECT_ENTRIES(Kind, name)                                                                          \
    {"part_" name "_create", F_Part##Kind##Create, 1}, {"part_" name "_destroy", F_Part##Kind##Destroy, 2}, \
        {"part_" name "_destroy_all", F_Part##Kind##DestroyAll, 1},                                         \
        {"part_" name "_exists", F_Part##Kind##Exists, 2}, {"part_" name "_clear", F_Part##Kind##Clear, 2},

// Registers the whole group with one table. The position of a row decides its id, so inserting or
// moving a row shifts the ids after it.
void InitParticleFunctions()
{
    // The bodies index args without looking at argc, so each count must be the highest index read
    // plus one: part_type_orientation reads up to index 5 and has 6.
    static const SFunctionEntry table[] = {
        {"part_type_create", F_PartTypeCreate, 0},
        {"part_type_destroy", F_PartTypeDestroy, 1},
        {"part_type_exists", F_PartTypeExists, 1},
        {"part_type_clear", F_PartTypeClear, 1},
        {"part_type_shape", F_PartTypeShape, 2},
        {"part_type_sprite", F_PartTypeSprite, 5},
        {"part_type_size", F_PartTypeSize, 5},
        {"part_type_scale", F_PartTypeScale, 3},
        {"part_type_life", F_PartTypeLife, 3},
        {"part_type_step", F_PartTypeStep, 3},
        {"part_type_death", F_PartTypeDeath, 3},
        {"part_type_speed", F_PartTypeSpeed, 5},
        {"part_type_direction", F_PartTypeDirection, 5},
        {"part_type_orientation", F_PartTypeOrientation, 6},
        {"part_type_gravity", F_PartTypeGravity, 3},
        {"part_type_color_mix", F_PartTypeColourMix, 3},
        {"part_type_color_rgb", F_PartTypeColourRGB, 7},
        {"part_type_color_hsv", F_PartTypeColourHSV, 7},
        {"part_type_color1", F_PartTypeColour1, 2},
        {"part_type_color2", F_PartTypeColour2, 3},
        {"part_type_color3", F_PartTypeColour3, 4},
        {"part_type_color", F_PartTypeColour3, 4},
        {"part_type_alpha1", F_PartTypeAlpha1, 2},
        {"part_type_alpha2", F_PartTypeAlpha2, 3},
        {"part_type_alpha3", F_PartTypeAlpha3, 4},
        {"part_type_alpha", F_PartTypeAlpha3, 4},
        {"part_type_blend", F_PartTypeBlend, 2},
        {"part_system_create", F_PartSystemCreate, 0},
        {"part_system_destroy", F_PartSystemDestroy, 1},
        {"part_system_exists", F_PartSystemExists, 1},
        {"part_system_clear", F_PartSystemClear, 1},
        {"part_system_draw_order", F_PartSystemDrawOrder, 2},
        {"part_system_depth", F_PartSystemDepth, 2},
        {"part_system_position", F_PartSystemPosition, 3},
        {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
        {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
        {"part_system_update", F_PartSystemUpdate, 1},
        {"part_system_drawit", F_PartSystemDrawIt, 1},
        {"part_particles_create", F_PartParticlesCreate, 5},
        {"part_particles_create_color", F_PartParticlesCreateColour, 6},
        {"part_particles_clear", F_PartParticlesClear, 1},
        {"part_particles_count", F_PartParticlesCount, 1},
        OBJECT_ENTRIES(Emitter, "emitter")
        {"part_emitter_region", F_PartEmitterRegion, 8},
        {"part_emitter_burst", F_PartEmitterBurst, 4},
        {"part_emitter_stream", F_PartEmitterStream, 4},
        OBJECT_ENTRIES(Attractor, "attractor")
        {"part_attractor_position", F_PartAttractorPosition, 4},
        {"part_attractor_force", F_PartAttractorForce, 6},
        OBJECT_ENTRIES(Destroyer, "destroyer")
        {"part_destroyer_region", F_PartDestroyerRegion, 7},
        OBJECT_ENTRIES(Deflector, "deflector")
        {"part_deflector_region", F_PartDeflectorRegion, 6},
        {"part_deflector_kind", F_PartDeflectorKind, 3},
        {"part_deflector_friction", F_PartDeflectorFriction, 3},
        OBJECT_ENTRIES(Changer, "changer")
        {"part_changer_region", F_PartChangerRegion, 7},
        {"part_changer_kind", F_PartChangerKind, 3},
        {"part_changer_types", F_PartChangerTypes, 4},
        {"effect_create_below", F_EffectCreateBelow, 5},
        {"effect_create_above", F_EffectCreateAbove, 5},
        {"effect_clear", F_EffectClear, 0},
    };
    // Catches a lost or doubled row at compile time, including those from the macro: 57 rows are
    // written out and five uses of OBJECT_ENTRIES add 25.
    static_assert(sizeof table / sizeof table[0] == 82, "the group's 82 names");
    Function_AddTable(table);
}
