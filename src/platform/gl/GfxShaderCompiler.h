// HLSL shader sources of the Direct3D 9 kind translated for the device:
// glslang reads the HLSL into SPIR-V and SPIRV-Cross writes GLSL 3.30, with
// a constant table of the shader's uniforms in register terms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gfx9
{
// Register sets of a constant.
enum : uint8_t
{
    REGSET_BOOL = 0,
    REGSET_INT4 = 1,
    REGSET_FLOAT4 = 2,
    REGSET_SAMPLER = 3,
};
// Parameter classes and types of a constant.
enum : uint8_t
{
    PC_SCALAR = 0,
    PC_VECTOR = 1,
    PC_MATRIX_ROWS = 2,
    PC_MATRIX_COLUMNS = 3,
    PC_OBJECT = 4,
    PC_STRUCT = 5,
    PT_VOID = 0,
    PT_BOOL = 1,
    PT_INT = 2,
    PT_FLOAT = 3,
    PT_SAMPLER2D = 12,
};

struct SShaderConstant
{
    std::string name;
    uint8_t registerSet = REGSET_FLOAT4;
    uint32_t registerIndex = 0, registerCount = 0;
    uint8_t parameterClass = PC_SCALAR, parameterType = PT_FLOAT;
    uint32_t rows = 1, columns = 1, elements = 1, bytes = 0;
    std::string glslName;  // the uniform of the translated source
};

struct SCompiledShader
{
    bool pixel = false;
    std::string glsl;
    std::vector<SShaderConstant> constants;  // in declaration order, samplers last
};

// False with the compiler's messages when the source does not translate.
// Messages on success (warnings) are given too; the caller decides.
bool CompileHLSL(const char* source, bool pixel, SCompiledShader* out, std::string* messages);
// The source with the sampler declarations glslang cannot read made plain:
// sampler_state initialisers and texture variables are dropped.
std::string RewriteSamplerDeclarations(const std::string& source);
}  // namespace gfx9
