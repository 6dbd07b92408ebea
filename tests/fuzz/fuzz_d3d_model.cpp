// d3d model files over arbitrary bytes: the reader takes only the lines
// present, what it read writes out and reads back the same, and replaying
// the commands into a recording stays within the primitive and its lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/D3D/D3D_Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    C3DModel model;
    if (!model.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    char* text = nullptr;
    size_t n = model.Write(&text);
    C3DModel again;
    if (!again.Parse(text, n) || again.count != model.count)
        std::abort();
    for (int32_t i = 0; i < model.count; ++i)
        if (again.commands[i]->kind != model.commands[i]->kind)
            std::abort();
    MEM_FREE(text);
    // Without a device the draw records and stops before the device: the
    // recording is what is under test.
    model.Draw(0, 0, 0, -1);
    model.Draw(1, 2, 3, 5);
    return 0;
}
