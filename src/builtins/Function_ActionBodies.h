// Bodies of the "Action.." group, kept beside its table: motion, instances,
// sounds, rooms, timing and questions (Function_ActionMotion.cpp), score,
// drawing, particles and media (Function_ActionDraw.cpp).
#pragma once
#include <cstdint>

#include "builtins/Function_Frame.h"

// ---- what the bodies share ----
// The relative flag of the running event's code.
bool Action_IsRelative();
// v (narrowed to a 32-bit float) plus current when the flag is set, the sum
// formed in double precision; v alone otherwise.
float Action_Relative(float current, float v);
// Argument i as an x or y position, relative to self when the flag is set.
float Action_RelX(const CInstance* self, const SValue* args, int32_t i);
float Action_RelY(const CInstance* self, const SValue* args, int32_t i);
// Calls a registered built-in by name; false when no built-in has the name.
bool Action_CallBuiltin(const char* name, SValue* result, CInstance* self, CInstance* other, int32_t argc,
                        SValue* args);
// The comparison of the counting questions: operation 1 value < against,
// 2 value > against, any other value == against.
bool Action_IfOrder(int32_t operation, double value, double against);

#define ACTION_BODIES(X)                                                                                      \
    X(F_ActionObsolete)                                                                                       \
    X(F_ActionSetRelative) X(F_ActionMove) X(F_ActionSetMotion) X(F_ActionSetHspeed) X(F_ActionSetVspeed)     \
    X(F_ActionSetGravity) X(F_ActionSetFriction) X(F_ActionMovePoint) X(F_ActionMoveTo) X(F_ActionMoveStart)  \
    X(F_ActionMoveRandom) X(F_ActionSnap) X(F_ActionWrap) X(F_ActionReverseXdir) X(F_ActionReverseYdir)       \
    X(F_ActionMoveContact) X(F_ActionBounce) X(F_ActionPath) X(F_ActionPathEnd) X(F_ActionPathPosition)       \
    X(F_ActionPathSpeed) X(F_ActionLinearStep) X(F_ActionPotentialStep) X(F_ActionKillObject)                 \
    X(F_ActionCreateObject) X(F_ActionCreateObjectMotion) X(F_ActionCreateObjectRandom)                       \
    X(F_ActionChangeObject) X(F_ActionKillPosition) X(F_ActionSetSprite) X(F_ActionSpriteSet)                 \
    X(F_ActionSpriteTransform) X(F_ActionSpriteColour) X(F_ActionSound) X(F_ActionEndSound)                   \
    X(F_ActionIfSound) X(F_ActionAnotherRoom) X(F_ActionCurrentRoom) X(F_ActionPreviousRoom)                  \
    X(F_ActionNextRoom) X(F_ActionIfPreviousRoom) X(F_ActionIfNextRoom) X(F_ActionSetAlarm) X(F_ActionSleep)  \
    X(F_ActionSetTimeline) X(F_ActionSetTimelinePosition) X(F_ActionSetTimelineSpeed) X(F_ActionTimelineSet)  \
    X(F_ActionTimelineStart) X(F_ActionTimelinePause) X(F_ActionTimelineStop) X(F_ActionMessage)              \
    X(F_ActionShowInfo) X(F_ActionShowVideo) X(F_ActionEndGame) X(F_ActionRestartGame) X(F_ActionSaveGame)    \
    X(F_ActionLoadGame) X(F_ActionReplaceSprite) X(F_ActionReplaceSound) X(F_ActionReplaceBackground)         \
    X(F_ActionIfEmpty) X(F_ActionIfCollision) X(F_ActionIf) X(F_ActionIfNumber) X(F_ActionIfObject)           \
    X(F_ActionIfQuestion) X(F_ActionIfDice) X(F_ActionIfMouse) X(F_ActionIfAligned) X(F_ActionExecuteScript)  \
    X(F_ActionInherited) X(F_ActionIfVariable)                                                                \
    X(F_ActionDrawVariable) X(F_ActionSetScore) X(F_ActionIfScore) X(F_ActionDrawScore)                       \
    X(F_ActionHighscoreShow) X(F_ActionHighscoreClear) X(F_ActionSetLife) X(F_ActionIfLife)                   \
    X(F_ActionDrawLife) X(F_ActionDrawLifeImages) X(F_ActionSetHealth) X(F_ActionIfHealth)                    \
    X(F_ActionDrawHealth) X(F_ActionSetCaption) X(F_ActionPartsystCreate) X(F_ActionPartsystDestroy)          \
    X(F_ActionPartsystClear) X(F_ActionParttypeCreateOld) X(F_ActionParttypeCreate)                           \
    X(F_ActionParttypeColour) X(F_ActionParttypeLife) X(F_ActionParttypeSpeed) X(F_ActionParttypeGravity)     \
    X(F_ActionParttypeSecondary) X(F_ActionPartemitCreate) X(F_ActionPartemitDestroy)                         \
    X(F_ActionPartemitBurst) X(F_ActionPartemitStream) X(F_ActionCdPlay) X(F_ActionCdStop)                    \
    X(F_ActionCdPause) X(F_ActionCdResume) X(F_ActionCdPresent) X(F_ActionCdPlaying) X(F_ActionSetCursor)     \
    X(F_ActionWebpage) X(F_ActionDrawSprite) X(F_ActionDrawBackground) X(F_ActionDrawText)                    \
    X(F_ActionDrawTextTransformed) X(F_ActionDrawRectangle) X(F_ActionDrawGradientHor)                        \
    X(F_ActionDrawGradientVert) X(F_ActionDrawEllipse) X(F_ActionDrawEllipseGradient) X(F_ActionDrawLine)     \
    X(F_ActionDrawArrow) X(F_ActionColour) X(F_ActionFont) X(F_ActionFullscreen) X(F_ActionSnapshot)          \
    X(F_ActionEffect)
#define ACTION_DECLARE_BODY(name) void name(FUNCTION_ARGS);
ACTION_BODIES(ACTION_DECLARE_BODY)
#undef ACTION_DECLARE_BODY

// The action particle state, for tests: the system index (-1 when none)
// and the type or emitter id of number n (0..15).
int32_t Action_ParticleSystem();
int32_t Action_ParticleType(int32_t n);
int32_t Action_ParticleEmitter(int32_t n);
