// What rooms need of modules that live elsewhere (code objects, physics,
// backgrounds). Declared here so the room code reads the same whichever
// module provides them.
#pragma once
#include <cstdint>

class CCode;
class CInstance;
class CPhysicsWorld;
class CRoom;

// The code object for a code index of the game data (kept by the code list).
CCode* Room_CodeForIndex(int32_t codeIndex);
// Runs creation code with self and other; a failure is reported and false.
bool Room_RunCode(CInstance* self, CInstance* other, CCode* code);

// The room's physics world, when the physics module provides one.
CPhysicsWorld* Room_CreatePhysicsWorld(float pixelsToMetres, int32_t speed, int32_t gravityX, int32_t gravityY);
CPhysicsWorld* Room_CopyPhysicsWorld(const CPhysicsWorld* source);
void Room_DeletePhysicsWorld(CPhysicsWorld* world);
void Room_CreatePhysicsBody(CRoom* room, CInstance* instance);
// One physics step of the world; true when a world was stepped.
bool Room_StepPhysicsWorld(CPhysicsWorld* world, int32_t roomSpeed, bool anyPath);
