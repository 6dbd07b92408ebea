// Shaders from translated HLSL: compiling them, linking vertex and pixel
// shaders into programs, and feeding their uniforms from the constant
// registers as Direct3D 9 keeps them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gl/GLDevice.h"
#include "platform/gl/GfxShaderCompiler.h"

namespace gfx9
{
// Compiles translated GLSL into shader objects, keeps the device's constant registers, and links
// bound vertex and pixel shaders into cached programs. The setters only store registers and swap
// shader references. UseShaderProgram then finds or links the pair, makes it current and uploads
// the registers through the locations looked up at link time. Shaders are reference counted, and
// both the device bindings and the cached programs hold references until ReleaseShaderPrograms
// drops them.
class CGLShader final : public TGLCounted<IShader>
{
public:
    CGLShader(GLuint name, const SCompiledShader& code, uint32_t id) : m_Name(name), m_Code(code), m_Id(id) {}
    // GL delays the actual deletion while the shader is still attached to a program.
    ~CGLShader() override { glDeleteShader(m_Name); }
    bool IsPixel() const override { return m_Code.pixel; }
    uint32_t ConstantCount() const override { return static_cast<uint32_t>(m_Code.constants.size()); }
    const SShaderConstant* Constant(uint32_t index) const override
    {
        return index < m_Code.constants.size() ? &m_Code.constants[index] : nullptr;
    }
    GLuint Name() const { return m_Name; }
    uint32_t Id() const { return m_Id; }
    const SCompiledShader& Code() const { return m_Code; }

private:
    GLuint m_Name;
    SCompiledShader m_Code;
    uint32_t m_Id;
};

// Holds a reference on both shaders, since their constant lists are read on every use. A pair that
// fails to link is kept with linked false, so it is not linked again on each use.
struct CGLDevice::SShaderProgram
{
    GLuint id = 0;
    bool linked = false;
    CGLShader* vs = nullptr;
    CGLShader* ps = nullptr;
    // Parallel to each shader's constants: entry k is the location of constant k, or -1.
    std::vector<GLint> vsLocations, psLocations;
    GLint pixelShift = -1;
};

namespace
{
// Ids count up and are not handed back when a shader dies, unlike GL names, so a new shader does
// not hit a cached program of an old pair.
uint32_t g_NextShaderId = 1;

// One constant's uniform from its registers.
void Upload(const SShaderConstant& c, GLint location, const CGLDevice::SRegisterFile& regs)
{
    // The linker drops uniforms the program does not use, and their location is -1.
    if (location < 0)
        return;
    // An element count of 0 marks a constant that is not an array, uploaded as one element.
    uint32_t n = c.elements ? c.elements : 1;
    switch (c.registerSet)
    {
        case REGSET_SAMPLER:
            // The sampler's register number doubles as its texture unit.
            glUniform1i(location, static_cast<GLint>(c.registerIndex));
            return;
        case REGSET_BOOL:
        {
            if (c.registerIndex + n > SHADER_BOOL_REGISTERS)
                return;
            std::vector<GLint> v(n * c.columns, 0);
            for (uint32_t e = 0; e < n; ++e)
                v[e * c.columns] = regs.b[c.registerIndex + e] ? 1 : 0;
            if (c.columns == 1)
                glUniform1iv(location, static_cast<GLsizei>(n), v.data());
            return;
        }
        case REGSET_INT4:
        {
            if (c.registerIndex + n > SHADER_INT_REGISTERS || c.columns < 1 || c.columns > 4)
                return;
            std::vector<GLint> v;
            // Each element occupies a whole four-component register, but only its first columns
            // values are kept, packed without gaps as glUniform expects.
            for (uint32_t e = 0; e < n; ++e)
                v.insert(v.end(), regs.i[c.registerIndex + e], regs.i[c.registerIndex + e] + c.columns);
            GLsizei count = static_cast<GLsizei>(n);
            switch (c.columns)
            {
                case 1: glUniform1iv(location, count, v.data()); break;
                case 2: glUniform2iv(location, count, v.data()); break;
                case 3: glUniform3iv(location, count, v.data()); break;
                default: glUniform4iv(location, count, v.data()); break;
            }
            return;
        }
        default:
            break;
    }
    // A constant running past the register file is skipped, and the uniform keeps its former
    // value.
    if (c.registerIndex + c.registerCount > SHADER_FLOAT_REGISTERS)
        return;
    GLsizei count = static_cast<GLsizei>(n);
    if (c.parameterClass == PC_MATRIX_COLUMNS || c.parameterClass == PC_MATRIX_ROWS)
    {
        // A register holds a column of the HLSL matrix: read as rows of
        // the GL matrix, the registers give the matrix the code expects.
        uint32_t dim = c.columns;
        // Only square matrices from 2x2 to 4x4 are uploaded; other shapes are left alone.
        if (dim < 2 || dim > 4 || c.rows != dim)
            return;
        std::vector<float> v;
        // Each element takes dim registers. For two 3x3 matrices at register 10, element 1 reads
        // registers 13 to 15, three floats from each, giving 18 floats in all.
        for (uint32_t e = 0; e < n; ++e)
            for (uint32_t k = 0; k < dim; ++k)
                v.insert(v.end(), regs.f[c.registerIndex + e * dim + k], regs.f[c.registerIndex + e * dim + k] + dim);
        if (dim == 4)
            glUniformMatrix4fv(location, count, GL_TRUE, v.data());
        else if (dim == 3)
            glUniformMatrix3fv(location, count, GL_TRUE, v.data());
        else
            glUniformMatrix2fv(location, count, GL_TRUE, v.data());
        return;
    }
    if (c.columns < 1 || c.columns > 4)
        return;
    std::vector<float> v;
    for (uint32_t e = 0; e < n; ++e)
        v.insert(v.end(), regs.f[c.registerIndex + e], regs.f[c.registerIndex + e] + c.columns);
    switch (c.columns)
    {
        case 1: glUniform1fv(location, count, v.data()); break;
        case 2: glUniform2fv(location, count, v.data()); break;
        case 3: glUniform3fv(location, count, v.data()); break;
        default: glUniform4fv(location, count, v.data()); break;
    }
}

std::vector<GLint> Locations(GLuint program, const CGLShader* shader)
{
    std::vector<GLint> out;
    // A location is pushed even when it is -1, which keeps the result aligned with the constants.
    for (const SShaderConstant& c : shader->Code().constants)
    {
        GLint l = glGetUniformLocation(program, c.glslName.c_str());
        // Some drivers know an array only by its first element, so "name[0]" is tried as well.
        if (l < 0 && c.elements > 1)
            l = glGetUniformLocation(program, (c.glslName + "[0]").c_str());
        out.push_back(l);
    }
    return out;
}
}  // namespace

int32_t CGLDevice::CreateShader(const SCompiledShader& code, bool pixel, IShader** out)
{
    if (!out)
        return ERR_INVALIDCALL;
    *out = nullptr;
    // The GLSL must have been translated for the requested stage; a mismatch is refused before any
    // GL object is made.
    if (code.pixel != pixel || code.glsl.empty())
        return ERR_INVALIDCALL;
    GLuint name = glCreateShader(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    const char* text = code.glsl.c_str();
    glShaderSource(name, 1, &text, nullptr);
    glCompileShader(name);
    GLint ok = 0;
    glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = {};
        glGetShaderInfoLog(name, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "gfx9: translated %s shader does not compile: %s\n", pixel ? "pixel" : "vertex", log);
        // No CGLShader has taken over the name yet, so it is deleted here.
        glDeleteShader(name);
        return ERR_INVALIDCALL;
    }
    *out = new CGLShader(name, code, g_NextShaderId++);
    return OK;
}

int32_t CGLDevice::CreateVertexShader(const SCompiledShader& code, IShader** out)
{
    return CreateShader(code, false, out);
}

int32_t CGLDevice::CreatePixelShader(const SCompiledShader& code, IShader** out)
{
    return CreateShader(code, true, out);
}

int32_t CGLDevice::SetVertexShader(IShader* shader)
{
    auto* s = static_cast<CGLShader*>(shader);
    if (s && s->IsPixel())
        return ERR_INVALIDCALL;
    FlushRun();
    // The new reference is taken before the old one is dropped: setting the shader already bound
    // could otherwise destroy it in between. Null simply unbinds.
    if (s)
        s->AddRef();
    if (m_VertexShader)
        m_VertexShader->Release();
    m_VertexShader = s;
    m_RegistersDirty = true;
    return OK;
}

int32_t CGLDevice::SetPixelShader(IShader* shader)
{
    auto* s = static_cast<CGLShader*>(shader);
    if (s && !s->IsPixel())
        return ERR_INVALIDCALL;
    FlushRun();
    if (s)
        s->AddRef();
    if (m_PixelShader)
        m_PixelShader->Release();
    m_PixelShader = s;
    m_RegistersDirty = true;
    return OK;
}

namespace
{
template <typename T, size_t N>
int32_t Store(T (&regs)[N][4], uint32_t start, const T* data, uint32_t count)
{
    // Testing start first keeps N - start from wrapping, and start + count is never formed: a
    // start of 0xFFFFFFFF with a count of 2 would wrap to 1 and pass. The count is in registers of
    // four values.
    if (!data || start > N || count > N - start)
        return ERR_INVALIDCALL;
    std::memcpy(regs[start], data, sizeof(T) * 4 * count);
    return OK;
}

int32_t StoreBools(int32_t (&regs)[SHADER_BOOL_REGISTERS], uint32_t start, const int32_t* data, uint32_t count)
{
    // Here count is in single values, as each bool register holds one integer.
    if (!data || start > SHADER_BOOL_REGISTERS || count > SHADER_BOOL_REGISTERS - start)
        return ERR_INVALIDCALL;
    std::memcpy(regs + start, data, sizeof(int32_t) * count);
    return OK;
}
}  // namespace

int32_t CGLDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    m_RegistersDirty = true;
    return Store(m_VSRegisters.f, start, data, count);
}

int32_t CGLDevice::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    m_RegistersDirty = true;
    return Store(m_VSRegisters.i, start, data, count);
}

int32_t CGLDevice::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    m_RegistersDirty = true;
    return StoreBools(m_VSRegisters.b, start, data, count);
}

int32_t CGLDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    m_RegistersDirty = true;
    return Store(m_PSRegisters.f, start, data, count);
}

int32_t CGLDevice::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    m_RegistersDirty = true;
    return Store(m_PSRegisters.i, start, data, count);
}

int32_t CGLDevice::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    m_RegistersDirty = true;
    return StoreBools(m_PSRegisters.b, start, data, count);
}

// Both shaders must be bound, as their ids are read at once. Returns false when the pair does not
// link, leaving the current GL program as it was.
bool CGLDevice::UseShaderProgram()
{
    // The vertex id fills the high half: ids 3 and 5 give 0x0000000300000005.
    uint64_t key = (static_cast<uint64_t>(m_VertexShader->Id()) << 32) | m_PixelShader->Id();
    // A reference into the map: a new key starts as null, and assigning p below fills the slot.
    SShaderProgram*& p = m_ShaderPrograms[key];
    if (!p)
    {
        p = new SShaderProgram();
        p->vs = m_VertexShader;
        p->ps = m_PixelShader;
        p->vs->AddRef();
        p->ps->AddRef();
        p->id = glCreateProgram();
        glAttachShader(p->id, p->vs->Name());
        glAttachShader(p->id, p->ps->Name());
        glLinkProgram(p->id);
        GLint ok = 0;
        glGetProgramiv(p->id, GL_LINK_STATUS, &ok);
        p->linked = ok != 0;
        if (!p->linked)
        {
            char log[1024] = {};
            glGetProgramInfoLog(p->id, sizeof log - 1, nullptr, log);
            std::fprintf(stderr, "gfx9: shader pair does not link: %s\n", log);
        }
        else
        {
            p->vsLocations = Locations(p->id, p->vs);
            p->psLocations = Locations(p->id, p->ps);
            p->pixelShift = glGetUniformLocation(p->id, "gfx9_PixelShift");
        }
    }
    if (!p->linked)
        return false;
    glUseProgram(p->id);
    glBindVertexArray(m_Vao);
    if (!m_ShaderActive)
        m_RegistersDirty = true;
    m_ShaderActive = true;
    // The shader decides its own alpha: blending goes as the states say.
    bool blend = m_RS[RS_ALPHABLENDENABLE] != 0;
    SetBlend(blend);
    // Uniforms live in each program: every draw sends the registers.
    const auto& vc = p->vs->Code().constants;
    for (size_t k = 0; k < vc.size(); ++k)
        Upload(vc[k], p->vsLocations[k], m_VSRegisters);
    const auto& pc = p->ps->Code().constants;
    for (size_t k = 0; k < pc.size(); ++k)
        Upload(pc[k], p->psLocations[k], m_PSRegisters);
    // An empty viewport counts as 1 so that the divisions below stay finite.
    float w = m_Viewport.Width ? static_cast<float>(m_Viewport.Width) : 1.0f;
    float h = m_Viewport.Height ? static_cast<float>(m_Viewport.Height) : 1.0f;
    // Clip space spans 2 units, so 1/w is half a pixel: an 800x600 viewport gives 1/800 and
    // -1/600. The wrapper's final flip turns the y shift into +1/600.
    if (p->pixelShift >= 0)
        glUniform2f(p->pixelShift, 1.0f / w, -1.0f / h);
    m_RegistersDirty = false;
    return true;
}

void CGLDevice::ReleaseShaderPrograms()
{
    for (auto& entry : m_ShaderPrograms)
    {
        SShaderProgram* p = entry.second;
        if (!p)
            continue;
        glDeleteProgram(p->id);
        // This may be the last reference, in which case the shader is destroyed here, after its
        // program.
        p->vs->Release();
        p->ps->Release();
        delete p;
    }
    m_ShaderPrograms.clear();
    m_PreTProgram = 0;  // names of deleted programs come back
    // The bindings hold references of their own, apart from those of the cached programs.
    if (m_VertexShader)
        m_VertexShader->Release();
    if (m_PixelShader)
        m_PixelShader->Release();
    m_VertexShader = m_PixelShader = nullptr;
}
}  // namespace gfx9
