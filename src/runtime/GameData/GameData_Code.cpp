// The CODE loader: what a code object made from an index reads of the game
// data, its bytecode and name from CODE and its records from the debug file.
#include <cstring>

#include "runtime/GameData/GameData.h"
#include "script/Code/CCode.h"

namespace
{
bool CodeChunkPresent()
{
    // The data writer leaves CODE empty when the game has no bytecode.
    const SGameDataChunk* chunk = GameData_FindChunk("CODE");
    return chunk != nullptr && chunk->size > 0;
}

bool FindCode(int32_t index, SIndexedCode* out)
{
    if (index < 0 || static_cast<uint32_t>(index) >= GameData_CodeCount())
        return false;
    *out = SIndexedCode{};
    out->bytes = GameData_CodeBytes(static_cast<uint32_t>(index), &out->length);
    out->name = GameData_CodeName(static_cast<uint32_t>(index));
    out->texts = GameData_TextTable(&out->textCount);
    // The debug file's records for this index (already checked by its reader).
    SGameDataList info = GameData_DebugInfoList();
    if (uint32_t at = info.At(static_cast<uint32_t>(index)); at != 0 && info.view)
    {
        const uint8_t* data = info.view->Data();
        uint32_t words = 0;
        std::memcpy(&words, data + at, 4);
        out->debug = data + at + 4;
        out->debugLength = words * 4;
    }
    return true;
}
}  // namespace

void GameData_InstallCodeSource()
{
    SCodeSource& source = Code_Source();
    source.present = CodeChunkPresent;
    source.find = FindCode;
}
