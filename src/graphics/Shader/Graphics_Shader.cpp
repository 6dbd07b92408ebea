// Compiling shader records, their uniform tables, requests and applying,
// and setting uniforms through the device's constant registers.
#include "graphics/Shader/Graphics_Shader.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/D3D/D3D_Light.h"
#include "graphics/Device/Graphics_Device.h"
#include "platform/gl/GfxShaderCompiler.h"

namespace
{
// Not registered: the shaders hold device programs; the next game data's
// shaders replace them (Shader_Load).
struct SShaderState
{
    // Shader indices are positions in this table, so a record without a shader keeps a null slot.
    std::vector<CShader*> table;
    // requested and current point into the table and own nothing. Shader_Request sets the first,
    // Shader_Apply copies it to the second, and Shader_FreeAll clears both along with the table.
    CShader* requested = nullptr;
    CShader* current = nullptr;
    // True exactly while requested and current differ.
    bool pending = false;
    // The hook lambdas of ReportCompileError capture nothing, so they find their shader here; null
    // outside a report.
    const CShader* reporting = nullptr;  // the shader a compile report names
};
SShaderState g_Shaders;

// In the order of the SHADER_UNIFORM_ enum: Shader_BuildUniforms stores the index found for entry
// k in uniformIndices[k], so a new name goes in both places at the same position.
const char* const kBuiltinUniforms[SHADER_UNIFORM_BUILTIN_COUNT] = {
    "tq_Matrices", "tq_Lights_Direction", "tq_Lights_PosRange", "tq_Lights_Colour", "tq_AmbientColour",
    "tq_LightingEnabled"};

char* Copy(const char* text)
{
    return MEM_STRDUP(text ? text : "");
}

// Replaces the shader's error text; null clears it. The old text is freed before the new one is
// copied, so text must not be the shader's own compileError.
void SetError(CShader* shader, const char* text)
{
    if (shader->compileError)
        MEM_FREE(shader->compileError);
    shader->compileError = text ? Copy(text) : nullptr;
}

// The error as a fatal runtime error in the shader-compilation context.
void ReportCompileError(const CShader* shader)
{
    SErrorContextHooks& hooks = Code_Error_Hooks();
    // hooks is a reference to the live table, so the old values need a copy. Only the two hooks
    // replaced below are put back.
    SErrorContextHooks saved = hooks;
    g_Shaders.reporting = shader;
    hooks.currentEvent = [] {
        SErrorEvent e;
        e.type = ERROR_EVENT_SHADER;
        return e;
    };
    hooks.shaderName = [](bool* fragment) {
        const CShader* s = g_Shaders.reporting;
        if (fragment)
            *fragment = s && s->fragmentError;
        return s ? s->name : static_cast<const char*>(nullptr);
    };
    // Both hooks must be in place during this call, and compileError must be set, since it is the
    // message shown.
    Code_Error_ShowRuntime(shader->compileError, true);
    hooks.currentEvent = saved.currentEvent;
    hooks.shaderName = saved.shaderName;
    g_Shaders.reporting = nullptr;
}

bool Present(const char* text)
{
    return text && *text;
}

// The applied shader's uniform, or null.
const SShaderUniform* AppliedUniform(int32_t uniform)
{
    // The gate of all the uniform setters. A lookup that found nothing gives -1, which ends here
    // as null, so callers can pass uniformIndices on without testing them.
    const CShader* s = g_Shaders.current;
    if (!s || !s->program || uniform < 0 || uniform >= s->program->uniformCount || !g_DeviceState.device)
        return nullptr;
    return &s->program->uniforms[uniform];
}

void SetFloats(const SShaderUniform& u, const float* data, uint32_t registers)
{
    // Vertex and pixel constants have separate register sets, so the same registerIndex means a
    // different constant in each; the vertex flag picks the right one.
    if (u.vertex)
        g_DeviceState.device->SetVertexShaderConstantF(static_cast<uint32_t>(u.registerIndex), data, registers);
    else
        g_DeviceState.device->SetPixelShaderConstantF(static_cast<uint32_t>(u.registerIndex), data, registers);
}

void SetInts(const SShaderUniform& u, const int32_t* data, uint32_t registers)
{
    if (u.vertex)
        g_DeviceState.device->SetVertexShaderConstantI(static_cast<uint32_t>(u.registerIndex), data, registers);
    else
        g_DeviceState.device->SetPixelShaderConstantI(static_cast<uint32_t>(u.registerIndex), data, registers);
}

void SetBools(const SShaderUniform& u, const int32_t* data, uint32_t registers)
{
    // A bool register takes one value, where a float or integer register takes four.
    if (u.vertex)
        g_DeviceState.device->SetVertexShaderConstantB(static_cast<uint32_t>(u.registerIndex), data, registers);
    else
        g_DeviceState.device->SetPixelShaderConstantB(static_cast<uint32_t>(u.registerIndex), data, registers);
}

// Fills the components past count with 0: count 2 gives (v1, v2, 0, 0). v1 is kept whatever the
// count.
void Vector(int32_t count, double v1, double v2, double v3, double v4, double out[4])
{
    out[0] = v1;
    out[1] = count >= 2 ? v2 : 0;
    out[2] = count >= 3 ? v3 : 0;
    out[3] = count >= 4 ? v4 : 0;
}

uint32_t Registers(const SShaderUniform& u, int32_t valueCount)
{
    // Whole registers only, capped at what the uniform has: 10 values for a uniform of 4 registers
    // give 10 / 4 = 2, and the last two values are dropped. A count below 4 gives 0, and the array
    // setters then skip the device call.
    int32_t available = valueCount / 4;
    int32_t n = available < u.registerCount ? available : u.registerCount;
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}
}  // namespace

// Frees what the program holds but not the object, which callers delete afterwards. It also works
// on a half-built program, because the pointers start null and uniformCount starts at 0.
void CShaderProgram::Release()
{
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
    vertexShader = pixelShader = nullptr;
    // The names are separate blocks, so they go before the array that points to them.
    for (int32_t i = 0; i < uniformCount; ++i)
        MEM_FREE(uniforms[i].name);
    if (uniforms)
        MEM_FREE(uniforms);
    uniforms = nullptr;
    uniformCount = 0;
}

// Appends a shader without compiling it. Name, sources and attribute texts are kept as pointers,
// so they must outlive the shader; only the array of attribute pointers is copied.
CShader* Shader_Add(const char* name, int32_t kind, const char* const* sources, int32_t attributeCount,
                    const char* const* attributes)
{
    auto* s = new CShader();
    s->index = static_cast<int32_t>(g_Shaders.table.size());
    s->name = name;
    s->kind = kind;
    for (int k = 0; k < 8; ++k)
        s->sources[k] = sources ? sources[k] : nullptr;
    // A count without an array becomes 0, so attributes is non-null exactly when attributeCount is
    // above 0.
    s->attributeCount = attributeCount > 0 && attributes ? attributeCount : 0;
    if (s->attributeCount)
    {
        s->attributes = new const char*[static_cast<size_t>(s->attributeCount)];
        for (int32_t k = 0; k < s->attributeCount; ++k)
            s->attributes[k] = attributes[k];
    }
    g_Shaders.table.push_back(s);
    return s;
}

// Replaces the whole table. A shader that fails to compile stays in its slot with its error, and
// the load still returns true.
bool Shader_Load(const SShaderChunkRecord* const* records, int32_t count)
{
    Shader_FreeAll();
    for (int32_t i = 0; i < count; ++i)
    {
        const SShaderChunkRecord* r = records ? records[i] : nullptr;
        if (!r)
        {
            // Keeps later indices equal to the record numbers: with records A, null, B, shader B
            // gets index 2.
            g_Shaders.table.push_back(nullptr);
            continue;
        }
        CShader* s = Shader_Add(r->name, r->kind, r->sources, r->attributeCount, r->attributes);
        // False with no error text means the HLSL pair is missing. The generic text set below
        // gives Shader_SetDevice something to report if the shader is applied.
        if (!Shader_Compile(s) && !s->compileError)
        {
            DebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                 s->name ? s->name : "");
            SetError(s, "Invalid shader");
        }
    }
    return true;
}

int32_t Shader_Count()
{
    return static_cast<int32_t>(g_Shaders.table.size());
}

// Null both for an index out of range and for an empty slot.
CShader* Shader_Get(int32_t index)
{
    return index >= 0 && index < Shader_Count() ? g_Shaders.table[static_cast<size_t>(index)] : nullptr;
}

void Shader_FreeAll()
{
    // Unbinds the programs from the device before they are released below.
    if (g_Shaders.current && g_DeviceState.device)
    {
        g_DeviceState.device->SetVertexShader(nullptr);
        g_DeviceState.device->SetPixelShader(nullptr);
    }
    for (CShader* s : g_Shaders.table)
    {
        if (!s)
            continue;
        if (s->program)
        {
            s->program->Release();
            delete s->program;
        }
        SetError(s, nullptr);
        delete[] s->attributes;
        delete s;
    }
    g_Shaders.table.clear();
    // These pointed into the table just freed; left as they were, Shader_GetApplied and the
    // uniform setters would use deleted shaders.
    g_Shaders.requested = g_Shaders.current = nullptr;
    g_Shaders.pending = false;
    g_DeviceState.baseTextureStage = 0;
}

// Compiles the vertex source, then the fragment source, and attaches a program only when both
// succeed, then builds its uniform table. A missing source returns false without setting an error,
// which Shader_Load relies on to tell the two cases apart.
bool Shader_Compile(CShader* shader)
{
    if (!shader || !Present(shader->sources[SHADER_HLSL_VERTEX]) || !Present(shader->sources[SHADER_HLSL_FRAGMENT]))
        return false;
    const char* name = shader->name ? shader->name : "";
    auto* program = new CShaderProgram();
    gfx9::SCompiledShader vs, ps;
    std::string messages;
    bool ok = gfx9::CompileHLSL(shader->sources[SHADER_HLSL_VERTEX], false, &vs, &messages);
    // Warnings count as a failure, as the compiler's message text does.
    if (!ok || !messages.empty())
    {
        // A vertex error is only stored and logged here; it is reported as fatal when
        // Shader_SetDevice meets the shader. A fragment compile error below is reported at once.
        shader->fragmentError = 0;
        if (!messages.empty())
        {
            SetError(shader, messages.c_str());
            DebugConsole->Output("Error in vertex shader \"%s\":\n\n %s\n", name, messages.c_str());
        }
        else
            SetError(shader, "D3DXCompile failed - result\n");
        program->Release();
        delete program;
        return false;
    }
    // Without a device, creation is skipped and the shader pointer stays null, but the constants
    // are still collected and the uniform table is still built.
    if (g_DeviceState.device && g_DeviceState.device->CreateVertexShader(vs, &program->vertexShader) != gfx9::OK)
    {
        shader->fragmentError = 0;
        SetError(shader, "CreateVertexShader failed\n");
        program->Release();
        delete program;
        return false;
    }
    // messages is shared by both compilations. It is empty here because any vertex message has
    // already returned, so text found afterwards belongs to the fragment source.
    ok = gfx9::CompileHLSL(shader->sources[SHADER_HLSL_FRAGMENT], true, &ps, &messages);
    if (!ok || !messages.empty())
    {
        if (messages.empty())
            messages = "D3DXCompile failed - result\n";
        SetError(shader, messages.c_str());
        DebugConsole->Output("Error in fragment shader \"%s\"\n\n %s\n", name, messages.c_str());
        // Must be set before ReportCompileError, whose shaderName hook reads it to say which half
        // failed.
        shader->fragmentError = 1;
        program->Release();
        delete program;
        ReportCompileError(shader);
        return false;
    }
    if (g_DeviceState.device && g_DeviceState.device->CreatePixelShader(ps, &program->pixelShader) != gfx9::OK)
    {
        shader->fragmentError = 1;
        SetError(shader, "CreatePixelShader failed\n");
        program->Release();
        delete program;
        return false;
    }
    // The constants move into the program before Shader_BuildUniforms, which reads them from
    // there.
    program->vertexConstants = std::move(vs.constants);
    program->pixelConstants = std::move(ps.constants);
    shader->program = program;
    Shader_BuildUniforms(shader);
    return true;
}

void Shader_BuildUniforms(CShader* shader)
{
    if (!shader || !shader->program)
        return;
    CShaderProgram* p = shader->program;
    // Each constant is paired with true for vertex, false for pixel. Vertex constants come first,
    // so with 3 vertex and 2 pixel constants the pixel ones get indices 3 and 4, and a name in
    // both halves resolves to the vertex one.
    std::vector<std::pair<const gfx9::SShaderConstant*, bool>> constants;
    for (const gfx9::SShaderConstant& c : p->vertexConstants)
        constants.push_back({&c, true});
    for (const gfx9::SShaderConstant& c : p->pixelConstants)
        constants.push_back({&c, false});
    p->uniformCount = static_cast<int32_t>(constants.size());
    p->uniforms = p->uniformCount
                      ? static_cast<SShaderUniform*>(MEM_ALLOC(sizeof(SShaderUniform) * constants.size()))
                      : nullptr;
    for (size_t k = 0; k < constants.size(); ++k)
    {
        const gfx9::SShaderConstant& c = *constants[k].first;
        SShaderUniform& u = p->uniforms[k];
        // The block comes from MEM_ALLOC and no constructor runs on it.
        std::memset(&u, 0, sizeof u);
        u.name = Copy(c.name.c_str());
        u.handle = static_cast<int32_t>(k);
        u.vertex = constants[k].second ? 1 : 0;
        u.registerIndex = static_cast<int32_t>(c.registerIndex);
        u.registerCount = static_cast<int32_t>(c.registerCount);
        u.parameterClass = c.parameterClass;
        u.parameterType = c.parameterType;
        u.bytes = static_cast<int32_t>(c.bytes);
        u.columns = static_cast<int32_t>(c.columns);
        u.elements = static_cast<int32_t>(c.elements);
        u.registerSet = c.registerSet;
    }
    // These lookups search p->uniforms, so they must follow the loop that fills it. Names the
    // shader lacks are stored as -1.
    shader->baseTexture = Shader_GetSamplerIndex(shader, "tq_BaseTexture");
    for (int k = 0; k < SHADER_UNIFORM_BUILTIN_COUNT; ++k)
        shader->uniformIndices[k] = Shader_GetUniformIndex(shader, kBuiltinUniforms[k]);
}

int32_t Shader_GetUniformIndex(const CShader* shader, const char* name)
{
    if (!shader || !shader->program || !name)
        return -1;
    const CShaderProgram* p = shader->program;
    std::string underscored = std::string("_") + name;
    // The whole table is searched for the underscored name first, so "_tq_Matrices" wins over
    // "tq_Matrices" even when it stands later in the table.
    for (const std::string& wanted : {underscored, std::string(name)})
        for (int32_t i = 0; i < p->uniformCount; ++i)
            if (wanted == p->uniforms[i].name)
                return i;
    return -1;
}

// Gives the sampler's register, not its index in the uniform table; Shader_Apply uses it as the
// base texture stage.
int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name)
{
    int32_t i = Shader_GetUniformIndex(shader, name);
    return i < 0 ? -1 : shader->program->uniforms[i].registerIndex;
}

// Binds the shader's two programs, or unbinds both for null. A shader with an error is reported
// and the device keeps what it had.
void Shader_SetDevice(CShader* shader)
{
    if (shader && (shader->compileError || !shader->program))
    {
        // ReportCompileError shows compileError, so a shader that was never compiled needs a text
        // first.
        if (!shader->compileError)
            SetError(shader, "Invalid shader");
        ReportCompileError(shader);
        return;
    }
    // Tested after the error check, so a broken shader is reported even without a device.
    if (!g_DeviceState.device)
        return;
    if (!shader)
    {
        g_DeviceState.device->SetVertexShader(nullptr);
        g_DeviceState.device->SetPixelShader(nullptr);
        return;
    }
    g_DeviceState.device->SetVertexShader(shader->program->vertexShader);
    g_DeviceState.device->SetPixelShader(shader->program->pixelShader);
}

bool Shader_SetUniformB(int32_t uniform, int32_t count, double v1, double v2, double v3, double v4)
{
    const SShaderUniform* u = AppliedUniform(uniform);
    if (!u)
        return false;
    double v[4];
    Vector(count, v1, v2, v3, v4, v);
    int32_t b[4];
    for (int k = 0; k < 4; ++k)
        b[k] = Real_ToInt32(v[k]);
    // Between 1 and 4 registers, since b holds four values: a bool array of 6 gets only its first
    // 4 set here.
    uint32_t registers = u->registerCount < 1 ? 1 : u->registerCount > 4 ? 4 : static_cast<uint32_t>(u->registerCount);
    SetBools(*u, b, registers);
    return true;
}

bool Shader_SetUniformI(int32_t uniform, int32_t count, double v1, double v2, double v3, double v4)
{
    const SShaderUniform* u = AppliedUniform(uniform);
    if (!u)
        return false;
    double v[4];
    Vector(count, v1, v2, v3, v4, v);
    int32_t i[4];
    for (int k = 0; k < 4; ++k)
        i[k] = Real_ToInt32(v[k]);
    // One register whatever the uniform's size, so of an array only the first element is set.
    SetInts(*u, i, 1);
    return true;
}

bool Shader_SetUniformF(int32_t uniform, int32_t count, double v1, double v2, double v3, double v4)
{
    const SShaderUniform* u = AppliedUniform(uniform);
    if (!u)
        return false;
    double v[4];
    Vector(count, v1, v2, v3, v4, v);
    float f[4];
    for (int k = 0; k < 4; ++k)
        f[k] = static_cast<float>(v[k]);
    SetFloats(*u, f, 1);
    return true;
}

bool Shader_SetUniformIArray(int32_t uniform, int32_t count, const int32_t* values)
{
    const SShaderUniform* u = AppliedUniform(uniform);
    if (!u || !values)
        return false;
    // With fewer than four values nothing is sent, yet the call still returns true; false is kept
    // for a missing uniform or null values.
    if (uint32_t n = Registers(*u, count))
        SetInts(*u, values, n);
    return true;
}

bool Shader_SetUniformFArray(int32_t uniform, int32_t count, const float* values)
{
    const SShaderUniform* u = AppliedUniform(uniform);
    if (!u || !values)
        return false;
    if (uint32_t n = Registers(*u, count))
        SetFloats(*u, values, n);
    return true;
}

void Shader_SetUniformMatrix(int32_t uniform, int32_t count, const float* matrices)
{
    const SShaderUniform* u = AppliedUniform(uniform);
    if (!u || !matrices || count <= 0)
        return;
    // A matrix is 16 floats, or 4 registers: 5 matrices are 80 floats and 20 registers, fewer if
    // the uniform has fewer.
    if (uint32_t n = Registers(*u, 16 * count))
        SetFloats(*u, matrices, n);
}

// Only records the wish; the device changes in Shader_Apply.
void Shader_Request(CShader* shader)
{
    if (shader == g_Shaders.requested)
        return;
    g_Shaders.requested = shader;
    // Going back to the applied shader before Shader_Apply ran cancels the change: with A applied,
    // requesting B and then A leaves nothing pending.
    g_Shaders.pending = shader != g_Shaders.current;
}

bool Shader_IsPending()
{
    return g_Shaders.pending;
}

CShader* Shader_GetRequested()
{
    return g_Shaders.requested;
}

CShader* Shader_GetApplied()
{
    return g_Shaders.current;
}

int32_t Shader_GetMatricesUniform(const CShader* shader)
{
    return shader ? shader->uniformIndices[SHADER_UNIFORM_MATRICES] : -1;
}

// Makes the requested shader current, binds it and sends it the engine's matrices, lights and
// ambient colour.
void Shader_Apply()
{
    // What is already batched belongs to the old shader and must be drawn before the binding
    // changes.
    GR_Batch_Flush();
    g_Shaders.pending = false;
    // Must precede the setters below, because AppliedUniform looks the uniform up in current. If
    // the shader has no program, they all do nothing.
    g_Shaders.current = g_Shaders.requested;
    CShader* s = g_Shaders.current;
    Shader_SetDevice(s);
    if (!s)
    {
        g_DeviceState.baseTextureStage = 0;
        return;
    }
    Shader_SetUniformMatrix(s->uniformIndices[SHADER_UNIFORM_MATRICES], 5, GR_D3D_Matrices());
    // -1 when the shader has no base texture sampler.
    g_DeviceState.baseTextureStage = s->baseTexture;
    const SShaderLights& lights = D3D_ShaderLights();
    // Four floats, so one register, for each light. Colours and ambient are converted into local
    // arrays; directions and positions are sent straight from the light state.
    float colours[D3D_LIGHT_COUNT * 4], ambient[4];
    D3D_ShaderLightColours(colours);
    D3D_ShaderAmbient(ambient);
    Shader_SetUniformFArray(s->uniformIndices[SHADER_UNIFORM_AMBIENT_COLOUR], 4, ambient);
    Shader_SetUniformFArray(s->uniformIndices[SHADER_UNIFORM_LIGHTS_DIRECTION], D3D_LIGHT_COUNT * 4,
                            &lights.direction[0][0]);
    Shader_SetUniformFArray(s->uniformIndices[SHADER_UNIFORM_LIGHTS_POSRANGE], D3D_LIGHT_COUNT * 4,
                            &lights.posRange[0][0]);
    Shader_SetUniformFArray(s->uniformIndices[SHADER_UNIFORM_LIGHTS_COLOUR], D3D_LIGHT_COUNT * 4, colours);
    Shader_SetUniformB(s->uniformIndices[SHADER_UNIFORM_LIGHTING_ENABLED], 1, lights.lighting ? 1 : 0, 0, 0, 0);
}
