// The "Shaders.." group: shader built-ins, then vertex formats (Function_Buffer.cpp, beside the vertex
// buffers they describe), then the Steam built-ins (Function_Steam.cpp).
#include <cmath>
#include <vector>

#include "builtins/Function_Args.h"
#include "builtins/Function_Frame.h"
#include "builtins/Function_GraphicBodies.h"
#include "core/Error/Code_Error.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Shader/Graphics_Shader.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

namespace
{
// Control comes back after the message, so each caller must still return by itself to stop the
// built-in.
void Report(const char* message)
{
    Code_Error_ShowRuntime(message, false);
}

// Carries out a shader change that Shader_Request has only noted. The built-ins here call it
// before they look up or set uniforms, so that these act on the shader the script chose last.
void ApplyPending()
{
    if (Shader_IsPending())
        Shader_Apply();
}

// The shader of a checked (count, kind, range) handle argument; null after the report.
CShader* ShaderArg(const char* countMessage, int32_t expected, const SValue* args, int32_t argc, bool* ok)
{
    *ok = false;
    // The count comes first because args[0] may only be read once there is an argument. The checks
    // stop at the first failure, so a call shows one message at most.
    if (argc != expected)
    {
        Report(countMessage);
        return nullptr;
    }
    if (!Arg_IsReal(args, argc, 0))
    {
        Report("Illegal argument type");
        return nullptr;
    }
    int32_t handle = Arg_Trunc(args, 0);
    // The range is tested before Shader_Get is called, and the null test then catches a handle
    // within the range that has no shader.
    if (handle < 0 || handle >= Shader_Count() || Shader_Get(handle) == nullptr)
    {
        Report("Illegal shader handle");
        return nullptr;
    }
    *ok = true;
    return Shader_Get(handle);
}

// The first row of an array argument; null when the value is no array.
const SArrayRow* FirstRow(const SValue* value)
{
    // Only the first row of an array is ever used here, and an array without rows counts as no
    // array at all.
    if (SValue_Kind(value) != VALUE_ARRAY || value->array == nullptr || value->array->rowCount < 1)
        return nullptr;
    return &value->array->rows[0];
}

// (uniform, array): checks both, flushes and applies, then needs a whole
// group of values in the first row; *count is the values in whole groups.
bool UniformAndArray(const SValue* args, int32_t argc, int32_t group, const SArrayRow** row, int32_t* count)
{
    *row = nullptr;
    // The count is tested before args[1] is looked at, so a call with one argument is refused
    // without reading past the end.
    if (!Arg_IsReal(args, argc, 0) || argc < 2 || SValue_Kind(&args[1]) != VALUE_ARRAY)
    {
        Report("Illegal argument type");
        return false;
    }
    *row = FirstRow(&args[1]);
    // Anything already batched must be drawn with the old uniform values, so the flush comes
    // before the pending shader is applied and before the caller changes a uniform.
    GR_Batch_Flush();
    ApplyPending();
    // A missing row counts as length 0 and is refused as too short. With a group of 4, a row of 10
    // values gives 10 / 4 * 4 = 8 and the last two are ignored, while a row of 3 is an error.
    int32_t length = *row ? (*row)->length : 0;
    if (length < group)
    {
        Report("Illegal array count");
        return false;
    }
    *count = length / group * group;
    return true;
}

// A texture value under the 2048 threshold: a texture id, else a page entry's
// page. Null with *refused set when the value looks like a resource index.
STexture* TextureArg(int64_t value, const char* refusal, bool* refused)
{
    *refused = false;
    // This test must come before the 2048 one, since an existing texture id may well be a small
    // number and would otherwise be refused. The bounds make the cast to 32 bits lossless.
    if (value >= 0 && value <= INT32_MAX && Texture_Exists(static_cast<int32_t>(value)))
        return Texture_Get(static_cast<int32_t>(value));
    if (value < 2048)
    {
        Report(refusal);
        *refused = true;
        return nullptr;
    }
    // What is left is taken as a page entry's handle. When there is no such entry, or its page is
    // gone, the answer is null with *refused still false and no message shown.
    const STexturePageEntry* entry = Texture_EntryFromHandle(value);
    return entry && Texture_Exists(entry->tp) ? Texture_Get(entry->tp) : nullptr;
}

// Answers 1 divided by the texture's width or height, so a texture 256 wide gives 0.00390625. The
// 1 set at the start remains the answer whenever no size can be found.
void TexelSize(SValue* result, const SValue* args, int32_t argc, bool width, const char* refusal)
{
    Result_Real(result, 1);
    if (argc < 1 || !Arg_IsReal(args, argc, 0))
        return;
    int64_t value = Graphic_ArgTexture(args, 0);
    // The value -1 stands for no texture, as in F_TextureSetStage, and is not an error.
    if (value == -1)
        return;
    bool refused = false;
    STexture* texture = TextureArg(value, refusal, &refused);
    // Null covers both a refused value, whose message TextureArg has already shown, and a texture
    // that was not found.
    if (texture == nullptr)
        return;
    uint32_t size = width ? texture->Width() : texture->Height();
    // A size of 0 would make the division infinite, so the answer stays 1.
    if (size > 0)
        Result_Real(result, 1.0 / size);
}
}  // namespace

void F_ShaderSet(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc != 1)
    {
        Report("shader_set: Illegal argument count");
        return;
    }
    if (!Arg_IsReal(args, argc, 0))
    {
        Report("Illegal argument type");
        return;
    }
    int32_t handle = Arg_Trunc(args, 0);
    // Handle -1 asks for no custom shader, which is what F_ShaderReset does too. It has to be
    // picked out before the range test, which would refuse it as negative.
    if (handle == -1)
        Shader_Request(nullptr);
    else if (handle < 0 || handle >= Shader_Count() || Shader_Get(handle) == nullptr)
    {
        Report("Illegal shader handle");
        return;
    }
    else
        Shader_Request(Shader_Get(handle));
    // Applied at once, so the shader is already in place when the script goes on to set uniforms.
    ApplyPending();
}

void F_ShaderReset(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc != 0)
    {
        Report("shader_set: Illegal argument count");
        return;
    }
    // Whatever was batched under the current shader has to be drawn before that shader is taken
    // away.
    GR_Batch_Flush();
    Shader_Request(nullptr);
    ApplyPending();
}

void F_ShaderIsCompiled(FUNCTION_ARGS)
{
    Result_Real(result, 0);
    bool ok = false;
    CShader* shader = ShaderArg("shader_set: Illegal argument count", 1, args, argc, &ok);
    // Both conditions are needed: a shader without an error text but also without a program does
    // not count as compiled.
    if (ok)
        Result_Real(result, shader->compileError == nullptr && shader->program != nullptr ? 1 : 0);
}

namespace
{
// Shared by the uniform and the sampler lookup, with sampler choosing between them. The result is
// -1 until the arguments have passed their checks.
void UniformLookup(SValue* result, const SValue* args, int32_t argc, const char* countMessage, bool sampler)
{
    Result_Real(result, -1);
    if (argc != 2)
    {
        Report(countMessage);
        return;
    }
    if (!Arg_IsReal(args, argc, 0) || !Arg_IsString(args, argc, 1))
    {
        Report("Illegal argument type");
        return;
    }
    int32_t handle = Arg_Trunc(args, 0);
    if (handle < 0 || handle >= Shader_Count() || Shader_Get(handle) == nullptr)
    {
        Report("Illegal shader handle");
        return;
    }
    ApplyPending();
    // The name is looked up in the shader given by the handle, which need not be the one now
    // applied.
    const CShader* shader = Shader_Get(handle);
    const char* name = SValue_AsText(&args[1]);
    Result_Real(result, sampler ? Shader_GetSamplerIndex(shader, name) : Shader_GetUniformIndex(shader, name));
}

// shader_set_uniform_i and _f: the uniform and one to four values.
void UniformValues(SValue* result, const SValue* args, int32_t argc, const char* countMessage, bool integer)
{
    Result_Real(result, -1);
    // The uniform and one to four values make two to five arguments.
    if (argc < 2 || argc > 5)
    {
        Report(countMessage);
        return;
    }
    // Every argument is checked before the flush, so a call with one wrong kind changes nothing.
    for (int32_t i = 0; i < argc; ++i)
        if (!Arg_IsReal(args, argc, i))
        {
            Report("Illegal argument type");
            return;
        }
    GR_Batch_Flush();
    ApplyPending();
    // Values that were not given stay 0, and argc - 1 tells the setter how many count. Four
    // arguments fill v[0] to v[2] and pass a count of 3.
    double v[4] = {0, 0, 0, 0};
    for (int32_t i = 1; i < argc; ++i)
        v[i - 1] = Arg_Real(args, i);
    int32_t uniform = Arg_Trunc(args, 0);
    if (integer)
        Shader_SetUniformI(uniform, argc - 1, v[0], v[1], v[2], v[3]);
    else
        Shader_SetUniformF(uniform, argc - 1, v[0], v[1], v[2], v[3]);
}

void UniformArray(SValue* result, const SValue* args, int32_t argc, bool integer)
{
    Result_Real(result, -1);
    const SArrayRow* row = nullptr;
    int32_t count = 0;
    // The values are sent in groups of four. UniformAndArray has flushed and applied already, so
    // the uniform can be set right after it.
    if (!UniformAndArray(args, argc, 4, &row, &count))
        return;
    int32_t uniform = Arg_Trunc(args, 0);
    if (integer)
    {
        // The count is at least 4 here, so the vector is never empty. The values are converted one
        // by one because the row holds script values, not plain integers.
        std::vector<int32_t> values(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            values[i] = Real_ToInt32(SValue_AsReal(&row->values[i]));
        Shader_SetUniformIArray(uniform, count, values.data());
    }
    else
    {
        std::vector<float> values(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            values[i] = static_cast<float>(SValue_AsReal(&row->values[i]));
        Shader_SetUniformFArray(uniform, count, values.data());
    }
}

// Matrices go to the applied shader's tq_Matrices; the uniform argument is not used.
void SetMatrices(int32_t count, const float* matrices)
{
    // Without an applied shader there is nowhere to put the matrices, and the call ends silently;
    // callers must apply a pending shader first.
    CShader* shader = Shader_GetApplied();
    if (shader == nullptr)
        return;
    int32_t uniform = Shader_GetMatricesUniform(shader);
    if (uniform >= 0)
        Shader_SetUniformMatrix(uniform, count, matrices);
}
}  // namespace

void F_ShaderGetUniform(FUNCTION_ARGS)
{
    UniformLookup(result, args, argc, "shader_get_uniform: Illegal argument count", false);
}

void F_ShaderGetSamplerIndex(FUNCTION_ARGS)
{
    UniformLookup(result, args, argc, "shader_get_sampler_index: Illegal argument count", true);
}

void F_ShaderSetUniformI(FUNCTION_ARGS)
{
    UniformValues(result, args, argc, "shader_set_uniform_i: Illegal argument count", true);
}

void F_ShaderSetUniformF(FUNCTION_ARGS)
{
    UniformValues(result, args, argc, "shader_set_uniform_f: Illegal argument count", false);
}

void F_ShaderSetUniformIArray(FUNCTION_ARGS)
{
    UniformArray(result, args, argc, true);
}

void F_ShaderSetUniformFArray(FUNCTION_ARGS)
{
    UniformArray(result, args, argc, false);
}

void F_ShaderSetUniformMatrix(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!Arg_IsReal(args, argc, 0))
    {
        Report("Illegal argument type");
        return;
    }
    // This built-in takes no array and so does not go through UniformAndArray; it has to flush and
    // apply by itself, in the same order.
    GR_Batch_Flush();
    ApplyPending();
    float world[16];
    // The matrix sent is the device's current world matrix, not anything from the arguments.
    GR_D3D_GetMatrix(MATRIX_WORLD, world);
    SetMatrices(1, world);
}

void F_ShaderSetUniformMatrixArray(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc != 2)
    {
        Report("shader_set_uniform_matrix: Illegal argument count");
        return;
    }
    const SArrayRow* row = nullptr;
    int32_t count = 0;
    // A matrix takes 16 values. A row of 40 gives a count of 32, which goes out below as two
    // matrices, and the 8 left over are ignored.
    if (!UniformAndArray(args, argc, 16, &row, &count))
        return;
    std::vector<float> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        values[i] = static_cast<float>(SValue_AsReal(&row->values[i]));
    SetMatrices(count / 16, values.data());
}

void F_ShadersAreSupported(FUNCTION_ARGS)
{
    Result_Real(result, 0);
    if (argc != 0)
    {
        Report("shaders_are_supported: Illegal argument count");
        return;
    }
    Result_Real(result, GR_D3D_ShadersSupported() ? 1 : 0);
}

void F_TextureSetStage(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc != 2)
    {
        Report("texture_set_stage: Illegal argument count");
        return;
    }
    if (!Arg_IsReal(args, argc, 0) || !Arg_IsReal(args, argc, 1))
    {
        Report("Illegal argument type");
        return;
    }
    int32_t stage = Arg_Trunc(args, 0);
    // Stages 0 to 8 are accepted. Any other is ignored without a message, and before the flush, so
    // the batch is not broken up for nothing.
    if (stage < 0 || stage > 8)
        return;
    // What is already batched must be drawn with the textures bound so far.
    GR_Batch_Flush();
    int64_t value = Graphic_ArgTexture(args, 1);
    if (value == -1)
    {
        // A texture value of -1 clears the stage.
        GR_Texture_Set(stage, nullptr);
        return;
    }
    bool refused = false;
    STexture* texture =
        TextureArg(value, "texture_set_stage: illegal texture provided, This looks like a sprite or background ID.",
                   &refused);
    // When no texture was found the stage keeps what it had; only an explicit -1 empties it.
    if (texture)
        GR_Texture_Set(stage, texture);
}

void F_TextureGetTexelWidth(FUNCTION_ARGS)
{
    TexelSize(result, args, argc, true,
              "texture_get_texel_width: illegal texture provided, This looks like a sprite or background ID.");
}

void F_TextureGetTexelHeight(FUNCTION_ARGS)
{
    TexelSize(result, args, argc, false,
              "texture_get_texel_height: illegal texture provided, This looks like a sprite or background ID.");
}

void InitShaderFunctions()
{
    // The last column is the argument count. It is -1 for the two built-ins that take a varying
    // number of values and check the range themselves in UniformValues. The table is static, so
    // its entries outlive this call.
    static const SFunctionEntry table[] = {
        {"shader_set", F_ShaderSet, 1},
        {"shader_reset", F_ShaderReset, 0},
        {"shader_get_uniform", F_ShaderGetUniform, 2},
        {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
        {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
        {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
        {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
        {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
        {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
        {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
        {"shader_is_compiled", F_ShaderIsCompiled, 1},
        {"shaders_are_supported", F_ShadersAreSupported, 0},
        {"texture_set_stage", F_TextureSetStage, 2},
        {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
        {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
    };
    Function_AddTable(table);
}
