// Shaders of the game data: the table of shader records, compiling their
// HLSL pair for the device, the uniform tables, making a shader current and
// setting its uniforms, and the engine's own uniforms.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gl/GfxShaderCompiler.h"

namespace gfx9
{
class IShader;
}

struct SShaderUniform
{
    char* name;  // memory-manager copy
    int32_t handle;
    uint8_t vertex;  // 1: a constant of the vertex shader
    int32_t registerIndex, registerCount;
    int32_t parameterClass, parameterType, bytes, columns, elements;
    uint8_t registerSet;
};

class CShaderProgram
{
public:
    gfx9::IShader* vertexShader = nullptr;
    gfx9::IShader* pixelShader = nullptr;
    // The constant tables of the two shaders.
    std::vector<gfx9::SShaderConstant> vertexConstants, pixelConstants;
    SShaderUniform* uniforms = nullptr;  // memory-manager block
    int32_t uniformCount = 0;
    void Release();
};

// The built-in uniforms found in every shader's table.
enum
{
    SHADER_UNIFORM_MATRICES = 0,
    SHADER_UNIFORM_LIGHTS_DIRECTION,
    SHADER_UNIFORM_LIGHTS_POSRANGE,
    SHADER_UNIFORM_LIGHTS_COLOUR,
    SHADER_UNIFORM_AMBIENT_COLOUR,
    SHADER_UNIFORM_LIGHTING_ENABLED,
    SHADER_UNIFORM_BUILTIN_COUNT,
};

struct CShader
{
    int32_t index = 0;
    const char* name = nullptr;  // into the game data
    int32_t kind = 0;
    const char* sources[8] = {};  // four pairs, vertex then fragment; the third is HLSL
    char* compileError = nullptr;  // memory-manager text; null when compiled
    uint8_t fragmentError = 0;
    int32_t attributeCount = 0;
    const char** attributes = nullptr;  // owned array of texts into the game data
    CShaderProgram* program = nullptr;
    int32_t baseTexture = -1;
    int32_t uniformIndices[SHADER_UNIFORM_BUILTIN_COUNT] = {-1, -1, -1, -1, -1, -1};
};

// One SHDR record as the game-data reader found it.
struct SShaderChunkRecord
{
    const char* name;
    int32_t kind;
    const char* sources[8];
    int32_t attributeCount;
    const char* const* attributes;
};

constexpr int32_t SHADER_HLSL_VERTEX = 4, SHADER_HLSL_FRAGMENT = 5;  // source slots of the HLSL pair

// The table. Null records leave a slot without a shader.
bool Shader_Load(const SShaderChunkRecord* const* records, int32_t count);
CShader* Shader_Add(const char* name, int32_t kind, const char* const* sources, int32_t attributeCount,
                    const char* const* attributes);
int32_t Shader_Count();
CShader* Shader_Get(int32_t index);
void Shader_FreeAll();

bool Shader_Compile(CShader* shader);
void Shader_BuildUniforms(CShader* shader);
int32_t Shader_GetUniformIndex(const CShader* shader, const char* name);
int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name);
void Shader_SetDevice(CShader* shader);

// Setters for the applied shader; false when none is applied, it has no
// program or the index is outside its uniform table.
bool Shader_SetUniformB(int32_t uniform, int32_t count, double v1, double v2, double v3, double v4);
bool Shader_SetUniformI(int32_t uniform, int32_t count, double v1, double v2, double v3, double v4);
bool Shader_SetUniformF(int32_t uniform, int32_t count, double v1, double v2, double v3, double v4);
// `count` values (4 a register); at most the uniform's registers are set.
bool Shader_SetUniformIArray(int32_t uniform, int32_t count, const int32_t* values);
bool Shader_SetUniformFArray(int32_t uniform, int32_t count, const float* values);
void Shader_SetUniformMatrix(int32_t uniform, int32_t count, const float* matrices);

// Requesting and applying.
void Shader_Request(CShader* shader);
void Shader_Apply();
bool Shader_IsPending();
CShader* Shader_GetRequested();
CShader* Shader_GetApplied();
int32_t Shader_GetMatricesUniform(const CShader* shader);
