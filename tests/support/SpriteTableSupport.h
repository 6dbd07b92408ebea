// The real sprite table filled with sprites of a given geometry and no
// pixels (no device needed): what the instances' boxes and collisions read.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "graphics/Sprite/Sprite.h"
#include "runtime/Instance/Instance_Main.h"

namespace testsupport
{
// The table holds these sprites at their indices; the slots between stay
// empty (no sprite there).
inline void LoadSprites(const std::map<int32_t, SInstanceSpriteInfo>& sprites)
{
    const int32_t count = sprites.empty() ? 0 : sprites.rbegin()->first + 1;
    std::vector<SSpriteChunkRecord> records(static_cast<size_t>(count > 0 ? count : 0));
    std::vector<const SSpriteChunkRecord*> pointers(records.size(), nullptr);
    for (const auto& [index, info] : sprites)
    {
        if (index < 0)
            continue;
        SSpriteChunkRecord& r = records[static_cast<size_t>(index)];
        r = SSpriteChunkRecord{};
        r.name = "";
        r.width = info.width;
        r.height = info.height;
        r.left = info.bbox_left;
        r.right = info.bbox_right;
        r.top = info.bbox_top;
        r.bottom = info.bbox_bottom;
        r.precise = info.precise;
        r.xOrigin = info.xorigin;
        r.yOrigin = info.yorigin;
        r.frameCount = info.frames;
        pointers[static_cast<size_t>(index)] = &r;
    }
    Sprite_Load(pointers.data(), count);
}

// count sprites of the same geometry, at 0 .. count - 1.
inline void LoadUniformSprites(int32_t count, const SInstanceSpriteInfo& info)
{
    std::map<int32_t, SInstanceSpriteInfo> sprites;
    for (int32_t i = 0; i < count; ++i)
        sprites[i] = info;
    LoadSprites(sprites);
}
}  // namespace testsupport
