// Direct3D 9 formats, states and values in their OpenGL forms, and the small
// helpers the device's parts share.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>

#include "platform/gl/GfxDevice9.h"

namespace gfx9
{
struct SFormatInfo
{
    GLenum internal, format, type;
    uint32_t bytes;
    bool alphaOne, redOnly;
    uint32_t blockBytes = 0;  // DXT formats: bytes of a 4 x 4 block; bytes is 0
};

bool ColourFormat(uint32_t format, SFormatInfo* info);
float FloatBits(uint32_t v);
uint32_t BitsOf(float f);
GLenum CompareFunc(uint32_t v);
GLenum BlendFactor(uint32_t v, bool source);
GLenum StencilOp(uint32_t v);
GLenum PrimitiveMode(uint32_t type);
// Row-vector 4 x 4 product a * b.
void Multiply(const float* a, const float* b, float* out);
extern const float kIdentity[16];
}  // namespace gfx9
