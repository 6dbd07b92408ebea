// The phy_* instance variables (ids 52 to 79): getters and setters of the
// instance's physics body. Without a body (or, where the scale is used,
// without a running world) each one fails and changes nothing.
#pragma once
#include <cstdint>

// Declares the accessors of the physics variables and lists them once in PHY_VARIABLES, which the
// instance variable table expands into its rows. The accessors take the same parameters as the
// other instance getters and setters, so they fit the same table. A getter reports through out and
// a setter reads from value; both return false on failure. A new variable needs a declaration, a
// definition and a line in the list, and it moves the ids of the variables after it.
class CInstance;
struct SValue;

// The signature is shared by the whole table, but index is used by just the four getters for
// collision points and normals; [[maybe_unused]] keeps the others free of warnings.
#define GV_PHY_ARGS [[maybe_unused]] CInstance *self, [[maybe_unused]] int32_t index, SValue *out
#define SV_PHY_ARGS [[maybe_unused]] CInstance *self, [[maybe_unused]] int32_t index, SValue *value

// X receives the script name as a bare word, the getter and the setter. The user of the list
// supplies X, as PHY_ENTRY does by turning the name into a string with # and adding the comma
// between rows. The order here is the id order: phy_rotation is 52, so phy_mass, 13 places later,
// is 65. A nullptr marks a variable without a setter.
#define PHY_VARIABLES(X)                                           \
    X(phy_rotation, GV_PhyRotation, SV_PhyRotation)                \
    X(phy_position_x, GV_PhyPositionX, SV_PhyPositionX)            \
    X(phy_position_y, GV_PhyPositionY, SV_PhyPositionY)            \
    X(phy_angular_velocity, GV_PhyAngularVelocity, SV_PhyAngularVelocity) \
    X(phy_linear_velocity_x, GV_PhyLinearVelocityX, SV_PhyLinearVelocityX) \
    X(phy_linear_velocity_y, GV_PhyLinearVelocityY, SV_PhyLinearVelocityY) \
    X(phy_speed_x, GV_PhySpeedX, SV_PhySpeedX)                     \
    X(phy_speed_y, GV_PhySpeedY, SV_PhySpeedY)                     \
    X(phy_angular_damping, GV_PhyAngularDamping, SV_PhyAngularDamping) \
    X(phy_linear_damping, GV_PhyLinearDamping, SV_PhyLinearDamping) \
    X(phy_bullet, GV_PhyBullet, SV_PhyBullet)                      \
    X(phy_fixed_rotation, GV_PhyFixedRotation, SV_PhyFixedRotation) \
    X(phy_active, GV_PhyActive, SV_PhyActive)                      \
    X(phy_mass, GV_PhyMass, nullptr)                               \
    X(phy_inertia, GV_PhyInertia, nullptr)                         \
    X(phy_com_x, GV_PhyComX, nullptr)                              \
    X(phy_com_y, GV_PhyComY, nullptr)                              \
    X(phy_speed, GV_PhySpeed, nullptr)                             \
    X(phy_dynamic, GV_PhyDynamic, nullptr)                         \
    X(phy_kinematic, GV_PhyKinematic, nullptr)                     \
    X(phy_sleeping, GV_PhySleeping, nullptr)                       \
    X(phy_position_xprevious, GV_PhyPositionXPrevious, nullptr)    \
    X(phy_position_yprevious, GV_PhyPositionYPrevious, nullptr)    \
    X(phy_collision_points, GV_PhyCollisionPoints, nullptr)        \
    X(phy_collision_x, GV_PhyCollisionX, nullptr)                  \
    X(phy_collision_y, GV_PhyCollisionY, nullptr)                  \
    X(phy_col_normal_x, GV_PhyColNormalX, nullptr)                 \
    X(phy_col_normal_y, GV_PhyColNormalY, nullptr)

bool GV_PhyRotation(GV_PHY_ARGS);
bool SV_PhyRotation(SV_PHY_ARGS);
bool GV_PhyPositionX(GV_PHY_ARGS);
bool SV_PhyPositionX(SV_PHY_ARGS);
bool GV_PhyPositionY(GV_PHY_ARGS);
bool SV_PhyPositionY(SV_PHY_ARGS);
bool GV_PhyAngularVelocity(GV_PHY_ARGS);
bool SV_PhyAngularVelocity(SV_PHY_ARGS);
bool GV_PhyLinearVelocityX(GV_PHY_ARGS);
bool SV_PhyLinearVelocityX(SV_PHY_ARGS);
bool GV_PhyLinearVelocityY(GV_PHY_ARGS);
bool SV_PhyLinearVelocityY(SV_PHY_ARGS);
bool GV_PhySpeedX(GV_PHY_ARGS);
bool SV_PhySpeedX(SV_PHY_ARGS);
bool GV_PhySpeedY(GV_PHY_ARGS);
bool SV_PhySpeedY(SV_PHY_ARGS);
bool GV_PhyAngularDamping(GV_PHY_ARGS);
bool SV_PhyAngularDamping(SV_PHY_ARGS);
bool GV_PhyLinearDamping(GV_PHY_ARGS);
bool SV_PhyLinearDamping(SV_PHY_ARGS);
bool GV_PhyBullet(GV_PHY_ARGS);
bool SV_PhyBullet(SV_PHY_ARGS);
bool GV_PhyFixedRotation(GV_PHY_ARGS);
bool SV_PhyFixedRotation(SV_PHY_ARGS);
bool GV_PhyActive(GV_PHY_ARGS);
bool SV_PhyActive(SV_PHY_ARGS);
// From here on there are getters alone, matching the nullptr entries of the list.
bool GV_PhyMass(GV_PHY_ARGS);
bool GV_PhyInertia(GV_PHY_ARGS);
bool GV_PhyComX(GV_PHY_ARGS);
bool GV_PhyComY(GV_PHY_ARGS);
bool GV_PhySpeed(GV_PHY_ARGS);
bool GV_PhyDynamic(GV_PHY_ARGS);
bool GV_PhyKinematic(GV_PHY_ARGS);
bool GV_PhySleeping(GV_PHY_ARGS);
bool GV_PhyPositionXPrevious(GV_PHY_ARGS);
bool GV_PhyPositionYPrevious(GV_PHY_ARGS);
bool GV_PhyCollisionPoints(GV_PHY_ARGS);
// For these four, index selects which collision entry of the instance is read.
bool GV_PhyCollisionX(GV_PHY_ARGS);
bool GV_PhyCollisionY(GV_PHY_ARGS);
bool GV_PhyColNormalX(GV_PHY_ARGS);
bool GV_PhyColNormalY(GV_PHY_ARGS);
