// SPIR-V to GLSL 3.30: SPIRV-Cross, with the reflection that gives the
// constant table. The only file that reads SPIRV-Cross's headers.
#include <spirv_cross/spirv_glsl.hpp>

#include "platform/gl/GLShaderStages.h"

namespace gfx9
{
namespace
{
// Turns the SPIR-V of one shader stage into GLSL 3.30 text and a table giving the register and
// GLSL name of its constants. SpirvToGlsl first renames or relocates the stage's inputs and
// outputs, then walks the uniform block and the samplers, and compiles last so that the text
// carries the changed names. Describe fills in the type half of a table entry, and its register
// set and count drive the numbering. A float4x4[2] is 4 * 4 * 4 * 2 = 128 bytes in 4 * 2 = 8
// registers; a float3 is 12 bytes in one.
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

bool SpirvToGlsl(std::vector<uint32_t> spirv, bool pixel, SCompiledShader* out, bool* positionOut,
                 std::string* messages)
{
    *positionOut = false;
    // SPIRV-Cross reports what it can't translate by throwing; the catch below turns that into
    // false and a message. Constants pushed before the throw stay in *out, so a caller must not
    // use it after false.
    try
    {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        spirv_cross::CompilerGLSL::Options options = glsl.get_common_options();
        options.version = 330;
        options.es = false;
        // The block comes out as a plain struct uniform whose members are set one by one under
        // names such as tq_vs.name; glslName below depends on this.
        options.emit_uniform_buffer_as_plain_uniforms = true;
        options.enable_420pack_extension = false;
        glsl.set_common_options(options);
        spirv_cross::ShaderResources res = glsl.get_shader_resources();

        // Inputs of the vertex stage take the device's attribute locations;
        // varyings are named by semantic so that the two stages meet.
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
                // Without locations the two stages are matched by name, so both must put the same
                // semantic through VaryingName.
                glsl.unset_decoration(r.id, spv::DecorationLocation);
                glsl.set_name(r.id, VaryingName(semantic));
            }
        }
        if (!pixel)
            for (const spirv_cross::Resource& r : res.stage_outputs)
            {
                std::string semantic = glsl.get_decoration_string(r.id, spv::DecorationHlslSemanticGOOGLE);
                glsl.unset_decoration(r.id, spv::DecorationLocation);
                if (IsPositionSemantic(semantic) && !*positionOut)
                {
                    glsl.set_name(r.id, "tq_out_position");
                    *positionOut = true;
                }
                else
                    glsl.set_name(r.id, VaryingName(semantic));
            }

        // Constants: the members of the global block, then the samplers.
        uint32_t next[3] = {0, 0, 0};
        // Both stages of a linked program share one space of uniform names, so each has its own
        // block name.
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
                // Registers are dealt out in member order, each set on its own: a float4x4, a
                // float3 and an int get float registers 0 and 4 and int register 0.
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
            // Read before it is removed below: GLSL 3.30 has no binding qualifier, so afterwards
            // the register lives only in this table.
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

        out->glsl = glsl.compile();
    }
    catch (const std::exception& e)
    {
        *messages = e.what();
        return false;
    }
    return true;
}
}  // namespace gfx9
