// The "Particle.." group: particle types, systems, emitters and their helpers, and the built-in effects. Pending
// until the particle built-ins land.
#include "builtins/Function_Frame.h"

#define PARTICLE_FUNCTIONS(X) \
    X(part_type_create, 0) \
    X(part_type_destroy, 1) \
    X(part_type_exists, 1) \
    X(part_type_clear, 1) \
    X(part_type_shape, 2) \
    X(part_type_sprite, 5) \
    X(part_type_size, 5) \
    X(part_type_scale, 3) \
    X(part_type_life, 3) \
    X(part_type_step, 3) \
    X(part_type_death, 3) \
    X(part_type_speed, 5) \
    X(part_type_direction, 5) \
    X(part_type_orientation, 6) \
    X(part_type_gravity, 3) \
    X(part_type_color_mix, 3) \
    X(part_type_color_rgb, 7) \
    X(part_type_color_hsv, 7) \
    X(part_type_color1, 2) \
    X(part_type_color2, 3) \
    X(part_type_color3, 4) \
    X(part_type_color, 4) \
    X(part_type_alpha1, 2) \
    X(part_type_alpha2, 3) \
    X(part_type_alpha3, 4) \
    X(part_type_alpha, 4) \
    X(part_type_blend, 2) \
    X(part_system_create, 0) \
    X(part_system_destroy, 1) \
    X(part_system_exists, 1) \
    X(part_system_clear, 1) \
    X(part_system_draw_order, 2) \
    X(part_system_depth, 2) \
    X(part_system_position, 3) \
    X(part_system_automatic_update, 2) \
    X(part_system_automatic_draw, 2) \
    X(part_system_update, 1) \
    X(part_system_drawit, 1) \
    X(part_particles_create, 5) \
    X(part_particles_create_color, 6) \
    X(part_particles_clear, 1) \
    X(part_particles_count, 1) \
    X(part_emitter_create, 1) \
    X(part_emitter_destroy, 2) \
    X(part_emitter_destroy_all, 1) \
    X(part_emitter_exists, 2) \
    X(part_emitter_clear, 2) \
    X(part_emitter_region, 8) \
    X(part_emitter_burst, 4) \
    X(part_emitter_stream, 4) \
    X(part_attractor_create, 1) \
    X(part_attractor_destroy, 1) \
    X(part_attractor_destroy_all, 1) \
    X(part_attractor_exists, 1) \
    X(part_attractor_clear, 1) \
    X(part_attractor_position, 4) \
    X(part_attractor_force, 6) \
    X(part_destroyer_create, 1) \
    X(part_destroyer_destroy, 1) \
    X(part_destroyer_destroy_all, 1) \
    X(part_destroyer_exists, 1) \
    X(part_destroyer_clear, 1) \
    X(part_destroyer_region, 7) \
    X(part_deflector_create, 1) \
    X(part_deflector_destroy, 1) \
    X(part_deflector_destroy_all, 1) \
    X(part_deflector_exists, 1) \
    X(part_deflector_clear, 1) \
    X(part_deflector_region, 6) \
    X(part_deflector_kind, 3) \
    X(part_deflector_friction, 3) \
    X(part_changer_create, 1) \
    X(part_changer_destroy, 1) \
    X(part_changer_destroy_all, 1) \
    X(part_changer_exists, 1) \
    X(part_changer_clear, 1) \
    X(part_changer_region, 7) \
    X(part_changer_kind, 3) \
    X(part_changer_types, 4) \
    X(effect_create_below, 5) \
    X(effect_create_above, 5) \
    X(effect_clear, 0)

PARTICLE_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitParticleFunctions()
{
    static const SFunctionEntry table[] = {PARTICLE_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
