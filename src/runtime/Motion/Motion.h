// Motion planning: a linear and a potential-field planner that step an
// instance towards a goal around obstacles, or write the whole route into a
// path and leave the instance where it was.
#pragma once
#include <cstdint>

class CInstance;
class CPath;

// Obstacles: obj -3 means every instance (checkAll) or solid ones only;
// any other obj is the one object or instance to keep clear of.
bool Motion_PlaceOk(CInstance* instance, float x, float y, int32_t obj, bool checkAll);
// Degrees counter-clockwise with y growing downward.
float Motion_PointDirection(float x1, float y1, float x2, float y2);
// The smaller angle between two directions, 0..180.
float Motion_AngleDifference(float a, float b);

struct SPotentialSettings
{
    float maxRotation = 30.0f;
    float rotationStep = 10.0f;
    float lookAhead = 3.0f;
    bool rotateOnSpot = true;
};
SPotentialSettings& Motion_Settings();
void Motion_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool onSpot);

bool Motion_LinearStep(CInstance* instance, float x, float y, float stepSize, int32_t obj, bool checkAll);
bool Motion_LinearPath(CInstance* instance, CPath* path, float x, float y, float stepSize, int32_t obj,
                       bool checkAll);
bool Motion_PotentialTryDirection(float direction, CInstance* instance, float stepSize, int32_t obj, bool checkAll);
bool Motion_PotentialStep(CInstance* instance, float x, float y, float stepSize, int32_t obj, bool checkAll);
bool Motion_PotentialPath(CInstance* instance, CPath* path, float x, float y, float stepSize, float factor,
                          int32_t obj, bool checkAll);
