// Code objects: one piece of TQL code that the engine can run, either born
// compiled from a code index of the game data (native function or bytecode)
// or compiled at run time from text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/State/State.h"
#include "core/Value/SValue.h"

struct SCompiledCodeEntry;

// Kinds of code object.
constexpr int32_t CODE_PROGRAM = 1;
constexpr int32_t CODE_EXPRESSION = 2;
constexpr int32_t CODE_CONSTANT = 3;

// Parse-tree node kinds.
constexpr int32_t NODE_EMPTY_PROGRAM = -2;
constexpr int32_t NODE_FRESH = -1;  // also the empty statement (a lone ";")
constexpr int32_t NODE_CONSTANT = 5;
constexpr int32_t NODE_CALL = 6;
constexpr int32_t NODE_VARIABLE = 7;           // instance expression, then up to two indices
constexpr int32_t NODE_VARIABLE_CONSTANT = 8;  // instance in the instance field (tree pass)
constexpr int32_t NODE_IF = 13;
constexpr int32_t NODE_WHILE = 16;
constexpr int32_t NODE_DO = 17;
constexpr int32_t NODE_FOR = 18;
constexpr int32_t NODE_REPEAT = 20;
constexpr int32_t NODE_EXIT = 21;
constexpr int32_t NODE_BREAK = 22;
constexpr int32_t NODE_CONTINUE = 23;
constexpr int32_t NODE_WITH = 24;
constexpr int32_t NODE_RETURN = 25;
constexpr int32_t NODE_SWITCH = 26;
constexpr int32_t NODE_CASE = 27;
constexpr int32_t NODE_DEFAULT = 28;
constexpr int32_t NODE_VAR = 29;
constexpr int32_t NODE_GLOBALVAR = 30;
constexpr int32_t NODE_CASE_CONSTANT = 31;  // tree pass
constexpr int32_t NODE_ASSIGN = 101;        // id: the assignment token
constexpr int32_t NODE_BLOCK = 1000;
constexpr int32_t NODE_UNARY = 1010;   // id: the operator token
constexpr int32_t NODE_BINARY = 1011;  // id: the operator token

// One node of a parse tree. Children sit contiguously in one memory-manager
// block, which several nodes may share after the tree pass copies a node.
struct SCodeNode
{
    int32_t kind;
    int32_t id;        // function id, variable id, operator token or statement detail
    int32_t instance;  // constant instance code / object index of a variable
    SValue value;      // the constant of a constant node
    int32_t childCount;
    SCodeNode* children;
    int32_t position;  // byte offset of the node's token in the source

    // Releases any subtree, then makes the node fresh at the position.
    static void Init(SCodeNode* node, int32_t position);
    // Releases a whole tree: values depth first, then every distinct child
    // block once; the root itself only when freeRoot is set.
    static void FreeTree(SCodeNode* node, bool freeRoot);
    static void FreeValues(SCodeNode* node);
    // Deep copy of source into destination (a private text, new child
    // blocks); the destination's old children are released first unless
    // they are the source's.
    static void Copy(SCodeNode* destination, const SCodeNode* source);
};

// A block of bytecode or debug records. Buffers of indexed code objects are
// views into the game data and own nothing.
class VMBuffer
{
public:
    VMBuffer() = default;
    VMBuffer(const uint8_t* data, int32_t size, bool owned);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    int32_t m_Size = 0;        // bytes
    uint8_t* m_pData = nullptr;
    bool m_Owned = true;       // false for views into the game data
    // The texts that .s operands index: for generated code a table of the
    // buffer (the texts belong to the code object's tree), else none here.
    const char** m_ppTexts = nullptr;
    int32_t m_TextCount = 0;
    bool m_TextsOwned = true;  // false: a table shared by every buffer of the game data
    // The VM's check of the code: 0 not yet, 1 sound, -1 bad at m_BadOffset.
    int8_t m_Verified = 0;
    int32_t m_BadOffset = -1;
    // The VM's decoded form of the code, made when it first runs.
    struct SVMDecoded* m_pDecoded = nullptr;
};

// The code generator's growable buffer; while written, m_Size is the capacity.
class VMWriteBuffer : public VMBuffer
{
public:
    explicit VMWriteBuffer(int32_t initialCapacity);
    void Reserve(int32_t bytes);
    void Emit(int32_t count, ...);  // count 32-bit words
    void EmitDouble(double value);  // low word first
    void EmitInt(int32_t value);
    void EmitInt64(int64_t value);  // low word first
    void EmitBool(bool value);
    int32_t Written() const { return static_cast<int32_t>(m_pWrite - m_pData); }
    // Ends writing: the size becomes the number of bytes written.
    void Finish();

    uint8_t* m_pWrite = nullptr;
};

class CCode
{
public:
    CCode(const char* text, bool isExpression);  // uncompiled, from text
    CCode(int32_t index, bool isExpression);     // compiled, from a code index
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    bool Compile(const char* name);
    const char* GetText() const { return m_pText; }

    CCode* m_pNext = nullptr;  // the global list of indexed code objects
    int32_t m_Kind = CODE_PROGRAM;
    bool m_Compiled = false;
    const char* m_pText = "";  // not owned
    SCodeNode m_Root{};
    SValue m_Constant{};       // kind 3: the root node's value itself (the tree owns it)
    VMBuffer* m_pCode = nullptr;
    VMBuffer* m_pDebugInfo = nullptr;
    const char* m_pVMText = nullptr;  // own copy once bytecode is generated; else = m_pText
    char* m_pName = nullptr;          // own copy for text code; the table's name otherwise
    int32_t m_Index = -1;
    const SCompiledCodeEntry* m_pCompiledEntry = nullptr;
    bool m_MadeFromText = false;

private:
    bool m_OwnsName = false;
    bool m_OwnsVMText = false;
};

// Global list of indexed code objects, newest first (the remote debugger walks it).
CCode* Code_FirstIndexed();
int32_t Code_IndexedCount();
// A game made of source texts has no code indices: its events and scripts
// join the list under the next free id, so the debugger can name them.
void Code_ListForDebugger(CCode* code);

// The bytecode the game data holds for one code index.
struct SIndexedCode
{
    const uint8_t* bytes = nullptr;  // null: the index has no bytecode
    uint32_t length = 0;
    const char* name = nullptr;
    const uint8_t* debug = nullptr;  // its debug records, null when none
    uint32_t debugLength = 0;        // bytes
    // The table its text operands index, shared by all code of the game data.
    const char* const* texts = nullptr;
    int32_t textCount = 0;
};

// Where code objects made from an index find their bytecode. The game
// data's code loader (runtime) installs it; without it the game data has
// no code chunk and no index has bytecode.
struct SCodeSource
{
    bool (*present)() = nullptr;                               // a CODE chunk is loaded (by the world's loader)
    bool (*find)(int32_t index, SIndexedCode* out) = nullptr;  // false: no such index (the chunk is the world's)
};
SCodeSource& Code_Source();

// The CODE-chunk flag: the loaded game data has a CODE chunk.
bool Code_HasCodeChunk();

// The native-code flag: set once the game's native code table is registered.
bool Code_HasNativeCode();

// Records a compile error of the code object (first error wins), worded
// for a program or an expression by the object's kind.
void Code_Error_CompileCode(CCode* code, int32_t position, const char* message);

// ---- the 16 argument slots (argument0 .. argument15) ----
constexpr int32_t CODE_ARGUMENT_COUNT = 16;
// Windows come in blocks of 64 (24 KB); see Code_Arguments.cpp.
constexpr int32_t CODE_ARGUMENT_BLOCK_WINDOWS = 64;
struct SArgumentBlock
{
    SValue slots[CODE_ARGUMENT_BLOCK_WINDOWS * CODE_ARGUMENT_COUNT];
    SArgumentBlock* below;
    SArgumentBlock* above;
};
// The slots of the code running now: a window of 16 in a stack of them, one
// a script call deep, so a call opens a fresh window instead of saving the
// caller's slots. Every slot of a window above the open one reads real 0;
// blocks of windows never move, so a slot's address holds while its window
// is open. The stack is the script layer's run state, and the VM's loop
// reads its fields by name on every call.
class CArgumentSlots
{
public:
    CArgumentSlots();
    CArgumentSlots(const CArgumentSlots&) = delete;
    CArgumentSlots& operator=(const CArgumentSlots&) = delete;

    SValue& operator[](int32_t i) const { return m_pWindow[i]; }
    SValue* begin() const { return m_pWindow; }
    SValue* end() const { return m_pWindow + CODE_ARGUMENT_COUNT; }
    // The window above (every slot real 0) is open; Close goes back down
    // once the slots of the window left read real 0 again.
    void Open()
    {
        if (m_pWindow == m_pLast)
            OpenBlock();
        else
            m_pWindow += CODE_ARGUMENT_COUNT;
    }
    void Close()
    {
        if (m_pWindow == m_pFirst)
            CloseBlock();
        else
            m_pWindow -= CODE_ARGUMENT_COUNT;
    }
    // As a run starts: every slot real 0 and the first window open, also
    // after a run that ended inside script calls (a runtime error).
    void Reset();

    SValue* m_pWindow;
    SValue* m_pFirst;  // the first and last windows of the open one's block
    SValue* m_pLast;
    // The argument count of the script call in progress (argument_count).
    int32_t m_Count = 0;
    // 1 + the last slot that may hold anything but real +0: a
    // bound kept by everything that writes the slots, so a script call saves
    // and clears only those. Code_CountArguments finds it again by looking.
    int32_t m_InUse = 0;

private:
    friend void Code_TrimArguments();
    void OpenBlock();
    void CloseBlock();
    SArgumentBlock* m_pOpenBlock;
    SArgumentBlock m_FirstBlock;
};
extern TLayerState<CArgumentSlots> g_Arguments;
int32_t Code_CountArguments();
// A write to slot index is coming.
inline void Code_ArgumentWritten(int32_t index)
{
    if (index >= g_Arguments.m_InUse)
        g_Arguments.m_InUse = index + 1;
}

// Opens a window of slots holding copies of the caller's slots in use, and
// closes it on destruction: the caller's slots come back as they were. Set
// fills the first n and zeroes the rest.
class SArgumentScope
{
public:
    SArgumentScope();
    ~SArgumentScope();
    SArgumentScope(const SArgumentScope&) = delete;
    SArgumentScope& operator=(const SArgumentScope&) = delete;
    void Set(int32_t count, const SValue* values);

private:
    int32_t m_SavedCount;
    int32_t m_SavedInUse;
};

void Code_FreeArguments();
// Frees the windows' blocks kept above the first one's spare, when no call
// is open in them (between steps).
void Code_TrimArguments();

// ---- compiler services (the bytecode generator fills this in) ----
// The bytecode generator for a compiled program or expression: hands the
// finished code and debug buffers to the object (null when empty).
void Code_Compile_Generate(CCode* code);
