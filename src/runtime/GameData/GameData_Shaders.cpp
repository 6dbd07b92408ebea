// Reader of the SHDR chunk: every record is checked through the view and
// handed to the shader table, which compiles it.
#include <vector>

#include "graphics/Shader/Graphics_Shader.h"
#include "runtime/GameData/GameData.h"

bool SHDR_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk SHDR");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size);
    if (view.Failed())
        return false;
    // Sized once up front, because pointers into both vectors are handed on; growing them later
    // would leave those pointers dangling.
    std::vector<SShaderChunkRecord> records(list.count);
    std::vector<std::vector<const char*>> attributes(list.count);
    std::vector<const SShaderChunkRecord*> pointers(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint64_t e = list.At(i);
        // A zero offset marks an empty slot. Its pointer stays null, so later shaders keep their
        // index.
        if (e == 0)
            continue;
        SShaderChunkRecord& r = records[i];
        r.name = view.Text(view.U32(e), "shader name");
        r.kind = view.I32(e + 4);
        for (uint64_t k = 0; k < 8; ++k)
            r.sources[k] = view.Text(view.U32(e + 8 + 4 * k), "shader source");
        uint32_t count = view.U32(e + 40, "attribute count");
        if (view.Failed())
            return false;
        // Checked before the loop, so a corrupt count cannot drive reads past the data; 4ull keeps
        // the product in 64 bits. Three names need the 12 bytes from e + 44.
        if (!view.Contains(e + 44, 4ull * count))
            return view.Fail("shader %u: %u attribute names do not fit", i, count);
        for (uint32_t k = 0; k < count; ++k)
            attributes[i].push_back(view.Text(view.U32(e + 44 + 4ull * k), "attribute name"));
        if (view.Failed())
            return false;
        r.attributeCount = static_cast<int32_t>(count);
        // Taken only after the last push_back, which may move the array.
        r.attributes = attributes[i].data();
        pointers[i] = &r;
    }
    return Shader_Load(pointers.data(), static_cast<int32_t>(list.count));
}
