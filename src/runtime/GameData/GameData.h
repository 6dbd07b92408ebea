// Finding, reading and preparing the game-data container.
//
// The container is kept in one heap block for the whole run and read through
// one bounds-checked view (GameData_View.h). Chunk readers take the view and
// the chunk's body offset and size; they resolve every offset through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/GameData/GameData_View.h"

// Container, options.ini, debug file. False when no game was read: the
// reason was shown, or a quit request stopped the reading.
bool RunnerLoadGame();
void LoadGameHeader(const uint8_t* container, size_t length);  // the header pass
bool LoadGameData();                                           // the main pass over the kept container
bool LoadGameChunks(const uint8_t* container, size_t length);  // the main pass
void LoadDebugChunks(const uint8_t* data, size_t length);      // the debug-information file
bool PrepareGame();

// The reader of one chunk: (view, body offset, body size) -> success.
using GameDataChunkReader = bool (*)(CGameDataView& view, uint32_t body, uint32_t size);


// One chunk of the container, as the last walk found it.
struct SGameDataChunk
{
    uint32_t tag = 0;     // the four tag bytes as a little-endian word
    char name[5] = {};    // the tag as text (unprintable bytes shown as '?')
    uint32_t offset = 0;  // of the tag
    uint32_t body = 0;    // of the body
    uint32_t size = 0;    // of the body
};

// The kept container (null before one was read) and its view. Passing other
// bytes to LoadGameHeader or LoadGameChunks keeps a copy of them instead.
const uint8_t* GameData_Container(size_t* length);
CGameDataView& GameData_View();
void GameData_TakeContainer(std::vector<uint8_t>& bytes);  // keeps the bytes (the vector is left empty)
void GameData_Reset();  // forget the container and everything read from it (tests)

// Checks the frame: "FORM", the size field, every chunk header and body.
// Fills chunks (up to maxChunks) and returns the count, or -1 with the reason.
int GameData_WalkChunks(const uint8_t* data, size_t length, SGameDataChunk* chunks, int maxChunks,
                        std::string* error);

// The chunk with this tag in the kept container, null when there is none.
const SGameDataChunk* GameData_FindChunk(const char* tag);
// The list of a list chunk (as the main pass checked it), or an empty list.
SGameDataList GameData_ChunkList(const char* tag);

// Failure of the last load: the first error met (empty when none).
bool GameData_LoadFailed();
const std::string& GameData_LastError();

// Format of the header: version byte and generation (800, or 700 for GEN7/GENL).
int32_t GameData_FormatVersion();
int32_t GameData_FormatGeneration();

// STRG: the texts by index (bytecode text operands are such indices).
uint32_t GameData_StringCount();
const char* GameData_String(uint32_t index);  // null when out of range
// The same texts as one table by index ("" for an empty slot), which
// bytecode text operands index. It stays at one place while the kept bytes
// do, so code objects made from them may hold it. Null when there is no STRG.
const char* const* GameData_TextTable(int32_t* count);

// CODE entries: name and bytecode, by code index.
uint32_t GameData_CodeCount();
const char* GameData_CodeName(uint32_t index);
const uint8_t* GameData_CodeBytes(uint32_t index, uint32_t* length);
// Lets the script engine's code objects read CODE entries and their debug
// records (the runner installs it at start-up).
void GameData_InstallCodeSource();

// TPAG: the texture-page entry list; TXTR: one texture id per page (-1 none).
SGameDataList GameData_TexturePageEntries();
uint32_t GameData_TexturePageCount();
int32_t GameData_TexturePageTexture(uint32_t page);

// The debug-information file: DBGI list and the script names of its SCPT.
SGameDataList GameData_DebugInfoList();
uint32_t GameData_DebugScriptCount();
const char* GameData_DebugScriptName(uint32_t index);

// The built-in function registration the header pass calls once (with the
// Steam flag); installed by the runner.
using GameDataFunctionRegistration = void (*)(bool steam);
void GameData_SetFunctionRegistration(GameDataFunctionRegistration registration);
bool GameData_HasFunctionRegistration();

// Resolvers of VARI and FUNC names to ids: by default the variable table and
// the function lookup. A null resolver checks the references but keeps their
// words (tests, tools).
using GameDataNameToId = int32_t (*)(const char* name);
void GameData_SetIdResolvers(GameDataNameToId variableId, GameDataNameToId functionId);
void GameData_UseDefaultIdResolvers();

// Header values the start-up needs.
bool GameHeader_Loaded();
const char* GameHeader_Title();
const char* GameHeader_ConfigName();
const char* GameHeader_GameName();     // folder name of the save area
const char* GameHeader_DisplayName();  // the window caption
uint32_t GameHeader_Flags();
int32_t GameHeader_Width();
int32_t GameHeader_Height();
uint8_t GameHeader_DebuggerDisabledByte();
int32_t GameHeader_GameId();
int32_t GameHeader_LastInstanceId();
int32_t GameHeader_LastTileId();
uint64_t GameHeader_FeatureBits();
int32_t GameHeader_SteamAppId();
uint32_t GameHeader_RoomOrderCount();
int32_t GameHeader_RoomOrder(uint32_t index);  // -1 out of range

// Reads a container file: a regular file only (opened without blocking),
// whose first 8 bytes are "FORM" and a size field that matches the file's
// size, all checked before the rest is read. False with the reason.
bool GameData_ReadContainerFile(const std::string& path, std::vector<uint8_t>& out, std::string* why);

// The game name becomes the save area's folder: one folder right below the
// data home. Empty names, ".", "..", names holding "/" or "\\", control bytes,
// or longer than a folder name can be are refused (false, with the reason).
// A header without a name is read, and the game gets no save area.
bool GameData_CheckGameName(const char* name, std::string* why);

// The debug-information file of a game file: its extension replaced by
// ".zddebug", or ".zddebug" appended when the name has none.
std::string GameData_DebugFileName(const std::string& gamePath);
// options.ini beside the game file; empty when the path has no folder.
std::string GameData_OptionsIniName(const std::string& gamePath);

// Ohmling's build links its container in by defining these two symbols
// (from an object library, so that the weak references below resolve).
extern "C" {
extern const uint8_t g_EmbeddedGameData[] __attribute__((weak));
extern const uint32_t g_EmbeddedGameSize __attribute__((weak));
}
