// HLSL to SPIR-V: glslang's HLSL front end. The only file that reads
// glslang's headers.
#define ENABLE_HLSL 1
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <mutex>

#include "platform/gl/GLShaderStages.h"

namespace gfx9
{
namespace
{
// Turns HLSL text into SPIR-V words for one stage: glslang is initialised once per process, the
// text is parsed with "main" as its entry point, the single shader is linked into a program, and
// the linked intermediate is emitted. A parse or link failure returns false with glslang's log in
// messages.
void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}
}  // namespace

bool HlslToSpirv(const std::string& text, bool pixel, std::vector<uint32_t>* spirv, std::string* messages)
{
    InitialiseOnce();
    EShLanguage stage = pixel ? EShLangFragment : EShLangVertex;
    // glslang is handed the pointer, so text has to outlive the parse.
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
    // Declared after shader and so destroyed before it: glslang requires the program to go before
    // the shaders linked into it.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(rules))
    {
        *messages += program.getInfoLog();
        return false;
    }
    glslang::SpvOptions spvOptions;
    glslang::GlslangToSpv(*program.getIntermediate(stage), *spirv, &spvOptions);
    return true;
}
}  // namespace gfx9
