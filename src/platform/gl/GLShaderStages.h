// The two halves of the HLSL translation, each in a file of its own so that
// glslang's and SPIRV-Cross's headers are read by one small file apiece.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/GfxShaderCompiler.h"

namespace gfx9
{
// HLSL (already freed of sampler_state) to SPIR-V with glslang; false with
// the compiler's messages. Warnings on success are left in *messages.
bool HlslToSpirv(const std::string& text, bool pixel, std::vector<uint32_t>* spirv, std::string* messages);

// SPIR-V to GLSL 3.30 with SPIRV-Cross: inputs at the device's attribute
// locations, varyings named by semantic, the constants in register terms.
// *positionOut tells whether the vertex stage writes tq_out_position.
bool SpirvToGlsl(std::vector<uint32_t> spirv, bool pixel, SCompiledShader* out, bool* positionOut,
                 std::string* messages);

// Semantics, shared by the halves: the attribute location of a vertex input
// (-1 when unknown), the varying a semantic travels in, and POSITION0.
int InputLocation(const std::string& semantic);
std::string VaryingName(const std::string& semantic);
bool IsPositionSemantic(const std::string& semantic);
}  // namespace gfx9
