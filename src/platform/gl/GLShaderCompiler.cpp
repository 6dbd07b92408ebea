// HLSL to GLSL: glslang's HLSL front end to SPIR-V, then SPIRV-Cross.
#define ENABLE_HLSL 1
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <regex>

#include "platform/gl/GfxDevice9.h"
#include "platform/gl/GfxShaderCompiler.h"

namespace gfx9
{
namespace
{
void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// "TEXCOORD1" -> ("TEXCOORD", 1); "COLOR" -> ("COLOR", 0).
void SplitSemantic(const std::string& semantic, std::string* name, uint32_t* index)
{
    size_t end = semantic.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1])))
        --end;
    *name = semantic.substr(0, end);
    for (char& c : *name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    *index = end < semantic.size() ? static_cast<uint32_t>(std::stoul(semantic.substr(end))) : 0;
}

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

bool IsPositionSemantic(const std::string& semantic)
{
    std::string name;
    uint32_t index = 0;
    SplitSemantic(semantic, &name, &index);
    return (name == "POSITION" || name == "SV_POSITION") && index == 0;
}

void Describe(const spirv_cross::SPIRType& type, SShaderConstant* c)
{
    using spirv_cross::SPIRType;
    switch (type.basetype)
    {
        case SPIRType::Boolean:
            c->parameterType = PT_BOOL;
            c->registerSet = REGSET_BOOL;
            break;
        case SPIRType::Int:
        case SPIRType::UInt:
            c->parameterType = PT_INT;
            c->registerSet = REGSET_INT4;
            break;
        default:
            c->parameterType = PT_FLOAT;
            c->registerSet = REGSET_FLOAT4;
            break;
    }
    c->elements = 1;
    for (uint32_t size : type.array)
        c->elements *= size ? size : 1;
    if (type.columns > 1)
    {
        c->parameterClass = PC_MATRIX_COLUMNS;
        c->rows = type.vecsize;
        c->columns = type.columns;
    }
    else
    {
        c->parameterClass = type.vecsize > 1 ? PC_VECTOR : PC_SCALAR;
        c->rows = 1;
        c->columns = type.vecsize;
    }
    c->bytes = 4 * c->rows * c->columns * c->elements;
    // A bool takes one register; a vector one; a matrix one per column.
    uint32_t perElement = c->parameterClass == PC_MATRIX_COLUMNS ? c->columns : 1;
    c->registerCount = perElement * c->elements;
}
}  // namespace

std::string RewriteSamplerDeclarations(const std::string& source)
{
    static const std::regex kSamplerState(R"(((?:sampler(?:1D|2D|3D|CUBE)?)\s+\w+\s*(?::\s*register\s*\(\s*\w+\s*\))?)\s*=\s*sampler_state\s*\{[^}]*\}\s*;)",
                                          std::regex::icase);
    static const std::regex kTexture(R"(\btexture\s+\w+\s*(?::\s*register\s*\(\s*\w+\s*\))?\s*;)");
    std::string out = std::regex_replace(source, kSamplerState, "$1;");
    return std::regex_replace(out, kTexture, "");
}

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
    InitialiseOnce();
    *out = SCompiledShader{};
    out->pixel = pixel;
    EShLanguage stage = pixel ? EShLangFragment : EShLangVertex;
    std::string text = RewriteSamplerDeclarations(source);
    const char* strings[1] = {text.c_str()};

    glslang::TShader shader(stage);
    shader.setStrings(strings, 1);
    shader.setEntryPoint("main");
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    shader.setEnvTargetHlslFunctionality1();
    auto rules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                          EShMsgHlslDX9Compatible | EShMsgHlslLegalization);
    bool parsed = shader.parse(GetDefaultResources(), 100, false, rules);
    *messages = shader.getInfoLog();
    if (!parsed)
        return false;
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(rules))
    {
        *messages += program.getInfoLog();
        return false;
    }
    std::vector<uint32_t> spirv;
    glslang::SpvOptions spvOptions;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &spvOptions);

    try
    {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        spirv_cross::CompilerGLSL::Options options = glsl.get_common_options();
        options.version = 330;
        options.es = false;
        options.emit_uniform_buffer_as_plain_uniforms = true;
        options.enable_420pack_extension = false;
        glsl.set_common_options(options);
        spirv_cross::ShaderResources res = glsl.get_shader_resources();

        // Inputs of the vertex stage take the device's attribute locations;
        // varyings are named by semantic so that the two stages meet.
        bool positionOut = false;
        for (const spirv_cross::Resource& r : res.stage_inputs)
        {
            std::string semantic = glsl.get_decoration_string(r.id, spv::DecorationHlslSemanticGOOGLE);
            if (!pixel)
            {
                int location = InputLocation(semantic);
                if (location < 0)
                {
                    *messages = "unknown vertex input semantic '" + semantic + "'";
                    return false;
                }
                glsl.set_decoration(r.id, spv::DecorationLocation, static_cast<uint32_t>(location));
            }
            else
            {
                glsl.unset_decoration(r.id, spv::DecorationLocation);
                glsl.set_name(r.id, VaryingName(semantic));
            }
        }
        if (!pixel)
            for (const spirv_cross::Resource& r : res.stage_outputs)
            {
                std::string semantic = glsl.get_decoration_string(r.id, spv::DecorationHlslSemanticGOOGLE);
                glsl.unset_decoration(r.id, spv::DecorationLocation);
                if (IsPositionSemantic(semantic) && !positionOut)
                {
                    glsl.set_name(r.id, "tq_out_position");
                    positionOut = true;
                }
                else
                    glsl.set_name(r.id, VaryingName(semantic));
            }

        // Constants: the members of the global block, then the samplers.
        uint32_t next[3] = {0, 0, 0};
        const char* block = pixel ? "tq_ps" : "tq_vs";
        for (const spirv_cross::Resource& r : res.uniform_buffers)
        {
            glsl.set_name(r.id, block);
            glsl.set_name(r.base_type_id, pixel ? "tq_PSGlobals" : "tq_VSGlobals");
            const spirv_cross::SPIRType& type = glsl.get_type(r.base_type_id);
            for (uint32_t m = 0; m < type.member_types.size(); ++m)
            {
                SShaderConstant c;
                c.name = glsl.get_member_name(r.base_type_id, m);
                Describe(glsl.get_type(type.member_types[m]), &c);
                c.registerIndex = next[c.registerSet];
                next[c.registerSet] += c.registerCount;
                c.glslName = std::string(block) + "." + c.name;
                out->constants.push_back(std::move(c));
            }
        }
        for (const spirv_cross::Resource& r : res.sampled_images)
        {
            SShaderConstant c;
            c.name = glsl.get_name(r.id);
            c.registerSet = REGSET_SAMPLER;
            c.registerIndex = glsl.get_decoration(r.id, spv::DecorationBinding);
            c.registerCount = 1;
            c.parameterClass = PC_OBJECT;
            c.parameterType = PT_SAMPLER2D;
            c.bytes = 4;
            c.glslName = c.name;
            glsl.unset_decoration(r.id, spv::DecorationBinding);
            glsl.unset_decoration(r.id, spv::DecorationDescriptorSet);
            out->constants.push_back(std::move(c));
        }

        std::string code = glsl.compile();
        size_t entry = code.find("\nvoid main()");
        if (entry == std::string::npos)
        {
            *messages = "no entry point in the translated source";
            return false;
        }
        code.replace(entry, 12, "\nvoid tq_main()");
        if (!pixel)
        {
            // Direct3D's clip space and pixel centres on GL's, as the fixed
            // program does: the half-pixel shift, depth 0..1 to -1..1 and
            // the flip of targets kept top-down.
            if (positionOut)
            {
                size_t at = code.find("out vec4 tq_out_position;");
                if (at != std::string::npos)
                    code.erase(at, 4);
            }
            code += "\nuniform vec2 gfx9_PixelShift;\nvoid main()\n{\n    tq_main();\n";
            if (positionOut)
                code += "    gl_Position = tq_out_position;\n";
            code += "    gl_Position.xy += gfx9_PixelShift * gl_Position.w;\n"
                    "    gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n"
                    "    gl_Position.y = -gl_Position.y;\n}\n";
        }
        else
            code += "\nvoid main()\n{\n    tq_main();\n}\n";
        out->glsl = std::move(code);
    }
    catch (const std::exception& e)
    {
        *messages = e.what();
        return false;
    }
    return true;
}
}  // namespace gfx9
