// The physics module's tables: fixture definitions and joint records by id.
#pragma once
#include <cstdint>
#include <unordered_map>

class CPhysicsFixture;
struct CPhysicsJoint;

struct SPhysicsFixtureTable
{
    std::unordered_map<int32_t, CPhysicsFixture*> items;
    int32_t nextId = 1;  // never reused
};

struct SPhysicsJointTable
{
    std::unordered_map<int32_t, CPhysicsJoint*> items;
    int32_t nextId = 1;
};

SPhysicsJointTable& PhysicsJoint_Table();
