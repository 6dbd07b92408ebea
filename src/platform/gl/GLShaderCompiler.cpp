// HLSL to GLSL: the source made readable (GLShaderSamplers.cpp), glslang's
// HLSL front end to SPIR-V (GLShaderGlslang.cpp), SPIRV-Cross to GLSL
// (GLShaderSpirvCross.cpp), then the entry point wrapped for the device.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/gl/GLShaderStages.h"
#include "platform/gl/GfxDevice9.h"
#include "platform/gl/GfxShaderCompiler.h"

namespace gfx9
{
namespace
{
// "TEXCOORD1" -> ("TEXCOORD", 1); "COLOR" -> ("COLOR", 0).
void SplitSemantic(const std::string& semantic, std::string* name, uint32_t* index)
{
    // The name is cut just before the trailing digits. With no digits end stays at the full length
    // and the index is 0; text made only of digits gives an empty name.
    size_t end = semantic.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1])))
        --end;
    *name = semantic.substr(0, end);
    for (char& c : *name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    *index = end < semantic.size() ? static_cast<uint32_t>(std::stoul(semantic.substr(end))) : 0;
}
}  // namespace

// The semantic is upper-cased and split first, so "texcoord3" matches the TEXCOORD row and asks
// for the location of usage index 3. A name missing from the table yields -1.
int InputLocation(const std::string& semantic)
{
    std::string name;
    uint32_t index = 0;
    SplitSemantic(semantic, &name, &index);
    struct Usage
    {
        const char* name;
        uint8_t usage;
    };
    static const Usage kUsages[] = {
        {"POSITION", DECLUSAGE_POSITION},       {"SV_POSITION", DECLUSAGE_POSITION},
        {"POSITIONT", DECLUSAGE_POSITIONT},     {"NORMAL", DECLUSAGE_NORMAL},
        {"COLOR", DECLUSAGE_COLOR},             {"TEXCOORD", DECLUSAGE_TEXCOORD},
        {"BLENDWEIGHT", DECLUSAGE_BLENDWEIGHT}, {"BLENDINDICES", DECLUSAGE_BLENDINDICES},
        {"TANGENT", DECLUSAGE_TANGENT},         {"BINORMAL", DECLUSAGE_BINORMAL},
        {"PSIZE", DECLUSAGE_PSIZE},             {"FOG", DECLUSAGE_FOG},
        {"DEPTH", DECLUSAGE_DEPTH},             {"SAMPLE", DECLUSAGE_SAMPLE},
        {"TESSFACTOR", DECLUSAGE_TESSFACTOR},
    };
    // The index is clamped before it is narrowed to eight bits; a plain cast would wrap 256 to 0
    // and alias the first set.
    for (const Usage& u : kUsages)
        if (name == u.name)
            return VertexAttributeLocation(u.usage, static_cast<uint8_t>(index > 255 ? 255 : index));
    return -1;
}

// The varying a semantic travels in between the two stages.
std::string VaryingName(const std::string& semantic)
{
    std::string name;
    uint32_t index = 0;
    SplitSemantic(semantic, &name, &index);
    return "tq_v_" + name + std::to_string(index);
}

// Only index 0 counts: "POSITION" and "SV_POSITION0" match, while "POSITION1" does not.
bool IsPositionSemantic(const std::string& semantic)
{
    std::string name;
    uint32_t index = 0;
    SplitSemantic(semantic, &name, &index);
    return (name == "POSITION" || name == "SV_POSITION") && index == 0;
}

// messages is written before any check and must not be null. A null or blank source returns false
// with out untouched; later failures leave it reset or partly filled, so its contents count only
// when the result is true.
bool CompileHLSL(const char* source, bool pixel, SCompiledShader* out, std::string* messages)
{
    messages->clear();
    if (!source || !out)
    {
        *messages = "no source";
        return false;
    }
    if (std::all_of(source, source + std::strlen(source), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
    {
        *messages = "entry point \"main\" not found";
        return false;
    }
    *out = SCompiledShader{};
    // CreateShader compares this flag with the stage it is asked to build and rejects a mismatch.
    out->pixel = pixel;
    std::vector<uint32_t> spirv;
    if (!HlslToSpirv(RewriteSamplerDeclarations(source), pixel, &spirv, messages))
        return false;
    bool positionOut = false;
    if (!SpirvToGlsl(std::move(spirv), pixel, out, &positionOut, messages))
        return false;

    std::string code = std::move(out->glsl);
    size_t entry = code.find("\nvoid main()");
    if (entry == std::string::npos)
    {
        *messages = "no entry point in the translated source";
        return false;
    }
    // The 12 characters are the newline plus "void main()". Renaming the translated entry frees
    // the name main for the wrapper appended below, which calls it.
    code.replace(entry, 12, "\nvoid tq_main()");
    if (!pixel)
    {
        // Direct3D's clip space and pixel centres on GL's, as the fixed
        // program does: the half-pixel shift, depth 0..1 to -1..1 and
        // the flip of targets kept top-down.
        if (positionOut)
        {
            // Dropping the four characters "out " turns the output into a plain global, which
            // tq_main fills and the new main then copies to gl_Position.
            size_t at = code.find("out vec4 tq_out_position;");
            if (at != std::string::npos)
                code.erase(at, 4);
        }
        code += "\nuniform vec2 gfx9_PixelShift;\nvoid main()\n{\n    tq_main();\n";
        if (positionOut)
            code += "    gl_Position = tq_out_position;\n";
        // The shift is scaled by w so that it survives the perspective divide. For depth, z = 0
        // becomes -w and z = w stays w. The flip comes last and so also negates the y shift
        // already added.
        code += "    gl_Position.xy += gfx9_PixelShift * gl_Position.w;\n"
                "    gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n"
                "    gl_Position.y = -gl_Position.y;\n}\n";
    }
    else
        code += "\nvoid main()\n{\n    tq_main();\n}\n";
    out->glsl = std::move(code);
    return true;
}
}  // namespace gfx9
