// The device's programs: one general program driven by uniforms, and one per
// state set that matters, made on first use; the choice per draw and the
// uniforms each draw needs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gl/GLDevice.h"

namespace gfx9
{
namespace
{
// Varyings are interpolated without perspective where none exists (NOPERSP).
const char* kVertexShader = R"(
#if NOPERSP
#define VARYING noperspective
#else
#define VARYING smooth
#endif
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTexCoord;
uniform mat4 uWorldViewProj;
uniform mat4 uWorldView;
uniform vec2 uPixelShift;
uniform int uPreTransformed;
uniform vec4 uViewport;
uniform int uFogSource;
// Fixed-function lighting as Direct3D 9 computes it: the lights in view
// space, the diffuse material from the vertex colour, no specular term.
uniform int uLighting;
uniform vec4 uLightPosition[8];     // xyz, range
uniform vec4 uLightDirection[8];    // towards the light
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAttenuation[8];  // a0, a1, a2, type (0 off, 1 point, 3 directional)
uniform vec3 uAmbient;              // ambient light times the material's, plus its emissive
VARYING out vec4 vColour;
flat out vec4 vColourFlat;
VARYING out vec2 vTexCoord;
VARYING out float vFogDepth;
vec4 Lit(vec3 eye)
{
    vec3 n = mat3(uWorldView) * aNormal;
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0);
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        int type = int(uLightAttenuation[i].w);
        if (type == 0) continue;
        vec3 l = uLightDirection[i].xyz;
        float att = 1.0;
        if (type != 3) {
            vec3 d = uLightPosition[i].xyz - eye;
            float dist = length(d);
            if (dist > uLightPosition[i].w) continue;
            l = dist > 0.0 ? d / dist : vec3(0.0);
            vec3 a = uLightAttenuation[i].xyz;
            att = 1.0 / (a.x + a.y * dist + a.z * dist * dist);
        }
        sum += uLightDiffuse[i].rgb * (max(dot(n, l), 0.0) * att);
    }
    return vec4(clamp(uAmbient + aColour.rgb * sum, 0.0, 1.0), aColour.a);
}
void main()
{
    vec4 p;
    vec4 eye = vec4(0.0);
    if (uPreTransformed != 0) {
        float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
        vec2 ndc = vec2((aPosition.x - uViewport.x) / uViewport.z * 2.0 - 1.0,
                        1.0 - (aPosition.y - uViewport.y) / uViewport.w * 2.0);
        p = vec4(ndc * w, aPosition.z * w, w);
    } else {
        p = uWorldViewProj * vec4(aPosition.xyz, 1.0);
        eye = uWorldView * vec4(aPosition.xyz, 1.0);
    }
    if (uFogSource == 0) vFogDepth = p.w != 0.0 ? p.z / p.w : p.z;
    else if (uFogSource == 1) vFogDepth = p.w;
    else if (uFogSource == 2) vFogDepth = eye.z;
    else vFogDepth = length(eye.xyz);
    p.xy += uPixelShift * p.w;
    p.z = p.z * 2.0 - p.w;
    p.y = -p.y;
    gl_Position = p;
    vec4 colour = (uLighting != 0 && uPreTransformed == 0) ? Lit(eye.xyz) : aColour;
    vColour = colour;
    vColourFlat = colour;
    vTexCoord = aTexCoord;
}
)";

// One source for every program. GENERAL 1 reads the stage operations, shading,
// alpha test and fog from uniforms; otherwise they are compile-time constants
// of the state set the program was built for, and the compiler drops the
// work they don't need, as fixed-function hardware would.
const char* kFragmentShader = R"(
#if NOPERSP
#define VARYING noperspective
#else
#define VARYING smooth
#endif
VARYING in vec4 vColour;
flat in vec4 vColourFlat;
VARYING in vec2 vTexCoord;
VARYING in float vFogDepth;
uniform sampler2D uTexture0;
uniform float uAlphaRef;
uniform vec3 uFogParams;
uniform vec3 uFogColour;
#if GENERAL
uniform int uTextureBound;
uniform ivec3 uColourOp;
uniform ivec3 uAlphaOp;
uniform int uFlat;
uniform int uAlphaFunc;
uniform int uFogMode;
#define TEXTURE_BOUND (uTextureBound != 0)
#define COLOUR_OP uColourOp
#define ALPHA_OP uAlphaOp
#define FLAT_SHADE (uFlat != 0)
#define ALPHA_FUNC uAlphaFunc
#define FOG_MODE uFogMode
#endif
layout(location = 0) out vec4 oColour;
vec4 Arg(int a, vec4 tex, vec4 diff) { return a == 2 ? tex : diff; }
vec4 Op(ivec3 op, vec4 tex, vec4 diff)
{
    if (op.x == 2) return Arg(op.y, tex, diff);
    if (op.x == 3) return Arg(op.z, tex, diff);
    if (op.x == 4) return Arg(op.y, tex, diff) * Arg(op.z, tex, diff);
    return diff;
}
bool Compare(int f, float a, float b)
{
    if (f == 1) return false;
    if (f == 2) return a < b;
    if (f == 3) return a == b;
    if (f == 4) return a <= b;
    if (f == 5) return a > b;
    if (f == 6) return a != b;
    if (f == 7) return a >= b;
    return true;
}
void main()
{
    vec4 diff = FLAT_SHADE ? vColourFlat : vColour;
    vec4 tex = TEXTURE_BOUND ? texture(uTexture0, vTexCoord) : vec4(1.0);
    vec4 c = vec4(Op(COLOUR_OP, tex, diff).rgb, Op(ALPHA_OP, tex, diff).a);
    if (ALPHA_FUNC != 0) {
        float a = floor(c.a * 255.0 + 0.5);
        if (!Compare(ALPHA_FUNC, a, uAlphaRef)) discard;
    }
    if (FOG_MODE != 0) {
        float d = vFogDepth;
        float f;
        if (FOG_MODE == 3) {
            float span = uFogParams.y - uFogParams.x;
            f = span != 0.0 ? (uFogParams.y - d) / span : (d < uFogParams.y ? 1.0 : 0.0);
        } else if (FOG_MODE == 1) f = exp(-uFogParams.z * d);
        else f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
        c.rgb = mix(uFogColour, c.rgb, clamp(f, 0.0, 1.0));
    }
#if !GENERAL
    // Every program keeps the general one's inputs: the renderer's
    // interpolation depends on which are live, and the pixels must not.
    if (uAlphaRef < -1.0) c += vColourFlat + vColour + vec4(vFogDepth);
#endif
    oColour = c;
}
)";

// Gives a shader object the caller must delete, or 0 with the compiler's messages in log; a shader
// that fails is deleted here.
GLuint CompileStage(GLenum kind, const char* text, char* log, size_t logSize)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glGetShaderInfoLog(s, static_cast<GLsizei>(logSize), nullptr, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

// Builds the program a key describes, by putting #defines in front of the two shared sources. On
// failure it writes the reason to why and leaves *program untouched, so its id stays 0 and
// ProgramFor can tell that it failed.
bool CGLDevice::BuildProgram(uint32_t key, SProgram* program, char* why, size_t whySize)
{
    char log[2048] = {0};
    bool general = (key & kGeneralProgram) != 0;
    // #version has to come before all other code, so the head goes first. Both stages get the same
    // NOPERSP, since their varyings must agree on the interpolation.
    std::string head =
        std::string("#version 330 core\n#define NOPERSP ") + ((key & PK_NOPERSPECTIVE) ? "1" : "0") + "\n";
    std::string vertex = head + kVertexShader;
    std::string fragment = head;
    if (general)
        fragment += "#define GENERAL 1\n";
    else
    {
        // The shader's Arg takes the texture for 2 and the diffuse colour for anything else, so
        // one bit per argument is enough.
        auto arg = [&](uint32_t bit) { return (key & bit) ? "2" : "0"; };
        char defines[512];
        // The masks match the ranges ProgramKey packs: operations 0 to 4, alpha functions 0 to 8,
        // fog modes 0 to 3. Texture times diffuse becomes ivec3(4, 2, 0).
        std::snprintf(defines, sizeof defines,
                      "#define GENERAL 0\n#define TEXTURE_BOUND %s\n#define COLOUR_OP ivec3(%u, %s, %s)\n"
                      "#define ALPHA_OP ivec3(%u, %s, %s)\n#define FLAT_SHADE %s\n#define ALPHA_FUNC %u\n"
                      "#define FOG_MODE %u\n",
                      (key & PK_TEXTURE) ? "true" : "false", (key >> PK_COLOUR_OP_SHIFT) & 7,
                      arg(PK_COLOUR_ARG1_TEXTURE), arg(PK_COLOUR_ARG2_TEXTURE), (key >> PK_ALPHA_OP_SHIFT) & 7,
                      arg(PK_ALPHA_ARG1_TEXTURE), arg(PK_ALPHA_ARG2_TEXTURE), (key & PK_FLAT) ? "true" : "false",
                      (key >> PK_ALPHA_FUNC_SHIFT) & 15, (key >> PK_FOG_SHIFT) & 3);
        fragment += defines;
    }
    fragment += kFragmentShader;
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex.c_str(), log, sizeof log);
    GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, fragment.c_str(), log, sizeof log) : 0;
    if (!vs || !fs)
    {
        std::snprintf(why, whySize, "shader: %s", log);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // An attached shader is only marked for deletion and goes when the program does, so this is
    // right whether or not the link succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        std::snprintf(why, whySize, "shader link: %s", log);
        glDeleteProgram(id);
        return false;
    }
    program->id = id;
    // A name the program lacks, or whose use was compiled away, gives -1, and glUniform calls
    // ignore that location. This lets PrepareDraw send the same uniforms to general and per-state
    // programs without asking which one is bound.
    auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
    SLocations& l = program->u;
    l.wvp = loc("uWorldViewProj");
    l.wv = loc("uWorldView");
    l.pixelShift = loc("uPixelShift");
    l.preT = loc("uPreTransformed");
    l.viewport = loc("uViewport");
    l.fogSource = loc("uFogSource");
    l.textureBound = loc("uTextureBound");
    l.colourOp = loc("uColourOp");
    l.alphaOp = loc("uAlphaOp");
    l.flat = loc("uFlat");
    l.alphaFunc = loc("uAlphaFunc");
    l.alphaRef = loc("uAlphaRef");
    l.fogMode = loc("uFogMode");
    l.fogParams = loc("uFogParams");
    l.fogColour = loc("uFogColour");
    l.lighting = loc("uLighting");
    l.lightPosition = loc("uLightPosition");
    l.lightDirection = loc("uLightDirection");
    l.lightDiffuse = loc("uLightDiffuse");
    l.lightAttenuation = loc("uLightAttenuation");
    l.ambient = loc("uAmbient");
    // glUniform1i writes to the current program, hence the bind. The sampler's unit is kept in the
    // program and needs setting only this once.
    glUseProgram(id);
    glUniform1i(loc("uTexture0"), 0);
    return true;
}

// The state set that decides the fragment program of the next draw.
uint32_t CGLDevice::ProgramKey() const
{
    // Without perspective every w is 1 and the interpolation need not
    // divide by it.
    uint32_t affine = (m_Affine && !(m_FVF & FVF_XYZRHW)) ? PK_NOPERSPECTIVE : 0u;
    // The general program reads the other states from uniforms, so only the interpolation still
    // selects between programs.
    if (m_GeneralOnly)
        return kGeneralProgram | affine;
    // Operations outside 2 to 4, TOP_DISABLE among them, all become 0, for which the shader
    // returns the diffuse colour. Folding them keeps equal results in one program and stops a
    // large value from spilling into neighbouring bits.
    auto op = [](uint32_t v) { return (v >= TOP_SELECTARG1 && v <= TOP_MODULATE) ? v : 0u; };
    const uint32_t* tss = m_TSS[0];
    uint32_t key = 0;
    if (m_Textures[0])
        key |= PK_TEXTURE;
    key |= op(tss[TSS_COLOROP]) << PK_COLOUR_OP_SHIFT;
    // TA_CURRENT counts as diffuse here: in stage 0 there is no earlier stage whose result it
    // could name.
    if (tss[TSS_COLORARG1] == TA_TEXTURE)
        key |= PK_COLOUR_ARG1_TEXTURE;
    if (tss[TSS_COLORARG2] == TA_TEXTURE)
        key |= PK_COLOUR_ARG2_TEXTURE;
    key |= op(tss[TSS_ALPHAOP]) << PK_ALPHA_OP_SHIFT;
    if (tss[TSS_ALPHAARG1] == TA_TEXTURE)
        key |= PK_ALPHA_ARG1_TEXTURE;
    if (tss[TSS_ALPHAARG2] == TA_TEXTURE)
        key |= PK_ALPHA_ARG2_TEXTURE;
    if (m_RS[RS_SHADEMODE] == SHADE_FLAT)
        key |= PK_FLAT;
    key |= static_cast<uint32_t>(AlphaFunc()) << PK_ALPHA_FUNC_SHIFT;
    // The fog source stays out of the key, because the vertex shader reads it from a uniform in
    // every program.
    int source;
    key |= static_cast<uint32_t>(FogMode(&source)) << PK_FOG_SHIFT;
    return key | affine;
}

// The compare function for the shader, with 0 for no test. A state of 0 with the test enabled is
// read as 8 (always), and larger values are clamped, so 12 also gives 8 and the result fits the
// key's four bits.
int CGLDevice::AlphaFunc() const
{
    return m_RS[RS_ALPHATESTENABLE]
               ? static_cast<int>(std::clamp<uint32_t>(m_RS[RS_ALPHAFUNC] ? m_RS[RS_ALPHAFUNC] : 8, 1, 8))
               : 0;
}

// Returns the fog formula (0 none, 1 exp, 2 exp2, 3 linear) and sets *source to the distance it is
// fed: 0 depth, 1 w, 2 eye z, 3 distance from the eye. Table fog wins when both kinds are set.
// ProgramKey and PrepareDraw both call this, so the key and the uniforms agree.
int CGLDevice::FogMode(int* source) const
{
    int mode = 0;
    *source = 0;
    if (m_RS[RS_FOGENABLE])
    {
        if (m_RS[RS_FOGTABLEMODE] != FOG_NONE)
        {
            mode = static_cast<int>(m_RS[RS_FOGTABLEMODE]);
            // Table fog reads depth under an affine projection, eye
            // distance (w) under a perspective one.
            *source = (m_Proj[3] == 0.0f && m_Proj[7] == 0.0f && m_Proj[11] == 0.0f && m_Proj[15] == 1.0f) ? 0 : 1;
        }
        else if (m_RS[RS_FOGVERTEXMODE] != FOG_NONE)
        {
            mode = static_cast<int>(m_RS[RS_FOGVERTEXMODE]);
            *source = m_RS[RS_RANGEFOGENABLE] ? 3 : 2;
        }
        // The key has two bits for the mode; a larger number would run into the bits beside them.
        if (mode > 3)
            mode = 3;
    }
    return mode;
}

// Normal blending of a draw whose every fragment has alpha 1 gives the
// source colour: blending is left off for it.
void CGLDevice::SetBlend(bool on)
{
    // m_BlendOn mirrors GL_BLEND to save redundant calls. Code that switches GL_BLEND by another
    // route must update it too, or a later call here is wrongly skipped.
    if (on == m_BlendOn)
        return;
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    m_BlendOn = on;
}

// Tells whether blending can be skipped for a draw. It answers true only when every fragment's
// alpha is sure to be 1; in doubt it answers false, which costs speed but not correctness. The
// alpha is traced back through stage 0 to the texture, the vertex colours or both.
bool CGLDevice::DrawIsOpaque(const uint8_t* vertices, uint32_t count, uint32_t stride) const
{
    uint32_t src = m_RS[RS_SRCBLEND], dst = m_RS[RS_DESTBLEND], op = m_RS[RS_BLENDOP];
    // Only source * a + target * (1 - a) reduces to the source at a = 1. An operation of 0 counts
    // as add, and BLEND_BOTHSRCALPHA stands for the whole factor pair, so the target factor is not
    // looked at. The reference path must blend exactly as asked.
    if (m_GeneralOnly || (op != BLENDOP_ADD && op != 0) ||
        !((src == BLEND_SRCALPHA && dst == BLEND_INVSRCALPHA) || src == BLEND_BOTHSRCALPHA))
        return false;
    const uint32_t* tss = m_TSS[0];
    uint32_t a1 = tss[TSS_ALPHAARG1], a2 = tss[TSS_ALPHAARG2];
    bool tex, diff;
    // tex and diff say which inputs the resulting alpha depends on, following the shader's Op:
    // modulating texture with diffuse sets both, and an operation the shader doesn't know yields
    // diffuse alone.
    switch (tss[TSS_ALPHAOP])
    {
        case TOP_SELECTARG1:
            tex = a1 == TA_TEXTURE;
            diff = !tex;
            break;
        case TOP_SELECTARG2:
            tex = a2 == TA_TEXTURE;
            diff = !tex;
            break;
        case TOP_MODULATE:
            tex = a1 == TA_TEXTURE || a2 == TA_TEXTURE;
            diff = a1 != TA_TEXTURE || a2 != TA_TEXTURE;
            break;
        default:
            tex = false;
            diff = true;
            break;
    }
    // With no texture bound the shader uses vec4(1.0), so a missing texture counts as opaque.
    if (tex && m_Textures[0] && !m_Textures[0]->Opaque())
        return false;
    // A layout without a colour is fed the constant alpha 1 by SetAttributes. With no layout code
    // (m_FVF is 0) nothing is known about the vertex, so the answer is no.
    if (!diff || !(m_FVF & FVF_DIFFUSE))
        return m_FVF != 0;
    // Must follow the element order of SetAttributes. Position, normal and colour put the colour
    // at 12 + 12 = 24 and its alpha byte at 27.
    uint32_t offset = (m_FVF & FVF_XYZRHW) ? 16 : (m_FVF & FVF_XYZ) ? 12 : 0;
    if (m_FVF & FVF_NORMAL)
        offset += 12;
    // Without vertex data to read, or with a colour that would lie past the stride, opacity can't
    // be shown.
    if (!vertices || offset + 4 > stride)
        return false;
    // Colours are 0xAARRGGBB words stored low byte first, so alpha is the fourth byte.
    const uint8_t* alpha = vertices + offset + 3;
    for (uint32_t i = 0; i < count; ++i, alpha += stride)
        if (*alpha != 0xFF)
            return false;
    return true;
}

CGLDevice::SProgram* CGLDevice::ProgramFor(uint32_t key)
{
    // A program that did not build falls back to the general one; that
    // one failing leaves nothing to draw with (id 0).
    auto found = m_Programs.find(key);
    // A failed build stays in the map with id 0, so it is not compiled again at each draw. The
    // recursion goes one level at most, because the general key returns its own entry whatever its
    // id.
    if (found != m_Programs.end())
        return (found->second.id || key == kGeneralProgram) ? &found->second : ProgramFor(kGeneralProgram);
    // PrepareDraw keeps the returned pointer in m_Program across later insertions, so the map's
    // type must leave references to its elements valid when it grows.
    SProgram& program = m_Programs[key];
    char why[512];
    if (!BuildProgram(key, &program, why, sizeof why))
    {
        std::fprintf(stderr, "OpenGL device: program %08x: %s\n", key, why);
        return key == kGeneralProgram ? &program : ProgramFor(kGeneralProgram);
    }
    return &program;
}

// Brings GL to the state the next draw needs: targets, matrices, program, blending, then the
// uniforms marked dirty. False means the draw must be skipped. vertices serves only the opacity
// test and may be null, which leaves blending as requested.
bool CGLDevice::PrepareDraw(const uint8_t* vertices, uint32_t count, uint32_t stride)
{
    if (!BindTargets())
        return false;
    for (CGLSurface* t : m_Targets)
        if (t)
            t->MarkDrawn();
    // This must come before ProgramKey, which reads m_Affine.
    if (m_MatricesDirty)
    {
        float wv[16];
        Multiply(m_World, m_View, wv);
        Multiply(wv, m_Proj, m_WVP);
        std::memcpy(m_WV, wv, sizeof m_WV);
        // With row vectors w is x * m[3] + y * m[7] + z * m[11] + m[15], so these four values make
        // it exactly 1 for every vertex.
        m_Affine = m_WVP[3] == 0.0f && m_WVP[7] == 0.0f && m_WVP[11] == 0.0f && m_WVP[15] == 1.0f;
        m_MatricesDirty = false;
        // Fog depends on the projection through its source, and lights are uploaded in view space,
        // so both go stale with the matrices.
        m_MatricesUpload = m_FogDirty = m_LightsDirty = true;
    }
    // Both shaders are needed to leave the fixed programs; one alone has no effect on the draw.
    if (m_VertexShader && m_PixelShader)
        return UseShaderProgram();
    if (m_ShaderActive)
    {
        // Back on the fixed programs: their uniforms are sent afresh.
        m_ShaderActive = false;
        // The odd key forces a lookup, and the null program makes even the one used before count
        // as new, which marks all its uniforms dirty.
        m_ProgramKey = 0xFFFFFFFFu;
        m_Program = nullptr;
    }
    uint32_t key = ProgramKey();
    if (key != m_ProgramKey)
    {
        SProgram* program = ProgramFor(key);
        // The requested key is stored even when ProgramFor fell back to the general program, so an
        // unchanged state skips the lookup next time. Several keys can thus share one program,
        // which is why the pointers are compared as well.
        m_ProgramKey = key;
        if (program != m_Program)
        {
            // Uniforms live in each program: the new one gets them all.
            m_Program = program;
            u = program->u;
            m_MatricesUpload = m_StageDirty = m_FogDirty = m_AlphaDirty = m_ViewportDirty = m_LightsDirty = true;
        }
    }
    // Id 0 here means that the general program failed too.
    if (!m_Program->id)
        return false;
    // The glUniform calls below, and the one in FeedArrays, write to the current program, so this
    // bind has to come first.
    glUseProgram(m_Program->id);
    glBindVertexArray(m_Vao);
    // The vertices are scanned only when blending is asked for.
    bool blend = m_RS[RS_ALPHABLENDENABLE] && !DrawIsOpaque(vertices, count, stride);
    SetBlend(blend);
    if (m_MatricesUpload)
    {
        // No transpose is needed: row-vector matrices stored row by row have the same memory
        // layout as the column-vector matrices GLSL expects in column order.
        glUniformMatrix4fv(u.wvp, 1, GL_FALSE, m_WVP);
        glUniformMatrix4fv(u.wv, 1, GL_FALSE, m_WV);
        m_MatricesUpload = false;
    }
    if (m_ViewportDirty)
    {
        // An empty viewport counts as 1 wide or high, to keep the divisions here and in the shader
        // finite.
        float w = m_Viewport.Width ? static_cast<float>(m_Viewport.Width) : 1.0f;
        float h = m_Viewport.Height ? static_cast<float>(m_Viewport.Height) : 1.0f;
        // Half a pixel right and down, because Direct3D 9 puts pixel centres at whole coordinates
        // and OpenGL at halves. Clip space is 2 units wide, so at 800 pixels half a pixel is 1 /
        // 800 = 0.00125, and x = 0 lands on the centre of the first pixel.
        glUniform2f(u.pixelShift, 1.0f / w, -1.0f / h);
        glUniform4f(u.viewport, static_cast<float>(m_Viewport.X), static_cast<float>(m_Viewport.Y), w, h);
        m_ViewportDirty = false;
    }
    if (m_StageDirty)
    {
        glUniform1i(u.textureBound, m_Textures[0] ? 1 : 0);
        glUniform3i(u.colourOp, m_TSS[0][TSS_COLOROP], m_TSS[0][TSS_COLORARG1], m_TSS[0][TSS_COLORARG2]);
        glUniform3i(u.alphaOp, m_TSS[0][TSS_ALPHAOP], m_TSS[0][TSS_ALPHAARG1], m_TSS[0][TSS_ALPHAARG2]);
        glUniform1i(u.flat, m_RS[RS_SHADEMODE] == SHADE_FLAT ? 1 : 0);
        m_StageDirty = false;
    }
    if (m_AlphaDirty)
    {
        glUniform1i(u.alphaFunc, AlphaFunc());
        // The shader rounds alpha to 0..255 before comparing, so the reference is sent as a whole
        // number: alpha 0.5 becomes 128 and passes "greater or equal" against 128. The value must
        // never go below -1, which would switch on the term that merely keeps the varyings live in
        // the per-state programs.
        glUniform1f(u.alphaRef, static_cast<float>(m_RS[RS_ALPHAREF] & 0xFF));
        m_AlphaDirty = false;
    }
    if (m_LightsDirty)
        UploadLights();
    if (m_FogDirty)
    {
        int source;
        int mode = FogMode(&source);
        glUniform1i(u.fogMode, mode);
        glUniform1i(u.fogSource, source);
        // Render states are 32-bit words, and these three hold the bit patterns of floats, not
        // integers to be converted.
        glUniform3f(u.fogParams, FloatBits(m_RS[RS_FOGSTART]), FloatBits(m_RS[RS_FOGEND]),
                    FloatBits(m_RS[RS_FOGDENSITY]));
        uint32_t c = m_RS[RS_FOGCOLOR];
        // 0xFF8040 becomes about (1.0, 0.502, 0.251); the top byte is not used.
        glUniform3f(u.fogColour, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f);
        m_FogDirty = false;
    }
    return true;
}

// Sends the lights in view space, where the shader lights its vertices. With lighting off only the
// switch is sent, and the dirty flag is cleared all the same, so turning lighting on has to set
// m_LightsDirty again.
void CGLDevice::UploadLights()
{
    m_LightsDirty = false;
    bool on = m_RS[RS_LIGHTING] != 0;
    glUniform1i(u.lighting, on ? 1 : 0);
    if (!on)
        return;
    // Zeroed so that a slot skipped below has type 0, which the shader passes over.
    float position[MAX_LIGHTS][4] = {}, direction[MAX_LIGHTS][4] = {}, diffuse[MAX_LIGHTS][4] = {},
          attenuation[MAX_LIGHTS][4] = {};
    const float* v = m_View;
    for (uint32_t i = 0; i < MAX_LIGHTS; ++i)
    {
        const SLight& l = m_Lights[i];
        if (!m_LightOn[i] || (l.Type != LIGHT_POINT && l.Type != LIGHT_DIRECTIONAL))
            continue;
        // Row vectors: a point takes the translation row, a direction not.
        const float* p = l.Position;
        for (int c = 0; c < 3; ++c)
            position[i][c] = p[0] * v[c] + p[1] * v[4 + c] + p[2] * v[8 + c] + v[12 + c];
        position[i][3] = l.Range;
        const float* d = l.Direction;
        float dv[3];
        for (int c = 0; c < 3; ++c)
            dv[c] = d[0] * v[c] + d[1] * v[4 + c] + d[2] * v[8 + c];
        // The light's direction is turned round to point towards the light, as the shader's dot
        // product needs, and made unit length: (0, 0, 2) under an identity view becomes (0, 0,
        // -1). A zero direction stays zero and adds no light.
        float len = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
        for (int c = 0; c < 3; ++c)
            direction[i][c] = len > 0.0f ? -dv[c] / len : 0.0f;
        diffuse[i][0] = l.Diffuse.r;
        diffuse[i][1] = l.Diffuse.g;
        diffuse[i][2] = l.Diffuse.b;
        diffuse[i][3] = l.Diffuse.a;
        attenuation[i][0] = l.Attenuation0;
        attenuation[i][1] = l.Attenuation1;
        attenuation[i][2] = l.Attenuation2;
        attenuation[i][3] = static_cast<float>(l.Type);
    }
    // The shader declares these arrays with a literal 8, so MAX_LIGHTS can't change without it.
    glUniform4fv(u.lightPosition, MAX_LIGHTS, &position[0][0]);
    glUniform4fv(u.lightDirection, MAX_LIGHTS, &direction[0][0]);
    glUniform4fv(u.lightDiffuse, MAX_LIGHTS, &diffuse[0][0]);
    glUniform4fv(u.lightAttenuation, MAX_LIGHTS, &attenuation[0][0]);
    uint32_t a = m_RS[RS_AMBIENT];
    const SMaterial& m = m_Material;
    // Multiplied out here because the result is the same for the whole draw: ambient 0x808080 with
    // material ambient 0.5 and emissive 0.1 gives 0.502 * 0.5 + 0.1, about 0.351.
    glUniform3f(u.ambient, ((a >> 16) & 0xFF) / 255.0f * m.Ambient.r + m.Emissive.r,
                ((a >> 8) & 0xFF) / 255.0f * m.Ambient.g + m.Emissive.g, (a & 0xFF) / 255.0f * m.Ambient.b + m.Emissive.b);
}

// Gives back the references FeedArrays took and clears the record, so no released pointer is left
// to compare against.
void CGLDevice::ForgetArrays()
{
    if (m_Fed.buffer)
        m_Fed.buffer->Release();
    if (m_Fed.declaration)
        m_Fed.declaration->Release();
    m_Fed = SFedArrays{};
}

// Points the vertex attributes at the data, skipping the GL calls when nothing has changed since
// the last time. A null buffer means scratch data. Call it after PrepareDraw, which binds the
// vertex array and program it writes to, and with the source buffer bound, since
// glVertexAttribPointer captures that binding.
void CGLDevice::FeedArrays(CGLVertexBuffer* buffer, uintptr_t base, uint32_t stride)
{
    bool scratch = buffer == nullptr;
    if (!m_Fed.valid || m_Fed.scratch != scratch || m_Fed.buffer != buffer || m_Fed.declaration != m_Declaration ||
        m_Fed.fvf != m_FVF || m_Fed.stride != stride || m_Fed.base != base)
    {
        // The reset must come before SetAttributes, which writes m_Fed.preTransformed; the other
        // way round it would wipe that value.
        ForgetArrays();
        SetAttributes(base, stride);
        m_Fed.valid = true;
        m_Fed.scratch = scratch;
        m_Fed.buffer = buffer;
        // The reference keeps the buffer alive while it is recorded; otherwise a new buffer at the
        // same address could pass for the old one. The declaration is held for the same reason.
        if (buffer)
            buffer->AddRef();
        m_Fed.declaration = m_Declaration;
        if (m_Declaration)
            m_Declaration->AddRef();
        m_Fed.fvf = m_FVF;
        m_Fed.stride = stride;
        m_Fed.base = base;
    }
    if (m_ShaderActive || !m_Program)
        return;
    // The uniform belongs to one program, so the cached value counts only for the program it was
    // sent to; after a switch it is sent again.
    if (m_PreTProgram != m_Program->id || m_PreTValue != m_Fed.preTransformed)
    {
        glUniform1i(u.preT, m_Fed.preTransformed ? 1 : 0);
        m_PreTProgram = m_Program->id;
        m_PreTValue = m_Fed.preTransformed;
    }
}

// Lays out the vertex in the order position, normal, colour, texture coordinate, with off moving
// past each element present. Pre-transformed position, colour and texture coordinate sit at 0, 16
// and 20 from base. Attributes a layout lacks get a constant instead of an array.
void CGLDevice::SetAttributes(uintptr_t base, uint32_t stride)
{
    if (m_Declaration)
    {
        SetDeclarationAttributes(base, stride);
        return;
    }
    // Arrays only a declaration feeds are switched off again.
    for (int loc = 4; loc < VERTEX_ATTRIBUTE_COUNT; ++loc)
        if (m_AttributesOn & (1u << loc))
            glDisableVertexAttribArray(static_cast<GLuint>(loc));
    // Locations 0 to 3 are switched on or off explicitly below, so this mask need only remember
    // what a declaration enabled.
    m_AttributesOn = 0;
    uint32_t fvf = m_FVF;
    uintptr_t off = base;
    m_Fed.preTransformed = (fvf & FVF_XYZRHW) != 0;
    if (fvf & FVF_XYZRHW)
    {
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
        off += 16;
    }
    else if (fvf & FVF_XYZ)
    {
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
        off += 12;
    }
    else
    {
        glDisableVertexAttribArray(0);
        glVertexAttrib4f(0, 0, 0, 0, 1);
    }
    if (fvf & FVF_NORMAL)
    {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
        off += 12;
    }
    else
    {
        glDisableVertexAttribArray(1);
        // The shader's Lit leaves a zero normal at zero, so such a vertex gets the ambient term
        // alone when lit.
        glVertexAttrib3f(1, 0, 0, 0);
    }
    if (fvf & FVF_DIFFUSE)
    {
        glEnableVertexAttribArray(2);
        // GL_BGRA makes GL swap the stored B, G, R, A bytes into RGBA, and GL_TRUE scales 0..255
        // to 0..1; GL accepts this order only when normalised.
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(off));
        off += 4;
    }
    else
    {
        glDisableVertexAttribArray(2);
        // White with alpha 1; DrawIsOpaque relies on this alpha for layouts without a colour.
        glVertexAttrib4f(2, 1, 1, 1, 1);
    }
    if (fvf & FVF_TEX1)
    {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
    }
    else
    {
        glDisableVertexAttribArray(3);
        glVertexAttrib2f(3, 0, 0);
    }
}
}  // namespace gfx9
