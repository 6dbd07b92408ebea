// What the game built-ins need of modules that are not built yet: motion
// planning and grids, paths made by the planners and game saves. Each
// pending body answers as little as its caller needs.
#pragma once
#include <cstdint>

class CInstance;

bool Motion_LinearStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll);
bool Motion_PotentialStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll);
void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
bool Motion_LinearPath(CInstance* self, int32_t path, float xg, float yg, float step, int32_t target, bool checkAll);
bool Motion_PotentialPath(CInstance* self, int32_t path, float xg, float yg, float step, float factor,
                          int32_t target, bool checkAll);

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight);
void MPGrid_Destroy(int32_t id);
void MPGrid_ClearAll(int32_t id);
void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v);
void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddCell(int32_t id, int32_t h, int32_t v);
void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddInstances(int32_t id, CInstance* instance, bool precise);
bool MPGrid_Path(int32_t id, int32_t path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool diagonal);
void MPGrid_Draw(int32_t id);

bool GameSave_ToFile(const char* fileName);
bool GameSave_ToBuffer(int32_t buffer);
bool GameLoad_QueueFile(const char* fileName);
bool GameLoad_QueueBuffer(int32_t buffer);

