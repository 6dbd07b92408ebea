// Neighbours of the device that are not built yet: each does the least the
// device needs. Delete a line here when its service is built.
#include "graphics/Services/Graphics_DeviceNeighbours.h"

bool GR_CornerIdEnabled = false;
void Shader_Request(CShader*) {}
void Shader_Apply() {}
CShader* Shader_GetRequested() { return nullptr; }
CShader* Shader_GetApplied() { return nullptr; }
int32_t Shader_GetMatricesUniform(const CShader*) { return -1; }
void Shader_SetUniformMatrix(int32_t, int32_t, const float*) {}
void D3D_OnViewChanged() {}
void DebugOverlay_BeginDraw() {}
void DebugOverlay_EndDraw() {}
