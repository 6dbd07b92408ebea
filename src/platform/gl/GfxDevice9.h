// A drawing device with the shape of Direct3D 9, implemented on OpenGL 3.3
// core. The numbers of render states, sampler states, formats and so on are
// the ones the engine's drawing code was written against; they are our own
// definitions. No GL or SDL header is included here.
#pragma once
#include <cstddef>
#include <cstdint>

struct SPlatformWindow;

namespace gfx9
{
// Results.
constexpr int32_t OK = 0;
constexpr int32_t ERR_DEVICELOST = static_cast<int32_t>(0x88760868u);
constexpr int32_t ERR_DEVICENOTRESET = static_cast<int32_t>(0x88760869u);
constexpr int32_t ERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu);
constexpr int32_t ERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu);
constexpr int32_t ERR_NOTAVAILABLE = static_cast<int32_t>(0x8876086Au);

// Render states.
enum : uint32_t
{
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_FOGDENSITY = 38,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_NORMALIZENORMALS = 143,
    RS_COLORWRITEENABLE = 168,
    RS_BLENDOP = 171,
    RS_COUNT = 210,
};

enum : uint32_t
{
    FILL_POINT = 1,
    FILL_WIREFRAME = 2,
    FILL_SOLID = 3,
    SHADE_FLAT = 1,
    SHADE_GOURAUD = 2,
    CULL_NONE = 1,
    CULL_CW = 2,
    CULL_CCW = 3,
    ZB_FALSE = 0,
    ZB_TRUE = 1,
    FOG_NONE = 0,
    FOG_EXP = 1,
    FOG_EXP2 = 2,
    FOG_LINEAR = 3,
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};

// Blend factors 1..17.
enum : uint32_t
{
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,
    BLEND_BOTHINVSRCALPHA = 13,
    BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15,
    BLEND_SRCCOLOR2 = 16,
    BLEND_INVSRCCOLOR2 = 17,
};

// Compare functions 1..8 and stencil operations 1..8.
enum : uint32_t
{
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    STENCILOP_INVERT = 6,
    STENCILOP_INCR = 7,
    STENCILOP_DECR = 8,
};

// Sampler states and their values.
enum : uint32_t
{
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_ADDRESSW = 3,
    SAMP_BORDERCOLOR = 4,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_COUNT = 16,
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
};

// Texture stage states and operations.
enum : uint32_t
{
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
};

enum : uint32_t
{
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    TS_WORLD = 256,
};

enum : uint32_t
{
    CLEAR_TARGET = 1,
    CLEAR_ZBUFFER = 2,
    CLEAR_STENCIL = 4,
};

// Formats.
enum : uint32_t
{
    FMT_UNKNOWN = 0,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_A4R4G4B4 = 26,
    FMT_D32 = 71,
    FMT_D24S8 = 75,
    FMT_D16 = 80,
    FMT_R16F = 111,
    FMT_R32F = 114,
    FMT_DXT1 = 0x31545844,
    FMT_DXT2 = 0x32545844,
    FMT_DXT3 = 0x33545844,
    FMT_DXT4 = 0x34545844,
    FMT_DXT5 = 0x35545844,
};

enum : uint32_t
{
    POOL_DEFAULT = 0,
    POOL_MANAGED = 1,
    POOL_SYSTEMMEM = 2,
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_WRITEONLY = 0x8,
    USAGE_DYNAMIC = 0x200,
    LOCK_DISCARD = 0x2000,
    LOCK_NO_DIRTY_UPDATE = 0x8000,
};

// Vertex layout bits.
enum : uint32_t
{
    FVF_XYZ = 0x002,
    FVF_XYZRHW = 0x004,
    FVF_NORMAL = 0x010,
    FVF_DIFFUSE = 0x040,
    FVF_TEX1 = 0x100,
};

enum : uint32_t
{
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

enum : uint32_t
{
    SWAPEFFECT_DISCARD = 1,
    SWAPEFFECT_FLIP = 2,
    SWAPEFFECT_COPY = 3,
    PRESENT_INTERVAL_DEFAULT = 0,
    PRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
    CREATE_FPU_PRESERVE = 0x02,
    CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    DEVTYPE_HAL = 1,
    PRASTERCAPS_FOGVERTEX = 0x80,
    PRASTERCAPS_FOGTABLE = 0x100,
};

// Vertex declarations: the elements of a stream's vertex, ended by DECL_END.
enum : uint8_t
{
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    DECLTYPE_D3DCOLOR = 4,
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_UNUSED = 17,
    DECLMETHOD_DEFAULT = 0,
};
enum : uint8_t
{
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_PSIZE = 4,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_TESSFACTOR = 8,
    DECLUSAGE_POSITIONT = 9,
    DECLUSAGE_COLOR = 10,
    DECLUSAGE_FOG = 11,
    DECLUSAGE_DEPTH = 12,
    DECLUSAGE_SAMPLE = 13,
};

struct SVertexElement
{
    uint16_t Stream = 0;
    uint16_t Offset = 0;
    uint8_t Type = DECLTYPE_FLOAT1;
    uint8_t Method = DECLMETHOD_DEFAULT;
    uint8_t Usage = DECLUSAGE_POSITION;
    uint8_t UsageIndex = 0;
};
constexpr SVertexElement DECL_END = {0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};
constexpr int VERTEX_ATTRIBUTE_COUNT = 16;

// The vertex attribute a (usage, usage index) pair feeds, in the fixed
// program and in translated shaders alike; -1 for none.
int VertexAttributeLocation(uint8_t usage, uint8_t usageIndex);

// Fixed-function lights and material, in world space as Direct3D 9 takes
// them; the device carries lights into view space with the view at each draw.
enum : uint32_t
{
    LIGHT_POINT = 1,
    LIGHT_SPOT = 2,
    LIGHT_DIRECTIONAL = 3,
    MAX_LIGHTS = 8,
};

struct SColourValue
{
    float r = 0, g = 0, b = 0, a = 0;
};

struct SLight
{
    uint32_t Type = LIGHT_POINT;
    SColourValue Diffuse, Specular, Ambient;
    float Position[3] = {};
    float Direction[3] = {};
    float Range = 0, Falloff = 0;
    float Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
    float Theta = 0, Phi = 0;
};

struct SMaterial
{
    SColourValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

struct SViewport
{
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0.0f, MaxZ = 1.0f;
};

struct SRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct SLockedRect
{
    int32_t Pitch = 0;
    void* pBits = nullptr;
};

struct SPresentParams
{
    uint32_t BackBufferWidth = 0, BackBufferHeight = 0;
    uint32_t BackBufferFormat = FMT_A8R8G8B8;
    uint32_t BackBufferCount = 1;
    uint32_t MultiSampleType = 0;
    uint32_t SwapEffect = SWAPEFFECT_COPY;
    bool Windowed = true;
    bool EnableAutoDepthStencil = true;
    uint32_t AutoDepthStencilFormat = FMT_D24S8;
    uint32_t PresentationInterval = PRESENT_INTERVAL_IMMEDIATE;
};

struct SCaps
{
    uint32_t DeviceType = DEVTYPE_HAL;
    uint32_t RasterCaps = 0;
    uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
    uint32_t NumSimultaneousRTs = 1;
    uint32_t VertexShaderVersion = 0, PixelShaderVersion = 0;
    uint32_t NumberOfAdaptersInGroup = 1;
    uint32_t MasterAdapterOrdinal = 0;
    uint32_t MaxSamples = 0;
};

struct SDisplayMode
{
    uint32_t Width = 0, Height = 0, RefreshRate = 0, Format = FMT_X8R8G8B8;
};

// Reference-counted device objects: creation gives one reference.
class IResource
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IResource() = default;
};

class ISurface : public IResource
{
public:
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    virtual uint32_t Format() const = 0;
};

class ITexture : public IResource
{
public:
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    virtual uint32_t Levels() const = 0;
    virtual uint32_t Format() const = 0;
    virtual uint32_t Pool() const = 0;
    // Level 0 only is kept; the surface is returned with a reference.
    virtual ISurface* GetSurfaceLevel(uint32_t level) = 0;
    // Locks give a CPU copy of the level (rows top-down); the unlock sends
    // the locked rectangle to the device.
    virtual int32_t LockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) = 0;
    virtual int32_t UnlockRect(uint32_t level) = 0;
    virtual void AddDirtyRect(const SRect* rect) = 0;
    virtual void PreLoad() = 0;
    virtual uint32_t SetPriority(uint32_t priority) = 0;
};

class IVertexBuffer : public IResource
{
public:
    virtual uint32_t Size() const = 0;
    virtual uint32_t Usage() const = 0;
    virtual int32_t Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual int32_t Unlock() = 0;
};

class IVertexDeclaration : public IResource
{
public:
    // The elements without the end marker.
    virtual uint32_t ElementCount() const = 0;
    virtual const SVertexElement* Elements() const = 0;
};

struct SCompiledShader;
struct SShaderConstant;

// A translated vertex or pixel shader with its constant table.
class IShader : public IResource
{
public:
    virtual bool IsPixel() const = 0;
    virtual uint32_t ConstantCount() const = 0;
    virtual const SShaderConstant* Constant(uint32_t index) const = 0;
};

// Constant registers of each stage.
constexpr uint32_t SHADER_FLOAT_REGISTERS = 256, SHADER_INT_REGISTERS = 16, SHADER_BOOL_REGISTERS = 16;

class IDevice
{
public:
    virtual ~IDevice() = default;
    virtual const SCaps& GetCaps() const = 0;
    virtual int32_t TestCooperativeLevel() = 0;
    virtual int32_t Reset(SPresentParams* params) = 0;
    virtual int32_t BeginScene() = 0;
    virtual int32_t EndScene() = 0;
    virtual int32_t Present() = 0;
    // Clears the viewport of the bound targets (write masks ignored).
    virtual int32_t Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;

    virtual int32_t SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual int32_t SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual int32_t SetTexture(uint32_t stage, ITexture* texture) = 0;
    // Row-vector matrices, 16 floats row by row.
    virtual int32_t SetTransform(uint32_t kind, const float* matrix) = 0;
    virtual int32_t SetViewport(const SViewport& viewport) = 0;
    virtual int32_t GetViewport(SViewport* viewport) = 0;

    virtual int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                  uint32_t pool, ITexture** out) = 0;
    virtual int32_t CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                       ISurface** out) = 0;
    virtual int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                              ISurface** out) = 0;
    virtual int32_t SetRenderTarget(uint32_t slot, ISurface* surface) = 0;
    // With a reference; null and ERR_NOTAVAILABLE for an empty slot.
    virtual int32_t GetRenderTarget(uint32_t slot, ISurface** out) = 0;
    virtual int32_t SetDepthStencilSurface(ISurface* surface) = 0;
    virtual int32_t GetDepthStencilSurface(ISurface** out) = 0;
    virtual int32_t StretchRect(ISurface* source, const SRect* sourceRect, ISurface* dest, const SRect* destRect,
                                uint32_t filter) = 0;
    virtual int32_t UpdateTexture(ITexture* source, ITexture* dest) = 0;
    // Reads a rectangle of a render surface as 0xAARRGGBB words, rows top-down.
    virtual int32_t ReadSurface(ISurface* surface, const SRect& rect, void* out, int32_t pitch) = 0;

    virtual int32_t CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       IVertexBuffer** out) = 0;
    // A layout code replaces the declaration and a declaration the code.
    virtual int32_t SetFVF(uint32_t fvf) = 0;
    // Refused (ERR_INVALIDCALL) for a declaration that repeats a usage and
    // usage index, names an unknown type or lies outside stream 0.
    virtual int32_t CreateVertexDeclaration(const SVertexElement*, IVertexDeclaration** out)
    {
        if (out)
            *out = nullptr;
        return ERR_INVALIDCALL;
    }
    virtual int32_t SetVertexDeclaration(IVertexDeclaration*) { return ERR_INVALIDCALL; }
    virtual int32_t SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual int32_t DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) = 0;
    virtual int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride) = 0;

    // Shaders from translated sources (ERR_INVALIDCALL when the device's
    // compiler refuses them); a vertex and a pixel shader set together
    // replace the fixed program.
    virtual int32_t CreateVertexShader(const SCompiledShader&, IShader** out)
    {
        if (out)
            *out = nullptr;
        return ERR_INVALIDCALL;
    }
    virtual int32_t CreatePixelShader(const SCompiledShader&, IShader** out)
    {
        if (out)
            *out = nullptr;
        return ERR_INVALIDCALL;
    }
    virtual int32_t SetVertexShader(IShader*) { return ERR_INVALIDCALL; }
    virtual int32_t SetPixelShader(IShader*) { return ERR_INVALIDCALL; }
    virtual int32_t SetVertexShaderConstantF(uint32_t, const float*, uint32_t) { return ERR_INVALIDCALL; }
    virtual int32_t SetVertexShaderConstantI(uint32_t, const int32_t*, uint32_t) { return ERR_INVALIDCALL; }
    virtual int32_t SetVertexShaderConstantB(uint32_t, const int32_t*, uint32_t) { return ERR_INVALIDCALL; }
    virtual int32_t SetPixelShaderConstantF(uint32_t, const float*, uint32_t) { return ERR_INVALIDCALL; }
    virtual int32_t SetPixelShaderConstantI(uint32_t, const int32_t*, uint32_t) { return ERR_INVALIDCALL; }
    virtual int32_t SetPixelShaderConstantB(uint32_t, const int32_t*, uint32_t) { return ERR_INVALIDCALL; }

    // Lights 0 .. MAX_LIGHTS - 1 (ERR_INVALIDCALL beyond); a light is off
    // until enabled, and defining it again keeps it on or off.
    virtual int32_t SetLight(uint32_t, const SLight&) { return ERR_INVALIDCALL; }
    virtual int32_t LightEnable(uint32_t, bool) { return ERR_INVALIDCALL; }
    virtual int32_t SetMaterial(const SMaterial&) { return ERR_INVALIDCALL; }

    // The surface the next Present copies into the window instead of the back
    // buffer (null: the back buffer again). The device keeps a reference.
    virtual int32_t SetPresentSource(ISurface*) { return ERR_INVALIDCALL; }
    // With a reference: what the next Present copies into the window.
    virtual int32_t GetPresentSource(ISurface** out)
    {
        if (out)
            *out = nullptr;
        return ERR_NOTAVAILABLE;
    }

    // Draws through the one general program with blending exactly as
    // requested, the reference that the faster per-state paths must match.
    virtual void SetReferencePath(bool) {}
};

// The adapter interface (the counterpart of the Direct3D object).
class IGraphics
{
public:
    virtual ~IGraphics() = default;
    virtual uint32_t GetAdapterCount() = 0;
    virtual int32_t GetDeviceCaps(uint32_t adapter, SCaps* caps) = 0;
    virtual int32_t GetAdapterIdentifier(uint32_t adapter, char* description, size_t descriptionSize, char* deviceName,
                                         size_t deviceNameSize) = 0;
    virtual int32_t GetAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) = 0;
    virtual int32_t CheckDeviceMultiSampleType(uint32_t adapter, uint32_t format, bool windowed,
                                               uint32_t samples) = 0;
    virtual int32_t CreateDevice(uint32_t adapter, SPlatformWindow* window, uint32_t behaviour,
                                 SPresentParams* params, IDevice** out) = 0;
};

// The OpenGL implementation; null when the video layer can't start.
IGraphics* Graphics_CreateGL(const char** why);

// Vertex counts of a draw of `count` primitives.
uint32_t VertexCount(uint32_t type, uint32_t count);
uint32_t FVFStride(uint32_t fvf);
}  // namespace gfx9
