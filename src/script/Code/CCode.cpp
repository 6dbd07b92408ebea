#include "script/Code/CCode.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Error/Code_Error.h"
#include "script/Compiled/Compiled.h"
#include "script/Compiler/Compiler.h"
#include "script/Exec/Code_Execute.h"

namespace
{
// The indexed code objects, newest first. Not run state: each object joins
// when made and leaves when freed, so the list empties itself as the objects
// go; clearing it would orphan those still alive.
struct SCodeIndex
{
    CCode* first = nullptr;
    int32_t count = 0;
};
SCodeIndex g_CodeIndex;

constexpr char kEmptyText[1] = {0};
// Installed by the game data's code loader at start-up.
SCodeSource g_CodeSource;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

CCode* Code_FirstIndexed()
{
    return g_CodeIndex.first;
}

int32_t Code_IndexedCount()
{
    return g_CodeIndex.count;
}

void Code_ListForDebugger(CCode* code)
{
    if (code == nullptr || code->m_Index >= 0)
        return;
    int32_t next = 0;
    for (const CCode* c = g_CodeIndex.first; c != nullptr; c = c->m_pNext)
        if (c->m_Index >= next)
            next = c->m_Index + 1;
    code->m_Index = next;
    code->m_pNext = g_CodeIndex.first;
    g_CodeIndex.first = code;
    ++g_CodeIndex.count;
}

SCodeSource& Code_Source()
{
    return g_CodeSource;
}

bool Code_HasCodeChunk()
{
    return g_CodeSource.present && g_CodeSource.present();
}

void Code_Error_CompileCode(CCode* code, int32_t position, const char* message)
{
    Code_Error_Compile(code ? code->GetText() : "",
                       (code && code->m_Kind == CODE_PROGRAM) ? ECodeTextKind::Program : ECodeTextKind::Expression,
                       position, message);
}

bool Code_HasNativeCode()
{
    return Compiled_GetGameCode() != nullptr;
}

CCode::CCode(const char* text, bool isExpression)
{
    m_Kind = isExpression ? CODE_EXPRESSION : CODE_PROGRAM;
    m_pText = text ? text : kEmptyText;
    m_pVMText = m_pText;
    m_Root.kind = NODE_FRESH;
    m_Root.value = SValue_MakeReal(0);
    m_Constant = SValue_MakeReal(0);
    m_MadeFromText = true;
}

CCode::CCode(int32_t index, bool isExpression)
{
    m_MadeFromText = false;
    m_Index = index;
    m_pText = kEmptyText;
    m_Root.kind = NODE_FRESH;
    m_Root.value = SValue_MakeReal(0);
    m_Constant = SValue_MakeReal(0);

    if (const SCompiledGameCode* game = Compiled_GetGameCode())
    {
        // The index comes from the game data: an index the table lacks
        // leaves the object without code rather than reading past the table.
        if (index >= 0 && index < game->entryCount)
        {
            m_pCompiledEntry = &game->entries[index];
            m_pName = const_cast<char*>(m_pCompiledEntry->name);
        }
    }
    else if (SIndexedCode found; index >= 0 && g_CodeSource.find && g_CodeSource.find(index, &found))
    {
        if (found.bytes)
        {
            m_pCode = new VMBuffer(found.bytes, static_cast<int32_t>(found.length), false);
            m_pCode->m_ppTexts = const_cast<const char**>(found.texts);
            m_pCode->m_TextCount = found.texts ? found.textCount : 0;
            m_pCode->m_TextsOwned = false;
        }
        m_pName = const_cast<char*>(found.name);
        if (found.debug)
            m_pDebugInfo = new VMBuffer(found.debug, static_cast<int32_t>(found.debugLength), false);
    }

    m_pVMText = m_pText;
    m_Compiled = true;
    m_Kind = isExpression ? CODE_EXPRESSION : CODE_PROGRAM;
    if (index >= 0)
    {
        m_pNext = g_CodeIndex.first;
        g_CodeIndex.first = this;
        ++g_CodeIndex.count;
    }
}

CCode::~CCode()
{
    // Text code is in the list only when it was listed for the debugger.
    if (m_Index >= 0)
    {
        for (CCode** link = &g_CodeIndex.first; *link; link = &(*link)->m_pNext)
            if (*link == this)
            {
                *link = m_pNext;
                --g_CodeIndex.count;
                break;
            }
    }
    // A failed compile leaves a partial tree too; the constant of kind 3 is
    // the root's own value, anything else is separate.
    SCodeNode::FreeTree(&m_Root, false);
    if (m_Kind != CODE_CONSTANT)
        SValue_Free(&m_Constant);
    delete m_pCode;
    delete m_pDebugInfo;
    if (m_OwnsVMText)
        MEM_FREE(const_cast<char*>(m_pVMText));
    if (m_OwnsName)
        MEM_FREE(m_pName);
}

bool CCode::Compile(const char* name)
{
    // The name is a private copy with every blank turned into "_".
    if (name == nullptr)
    {
        if (m_OwnsName)
            MEM_FREE(m_pName);
        m_pName = nullptr;
        m_OwnsName = false;
    }
    else
    {
        size_t length = std::strlen(name);
        if (!m_OwnsName || m_pName == nullptr || MemoryManager::Room(m_pName) < length + 1)
        {
            if (m_OwnsName)
                MEM_FREE(m_pName);
            m_pName = static_cast<char*>(MEM_ALLOC(length + 1));
            m_OwnsName = true;
        }
        for (size_t i = 0; i <= length; ++i)
            m_pName[i] = IsBlank(name[i]) ? '_' : name[i];
    }

    if (m_Compiled)
    {
        Code_Error_CompileCode(this, 0, "Internal Error: Recompiling compiled code.");
        return false;
    }

    SLexTokenList lexed;
    SCodeTokenList tokens;
    bool ok = Code_Phase1(this, &lexed) && Code_Phase2(this, &lexed, &tokens) &&
              (m_Kind == CODE_PROGRAM ? Code_Phase3_Program(this, &tokens, &m_Root)
                                      : Code_Phase3_Expression(this, &tokens, &m_Root)) &&
              Code_Phase4(this, &m_Root);
    Code_Phase1_FreeTokens(&lexed);
    Code_Phase2_FreeTokens(&tokens);
    if (!ok)
        return false;  // the partial tree stays under the root until the object goes

    if (m_Kind == CODE_EXPRESSION && m_Root.kind == NODE_CONSTANT)
    {
        m_Kind = CODE_CONSTANT;
        m_Constant = m_Root.value;  // shared with the tree, which owns it
    }
    m_Compiled = true;

    if (Code_ExecuteThroughVM())
    {
        if (m_OwnsVMText)
            MEM_FREE(const_cast<char*>(m_pVMText));
        m_pVMText = MEM_STRDUP(m_pText ? m_pText : "");
        m_OwnsVMText = true;
        if (m_Kind != CODE_CONSTANT)
            Code_Compile_Generate(this);
        if (m_pCode && m_pCode->m_Size == 0)
        {
            delete m_pCode;
            m_pCode = nullptr;
        }
    }
    return true;
}
