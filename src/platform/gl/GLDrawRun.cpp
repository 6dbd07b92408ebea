// Runs of untextured points and lines. An outline, a grid or a plotted curve
// is many small point and line draws one after another with nothing changed
// between them but the primitive kind: each is cheap to raster and dear to
// submit. The device gathers them and draws them when any other call comes
// (every setter, clear, read, present, other draw), so a run is always drawn
// under the states its draws were made under.
//
// When every vertex of the run carries the same bytes past its x and y, and
// neither depth, stencil, fog nor a texture can tell the fragments apart,
// every fragment of the run is the same: the pixels depend only on which
// fragments there are, not on their order. The run then becomes one line
// draw and one point draw, and, where blending is off, a primitive repeated
// exactly is drawn once. Otherwise the draws go in their order.
#include <cstring>

#include "platform/gl/GLDevice.h"

namespace gfx9
{
bool CGLDevice::RunTakes(uint32_t type) const
{
    if (type != PT_POINTLIST && type != PT_LINELIST && type != PT_LINESTRIP)
        return false;
    if (m_GeneralOnly || (m_VertexShader && m_PixelShader) || m_Declaration || m_Textures[0])
        return false;
    // x and y lead every vertex of these formats.
    if (!(m_FVF & (FVF_XYZ | FVF_XYZRHW)))
        return false;
    return true;
}

void CGLDevice::RunAppend(uint32_t type, const uint8_t* vertices, uint32_t count, uint32_t stride)
{
    SDrawRun& r = m_Run;
    if (!r.Empty() && (r.fvf != m_FVF || r.stride != stride))
        FlushRun();
    if (r.Empty())
    {
        r.fvf = m_FVF;
        r.stride = stride;
        r.first.assign(vertices, vertices + stride);
        int fogSource;
        // Depth and stencil results, fog and lighting can differ between
        // fragments with the same bytes: such runs keep their order.
        bool lit = m_RS[RS_LIGHTING] && (m_FVF & FVF_NORMAL) && !(m_FVF & FVF_XYZRHW);
        r.uniform = !m_RS[RS_ZENABLE] && !m_RS[RS_STENCILENABLE] && FogMode(&fogSource) == 0 && !lit;
        r.repeatsIdle = !m_RS[RS_ALPHABLENDENABLE] || DrawIsOpaque(vertices, 1, stride);
        r.seenLines.clear();
        r.seenPoints.clear();
    }
    const uint32_t tail = stride - 8;
    if (r.uniform)
        for (uint32_t i = 0; i < count; ++i)
            if (std::memcmp(vertices + static_cast<size_t>(i) * stride + 8, r.first.data() + 8, tail) != 0)
            {
                r.uniform = false;
                break;
            }
    const bool skipRepeats = r.uniform && r.repeatsIdle;
    const bool points = type == PT_POINTLIST;
    std::vector<uint8_t>& out = points ? r.points : r.lines;
    const uint32_t before = static_cast<uint32_t>(out.size() / stride);
    auto position = [&](uint32_t i)
    {
        uint64_t p;
        std::memcpy(&p, vertices + static_cast<size_t>(i) * stride, 8);
        return p;
    };
    auto put = [&](uint32_t i) { out.insert(out.end(), vertices + static_cast<size_t>(i) * stride,
                                            vertices + static_cast<size_t>(i + 1) * stride); };
    if (points)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (!skipRepeats || r.seenPoints.insert(position(i)).second)
                put(i);
    }
    else
    {
        // A strip is its segments one after another, each as a line of its own.
        const bool strip = type == PT_LINESTRIP;
        const uint32_t segments = strip ? (count > 0 ? count - 1 : 0) : count / 2;
        for (uint32_t k = 0; k < segments; ++k)
        {
            uint32_t a = strip ? k : 2 * k, b = a + 1;
            if (skipRepeats && !r.seenLines.insert({position(a), position(b)}).second)
                continue;
            put(a);
            put(b);
        }
    }
    const uint32_t added = static_cast<uint32_t>(out.size() / stride) - before;
    if (added == 0)
        return;
    if (!r.parts.empty() && r.parts.back().points == points)
        r.parts.back().count += added;
    else
        r.parts.push_back({points, before, added});
}

void CGLDevice::FlushRun()
{
    SDrawRun& r = m_Run;
    if (r.Empty())
        return;
    const uint32_t stride = r.stride;
    const size_t lineBytes = r.lines.size();
    std::vector<uint8_t>& all = r.lines;
    all.insert(all.end(), r.points.begin(), r.points.end());
    const uint32_t pointBase = static_cast<uint32_t>(lineBytes / stride);
    glBindBuffer(GL_ARRAY_BUFFER, m_ScratchVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size()), all.data(), GL_STREAM_DRAW);
    auto draw = [&](bool points, uint32_t first, uint32_t count)
    {
        uint32_t at = points ? pointBase + first : first;
        if (!PrepareDraw(all.data() + static_cast<size_t>(at) * stride, count, stride))
            return;
        FeedArrays(nullptr, 0, stride);
        glDrawArrays(points ? GL_POINTS : GL_LINES, static_cast<GLint>(at), static_cast<GLsizei>(count));
    };
    if (r.uniform)
    {
        if (pointBase > 0)
            draw(false, 0, pointBase);
        if (!r.points.empty())
            draw(true, 0, static_cast<uint32_t>(r.points.size() / stride));
    }
    else
        for (const SDrawRun::SPart& part : r.parts)
            draw(part.points, part.first, part.count);
    r.lines.clear();
    r.points.clear();
    r.parts.clear();
    r.seenLines.clear();
    r.seenPoints.clear();
}
}  // namespace gfx9
