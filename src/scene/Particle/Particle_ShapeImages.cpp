// The program's built-in image table: u32 count, then {u32 size, u32
// offset from the table start} per entry. Entries 1 to 14 are the particle
// shapes (PNG, drawn by Shapes/generate.py); entry 0 and the entries after
// the shapes are empty.
#include <cstdint>

#include "scene/Particle/Particle.h"

#ifndef TQ_PARTICLE_SHAPES_DIR
#error "TQ_PARTICLE_SHAPES_DIR must name the folder of the shape images"
#endif

// Embeds the shape images in the program's read-only data and hands out a pointer to the table
// that describes them. The table and the image bytes are written by one assembler block, so sizes
// and offsets come from labels around the included files and follow a changed image at the next
// build. Particle_BuiltInImageTable is the C++ way in; the extern declaration just gives the
// assembler symbol a type, with C linkage so that the names match.
extern "C" const uint8_t g_ParticleBuiltInImages[];

// The count of 17 must equal the number of size and offset pairs after it: one empty, fourteen
// shapes, two empty. Labels count from 00 while entries count from 0 with an empty one, so
// .Lshape00 is entry 1. The header takes 4 + 17 * 8 = 140 bytes, which makes 140 the offset of the
// first image. The closing .previous returns to the section that was active before.
__asm__(".section .rodata\n"
        ".balign 16\n"
        ".global g_ParticleBuiltInImages\n"
        ".type g_ParticleBuiltInImages, @object\n"
        "g_ParticleBuiltInImages:\n"
        ".long 17\n"
        ".long 0, 0\n"
        ".long .Lshape00_end - .Lshape00, .Lshape00 - g_ParticleBuiltInImages\n"
        ".long .Lshape01_end - .Lshape01, .Lshape01 - g_ParticleBuiltInImages\n"
        ".long .Lshape02_end - .Lshape02, .Lshape02 - g_ParticleBuiltInImages\n"
        ".long .Lshape03_end - .Lshape03, .Lshape03 - g_ParticleBuiltInImages\n"
        ".long .Lshape04_end - .Lshape04, .Lshape04 - g_ParticleBuiltInImages\n"
        ".long .Lshape05_end - .Lshape05, .Lshape05 - g_ParticleBuiltInImages\n"
        ".long .Lshape06_end - .Lshape06, .Lshape06 - g_ParticleBuiltInImages\n"
        ".long .Lshape07_end - .Lshape07, .Lshape07 - g_ParticleBuiltInImages\n"
        ".long .Lshape08_end - .Lshape08, .Lshape08 - g_ParticleBuiltInImages\n"
        ".long .Lshape09_end - .Lshape09, .Lshape09 - g_ParticleBuiltInImages\n"
        ".long .Lshape10_end - .Lshape10, .Lshape10 - g_ParticleBuiltInImages\n"
        ".long .Lshape11_end - .Lshape11, .Lshape11 - g_ParticleBuiltInImages\n"
        ".long .Lshape12_end - .Lshape12, .Lshape12 - g_ParticleBuiltInImages\n"
        ".long .Lshape13_end - .Lshape13, .Lshape13 - g_ParticleBuiltInImages\n"
        ".long 0, 0\n"
        ".long 0, 0\n"
        ".Lshape00:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_00.png\"\n"
        ".Lshape00_end:\n"
        ".Lshape01:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_01.png\"\n"
        ".Lshape01_end:\n"
        ".Lshape02:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_02.png\"\n"
        ".Lshape02_end:\n"
        ".Lshape03:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_03.png\"\n"
        ".Lshape03_end:\n"
        ".Lshape04:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_04.png\"\n"
        ".Lshape04_end:\n"
        ".Lshape05:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_05.png\"\n"
        ".Lshape05_end:\n"
        ".Lshape06:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_06.png\"\n"
        ".Lshape06_end:\n"
        ".Lshape07:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_07.png\"\n"
        ".Lshape07_end:\n"
        ".Lshape08:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_08.png\"\n"
        ".Lshape08_end:\n"
        ".Lshape09:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_09.png\"\n"
        ".Lshape09_end:\n"
        ".Lshape10:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_10.png\"\n"
        ".Lshape10_end:\n"
        ".Lshape11:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_11.png\"\n"
        ".Lshape11_end:\n"
        ".Lshape12:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_12.png\"\n"
        ".Lshape12_end:\n"
        ".Lshape13:\n"
        ".incbin \"" TQ_PARTICLE_SHAPES_DIR "/shape_13.png\"\n"
        ".Lshape13_end:\n"
        ".previous\n");

// The pointer is to the count at the start of the table, which is also the base that the offsets
// are measured from.
const SBuiltInImage* Particle_BuiltInImageTable()
{
    return reinterpret_cast<const SBuiltInImage*>(g_ParticleBuiltInImages);
}
