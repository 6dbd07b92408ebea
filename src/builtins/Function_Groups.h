// The group registration routines, in the order InitTQLFunctions calls them.
#pragma once

void InitGameFunctions();
void InitMathFunctions();
void InitGraphicFunctions();
void InitActionFunctions();
void InitFileFunctions();
void InitResourceFunctions();
void InitInteractionFunctions();
void Init3DFunctions();
void InitParticleFunctions();
void InitMiscFunctions(bool steam);  // steam: without the external-call names
void InitDataStructureFunctions();
void InitSoundFunctions();
void InitDPlayFunctions();
void InitPhysicsFunctions();
void InitGamepadFunctions();
void InitBufferFunctions();
void InitVertexFunctions();
void InitNetworkingFunctions();
void InitShaderFunctions();
void InitVertexFormatFunctions();
void InitSteamFunctions();
void InitZudoFunctions();
void InitWin8Functions();
