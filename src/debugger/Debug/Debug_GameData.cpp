// The game-data blob of the debugger's command 2: the code blocks with
// their bytecode, the objects and their events, the scripts and the names a
// client needs to read bytecode (functions, variables, strings).
#include <cstring>

#include "core/Function/Code_Function.h"
#include "core/Variable/Code_Variable.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "debugger/Debug/Debug_Records.h"
#include "net/Networking/Network_Handshake.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "script/Code/CCode.h"
#include "script/Script/Script_Main.h"
#include "script/VM/VM.h"

namespace
{
// The four characters in reading order, so the bytes spell the tag.
void Tag(CDebugReply* reply, const char* tag)
{
    reply->Bytes(tag, 4);
}

// Every event is listed with its code id twice: once as the code, once as
// what breakpoints name it by.
void WriteCodeRef(CDebugReply* reply, const CCode* code)
{
    int32_t id = code ? code->m_Index : -1;
    reply->U32(static_cast<uint32_t>(id));
    reply->U32(static_cast<uint32_t>(id));
    Debug_WriteString(reply, code ? code->m_pName : nullptr);
}

// The object's own events of types 0 to 10, each type's in subtype order.
void WriteObject(const CObject* object, CDebugReply* reply)
{
    reply->U32(static_cast<uint32_t>(object->m_Index));
    reply->U32(object->m_Flags & 7u);  // bit 0 solid, bit 1 visible, bit 2 persistent
    reply->U32(static_cast<uint32_t>(object->m_SpriteIndex));
    reply->U32(static_cast<uint32_t>(object->m_MaskIndex));
    reply->U32(static_cast<uint32_t>(object->m_Depth));
    reply->U32(static_cast<uint32_t>(object->m_ParentIndex));
    Debug_WriteString(reply, object->GetName());
    for (int32_t type = 0; type < 11; ++type)
    {
        int32_t count = reply->Placeholder();
        uint32_t listed = 0;
        for (int32_t number = 0; number < object->m_Events[type].count; ++number)
            if (const CEvent* event = object->GetEvent(type, number))
            {
                reply->U32(static_cast<uint32_t>(number));
                WriteCodeRef(reply, event->code);
                ++listed;
            }
        reply->Patch(count, listed);
    }
}
}  // namespace

void Debug_WriteCode(CDebugReply* reply)
{
    Tag(reply, "EDOC");
    reply->U32(static_cast<uint32_t>(Code_IndexedCount()));
    for (const CCode* code = Code_FirstIndexed(); code != nullptr; code = code->m_pNext)
    {
        reply->U32(static_cast<uint32_t>(code->m_Index));
        Debug_WriteString(reply, code->m_pName);
        const VMBuffer* bytecode = code->m_pCode;
        if (bytecode && bytecode->m_pData)
            Debug_WriteBytes(reply, bytecode->m_pData, bytecode->m_Size);
        else
            Debug_WriteBytes(reply, nullptr, 0);
    }
}

void Debug_WriteObjects(CDebugReply* reply)
{
    Tag(reply, "_JBO");
    int32_t count = reply->Placeholder();
    uint32_t listed = 0;
    if (CIndexHash<CObject>* table = Object_Table())
        for (auto* node = table->First(); node != nullptr; node = table->Next(node), ++listed)
            WriteObject(node->value, reply);
    reply->Patch(count, listed);
}

void Debug_WriteScripts(CDebugReply* reply)
{
    Tag(reply, "TRCS");
    int32_t count = reply->Placeholder();
    uint32_t listed = 0;
    for (int32_t i = 0; i < Script_Count(); ++i)
    {
        CScript* script = Script_Get(i);
        const CCode* code = script ? script->GetCode() : nullptr;
        if (code == nullptr || code->m_Index < 0)
            continue;
        reply->U32(static_cast<uint32_t>(code->m_Index));
        reply->U32(static_cast<uint32_t>(code->m_Index));
        Debug_WriteString(reply, script->GetName());
        ++listed;
    }
    reply->Patch(count, listed);
}

void Debug_WriteNames(CDebugReply* reply)
{
    Tag(reply, "CNUF");
    reply->U32(static_cast<uint32_t>(Code_Function_Count()));
    for (int32_t i = 0; i < Code_Function_Count(); ++i)
        Debug_WriteString(reply, Code_Function_Entry(i)->name);

    reply->U32(static_cast<uint32_t>(Variable_BuiltIn_Count()));
    for (int32_t i = 0; i < Variable_BuiltIn_Count(); ++i)
        Debug_WriteString(reply, Variable_BuiltIn_Name(i));

    reply->U32(static_cast<uint32_t>(Code_Variable_Count()));
    for (int32_t i = 0; i < Code_Variable_Count(); ++i)
    {
        const char* name = Code_Variable_GetName(VARIABLE_NAMED_BASE + i);
        int32_t builtin = Variable_BuiltIn_Find(name);
        reply->U32(static_cast<uint32_t>(builtin >= 0 ? builtin : VARIABLE_NAMED_BASE + i));
        Debug_WriteString(reply, name);
    }

    // Loaded bytecode's text operands are indices into the game data's
    // string table (table 0), so each string's operand value is its index.
    uint32_t strings = GameData_StringCount();
    reply->U32(0);
    reply->U32(strings);
    for (uint32_t i = 0; i < strings; ++i)
    {
        reply->U32(i);
        Debug_WriteString(reply, GameData_String(i));
    }
}

void Debug_SendGameData(zdSocket* connection, CDebugReply* reply)
{
    // The client reads the code as it is, never the break words.
    bool armed = VM_BreakpointsArmed();
    VM_DisarmBreakpoints();
    reply->U32(NETWORK_REQUEST_MAGIC);
    reply->U32(NETWORK_REQUEST_SIZE);
    reply->U32(2);
    Tag(reply, "_REV");
    reply->U32(1);
    Debug_WriteCode(reply);
    Debug_WriteObjects(reply);
    Debug_WriteScripts(reply);
    Debug_WriteNames(reply);
    if (armed)
        VM_ArmBreakpoints();
    if (connection)
        reply->Send(connection);
}
