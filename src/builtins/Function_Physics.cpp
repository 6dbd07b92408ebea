// The "Physics.." group: the room physics world, fixtures, forces and joints. Pending until the physics built-
// ins land.
#include "builtins/Function_Frame.h"

#define PHYSICS_FUNCTIONS(X) \
    X(physics_world_create, 1) \
    X(physics_world_gravity, 2) \
    X(physics_world_update_speed, 1) \
    X(physics_world_update_iterations, 1) \
    X(physics_world_draw_debug, 1) \
    X(physics_pause_enable, 1) \
    X(physics_fixture_create, 0) \
    X(physics_fixture_set_kinematic, 1) \
    X(physics_fixture_set_awake, 2) \
    X(physics_fixture_set_density, 2) \
    X(physics_fixture_set_restitution, 2) \
    X(physics_fixture_set_friction, 2) \
    X(physics_fixture_set_collision_group, 2) \
    X(physics_fixture_set_sensor, 2) \
    X(physics_fixture_set_linear_damping, 2) \
    X(physics_fixture_set_angular_damping, 2) \
    X(physics_fixture_set_circle_shape, 2) \
    X(physics_fixture_set_box_shape, 3) \
    X(physics_fixture_set_polygon_shape, 1) \
    X(physics_fixture_set_edge_shape, 5) \
    X(physics_fixture_add_point, 3) \
    X(physics_fixture_bind, 2) \
    X(physics_fixture_bind_ext, 4) \
    X(physics_fixture_delete, 1) \
    X(physics_apply_force, 4) \
    X(physics_apply_impulse, 4) \
    X(physics_apply_local_force, 4) \
    X(physics_apply_local_impulse, 4) \
    X(physics_apply_torque, 1) \
    X(physics_mass_properties, 4) \
    X(physics_draw_debug, 0) \
    X(physics_test_overlap, 4) \
    X(physics_remove_fixture, 2) \
    X(physics_get_friction, 1) \
    X(physics_get_density, 1) \
    X(physics_get_restitution, 1) \
    X(physics_set_friction, 2) \
    X(physics_set_density, 2) \
    X(physics_set_restitution, 2) \
    X(physics_joint_distance_create, 7) \
    X(physics_joint_revolute_create, 11) \
    X(physics_joint_prismatic_create, 13) \
    X(physics_joint_pulley_create, 14) \
    X(physics_joint_gear_create, 5) \
    X(physics_joint_enable_motor, 2) \
    X(physics_joint_get_value, 2) \
    X(physics_joint_set_value, 3) \
    X(physics_joint_delete, 1)

PHYSICS_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitPhysicsFunctions()
{
    static const SFunctionEntry table[] = {PHYSICS_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
