// The Direct3D 9 shaped device on OpenGL 3.3 core: its state, shared by the
// device, resource and shader sources.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/gl/GLResources.h"

namespace gfx9
{
// The state set a fragment program is built for (ProgramKey).
enum : uint32_t
{
    PK_TEXTURE = 1u << 0,
    PK_COLOUR_OP_SHIFT = 1,  // 3 bits: 0 diffuse, 2 select 1, 3 select 2, 4 modulate
    PK_COLOUR_ARG1_TEXTURE = 1u << 4,
    PK_COLOUR_ARG2_TEXTURE = 1u << 5,
    PK_ALPHA_OP_SHIFT = 6,
    PK_ALPHA_ARG1_TEXTURE = 1u << 9,
    PK_ALPHA_ARG2_TEXTURE = 1u << 10,
    PK_FLAT = 1u << 11,
    PK_ALPHA_FUNC_SHIFT = 12,  // 4 bits: 0 off, else the compare function
    PK_FOG_SHIFT = 16,         // 2 bits
    PK_NOPERSPECTIVE = 1u << 18,
};
// The uniform-driven program that serves every state set (with or without
// PK_NOPERSPECTIVE).
constexpr uint32_t kGeneralProgram = 1u << 31;

class CGLDevice final : public IDevice
{
public:
    CGLDevice(SPlatformWindow* window, const SPresentParams& params) : m_Window(window), m_Params(params) {}
    ~CGLDevice() override;

    bool Init(char* why, size_t whySize);

    struct SLocations
    {
        GLint wvp, wv, pixelShift, preT, viewport, fogSource, textureBound, colourOp, alphaOp, flat, alphaFunc,
            alphaRef, fogMode, fogParams, fogColour, lighting, lightPosition, lightDirection, lightDiffuse,
            lightAttenuation, ambient;
    };
    struct SProgram
    {
        GLuint id = 0;
        SLocations u{};
    };

    bool BuildProgram(uint32_t key, SProgram* program, char* why, size_t whySize);

    // The state set that decides the fragment program of the next draw.
    uint32_t ProgramKey() const;

    int AlphaFunc() const;

    int FogMode(int* source) const;

    // Normal blending of a draw whose every fragment has alpha 1 gives the
    // source colour: blending is left off for it.
    bool DrawIsOpaque(const uint8_t* vertices, uint32_t count, uint32_t stride) const;

    const SCaps& GetCaps() const override { return m_Caps; }
    void SetReferencePath(bool on) override
    {
        FlushRun();
        m_GeneralOnly = on;
    }
    int32_t TestCooperativeLevel() override { return OK; }

    int32_t Reset(SPresentParams* params) override;

    int32_t BeginScene() override;
    int32_t EndScene() override;

    int32_t SetPresentSource(ISurface* surface) override;

    int32_t GetPresentSource(ISurface** out) override;

    int32_t Present() override;

    int32_t Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;

    int32_t SetRenderState(uint32_t state, uint32_t value) override;

    int32_t SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override;

    int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;

    int32_t SetTexture(uint32_t stage, ITexture* texture) override;

    int32_t SetTransform(uint32_t kind, const float* m) override;

    int32_t SetViewport(const SViewport& v) override;
    int32_t GetViewport(SViewport* v) override;

    int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, ITexture** out) override;

    int32_t CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                               ISurface** out) override;

    int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                      ISurface** out) override;

    int32_t SetRenderTarget(uint32_t slot, ISurface* surface) override;

    int32_t GetRenderTarget(uint32_t slot, ISurface** out) override;

    int32_t SetDepthStencilSurface(ISurface* surface) override;

    int32_t GetDepthStencilSurface(ISurface** out) override;

    int32_t StretchRect(ISurface* source, const SRect* sourceRect, ISurface* dest, const SRect* destRect,
                        uint32_t filter) override;

    int32_t UpdateTexture(ITexture* source, ITexture* dest) override;

    int32_t ReadSurface(ISurface* surface, const SRect& r, void* out, int32_t pitch) override;

    int32_t CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool,
                               IVertexBuffer** out) override;

    int32_t SetFVF(uint32_t fvf) override;

    int32_t CreateVertexDeclaration(const SVertexElement* elements, IVertexDeclaration** out) override;

    int32_t SetVertexDeclaration(IVertexDeclaration* declaration) override;

    int32_t SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;

    int32_t DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) override;

    int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride) override;

    int32_t SetLight(uint32_t index, const SLight& light) override;
    int32_t LightEnable(uint32_t index, bool on) override;
    int32_t SetMaterial(const SMaterial& material) override;

    int32_t CreateVertexShader(const SCompiledShader& code, IShader** out) override;
    int32_t CreatePixelShader(const SCompiledShader& code, IShader** out) override;
    int32_t SetVertexShader(IShader* shader) override;
    int32_t SetPixelShader(IShader* shader) override;
    int32_t SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    int32_t SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    int32_t SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    int32_t SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    int32_t SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    int32_t SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;

    // The constant registers of one stage.
    struct SRegisterFile
    {
        float f[SHADER_FLOAT_REGISTERS][4] = {};
        int32_t i[SHADER_INT_REGISTERS][4] = {};
        int32_t b[SHADER_BOOL_REGISTERS] = {};
    };

private:
    int32_t CreateShader(const SCompiledShader& code, bool pixel, IShader** out);
    // Binds the program of the current shader pair; false when it can't link.
    bool UseShaderProgram();
    void ReleaseShaderPrograms();

    int32_t MakeRenderbuffer(uint32_t width, uint32_t height, uint32_t format, GLenum internal, uint32_t samples,
                             bool depth, ISurface** out);

    bool MakeBackBuffer(char* why, size_t whySize);

    void ResetStates();

    void ApplyColourMask();

    // Blending itself is switched per draw (PrepareDraw).
    void ApplyBlend();

    void ApplyStencil();

    void ApplyState(uint32_t state);

    void ApplySampler(uint32_t stage);

    bool BindTargets();

    // Every surface is attached through here: a renderbuffer's first
    // attachment makes its storage and applies the clears that waited.
    void Attach(CGLSurface* surface, GLenum target, GLenum attachment);
    // A clear that covers surfaces which have no storage yet is kept on
    // them instead (a blank first frame then never makes its buffers).
    bool ClearLater(uint32_t flags, uint32_t argb, float z, uint32_t stencil);

    SProgram* ProgramFor(uint32_t key);

    bool PrepareDraw(const uint8_t* vertices, uint32_t count, uint32_t stride);

    // The lights in view space and the ambient term for the program in use.
    void UploadLights();

    // Points the vertex arrays at a draw's vertices (buffer null: the scratch
    // buffer) unless the last draw left them so; then tells the fixed
    // program whether they are pre-transformed.
    void FeedArrays(CGLVertexBuffer* buffer, uintptr_t base, uint32_t stride);
    void ForgetArrays();
    void SetAttributes(uintptr_t base, uint32_t stride);
    void SetDeclarationAttributes(uintptr_t base, uint32_t stride);

    // Untextured points and lines are gathered into one run (GLDrawRun.cpp)
    // and drawn when anything else happens, as one line draw and one point
    // draw where their order can't show, else in their order.
    bool RunTakes(uint32_t type) const;
    void RunAppend(uint32_t type, const uint8_t* vertices, uint32_t count, uint32_t stride);
    void FlushRun();
    // Blending on or off in the context, told only when it changes.
    void SetBlend(bool on);

    SPlatformWindow* m_Window;
    SPresentParams m_Params;
    SCaps m_Caps;
    bool m_S3TC = false;  // compressed blocks go to the context as they are
    std::unordered_map<uint32_t, SProgram> m_Programs;  // by state set; nodes stay put
    SProgram* m_Program = nullptr;
    uint32_t m_ProgramKey = kGeneralProgram;
    bool m_GeneralOnly = false;
    bool m_BlendOn = false;
    bool m_Affine = true;
    bool m_MatricesUpload = true;
    float m_WVP[16], m_WV[16];
    GLuint m_Vao = 0, m_ScratchVbo = 0, m_DrawFbo = 0, m_ReadFbo = 0, m_BlitFbo = 0;
    GLuint m_Samplers[8] = {};
    SLocations u{};
    uint32_t m_RS[RS_COUNT] = {};
    uint32_t m_Samp[8][SAMP_COUNT] = {};
    uint32_t m_TSS[8][TSS_ALPHAARG2 + 1] = {};
    CGLTexture* m_Textures[8] = {};
    CGLSurface* m_Targets[4] = {};
    CGLSurface* m_Depth = nullptr;
    CGLSurface* m_BackBuffer = nullptr;
    CGLSurface* m_AutoDepth = nullptr;
    CGLSurface* m_PresentSource = nullptr;  // null: the back buffer
    CGLVertexBuffer* m_Stream = nullptr;
    uint32_t m_StreamOffset = 0, m_StreamStride = 0;
    uint32_t m_FVF = 0;
    class CGLShader* m_VertexShader = nullptr;
    class CGLShader* m_PixelShader = nullptr;
    bool m_ShaderActive = false;  // the last draw used the shader pair
    SRegisterFile m_VSRegisters, m_PSRegisters;
    bool m_RegistersDirty = true;
    struct SShaderProgram;
    std::unordered_map<uint64_t, SShaderProgram*> m_ShaderPrograms;  // by the pair's ids
    CGLVertexDeclaration* m_Declaration = nullptr;
    uint32_t m_AttributesOn = 0;  // attribute arrays enabled by the last draw
    // Where the arrays point. The buffer and declaration are held, so that
    // neither name nor address can be reused while they are remembered.
    struct SFedArrays
    {
        bool valid = false, scratch = false;
        CGLVertexBuffer* buffer = nullptr;
        CGLVertexDeclaration* declaration = nullptr;
        uint32_t fvf = 0, stride = 0;
        uintptr_t base = 0;
        bool preTransformed = false;
    } m_Fed;
    GLuint m_PreTProgram = 0;  // the program whose pre-transformed flag is m_PreTValue
    bool m_PreTValue = false;
    struct SDrawRun
    {
        struct SPart
        {
            bool points;
            uint32_t first, count;  // vertices in `lines` or `points`
        };
        uint32_t fvf = 0, stride = 0;
        // Every vertex so far has the first one's bytes past x and y: every
        // fragment is the same, and the order of the primitives can't show.
        bool uniform = true;
        // Drawing a primitive again changes no pixel (no blending); with
        // `uniform`, repeats are left out.
        bool repeatsIdle = false;
        std::vector<uint8_t> lines, points, first;
        std::vector<SPart> parts;
        struct SHash
        {
            size_t operator()(const std::pair<uint64_t, uint64_t>& k) const
            {
                return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
            }
        };
        std::unordered_set<std::pair<uint64_t, uint64_t>, SHash> seenLines;
        std::unordered_set<uint64_t> seenPoints;
        bool Empty() const { return parts.empty(); }
    } m_Run;
    float m_World[16], m_View[16], m_Proj[16];
    SViewport m_Viewport;
    bool m_InScene = false;
    bool m_FboDirty = true, m_FboComplete = false;
    SLight m_Lights[MAX_LIGHTS];
    bool m_LightOn[MAX_LIGHTS] = {};
    SMaterial m_Material;
    bool m_LightsDirty = true;
    bool m_MatricesDirty = true, m_StageDirty = true, m_FogDirty = true, m_AlphaDirty = true, m_ViewportDirty = true;
};
}  // namespace gfx9
