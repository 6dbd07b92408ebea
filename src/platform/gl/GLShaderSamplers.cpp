// The sampler declarations glslang cannot read, made plain. <regex> alone
// compiles for longer than the rest of the shader translation: kept apart so
// that no other edit rebuilds it.
#include <regex>
#include <string>

#include "platform/gl/GfxShaderCompiler.h"

namespace gfx9
{
std::string RewriteSamplerDeclarations(const std::string& source)
{
    static const std::regex kSamplerState(R"(((?:sampler(?:1D|2D|3D|CUBE)?)\s+\w+\s*(?::\s*register\s*\(\s*\w+\s*\))?)\s*=\s*sampler_state\s*\{[^}]*\}\s*;)",
                                          std::regex::icase);
    static const std::regex kTexture(R"(\btexture\s+\w+\s*(?::\s*register\s*\(\s*\w+\s*\))?\s*;)");
    std::string out = std::regex_replace(source, kSamplerState, "$1;");
    return std::regex_replace(out, kTexture, "");
}
}  // namespace gfx9
