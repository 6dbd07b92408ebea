#include "runner/Runner/Runner_RemoteDebugHost.h"

#include "debugger/Debug/Debug_NetworkInterface.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"

namespace
{
// The object's own events of types 0 to 10 in subtype order.
void ForEachObject(DebugObjectVisitProc visit, void* user)
{
    CIndexHash<CObject>* table = Object_Table();
    if (table == nullptr)
        return;
    SDebugObject record;
    for (auto* node = table->First(); node != nullptr; node = table->Next(node))
    {
        const CObject* object = node->value;
        record.index = object->m_Index;
        record.flags = object->m_Flags & 7u;
        record.sprite = object->m_SpriteIndex;
        record.mask = object->m_MaskIndex;
        record.depth = object->m_Depth;
        record.parent = object->m_ParentIndex;
        record.name = object->GetName();
        for (int32_t type = 0; type < 11; ++type)
        {
            record.events[type].clear();
            for (int32_t number = 0; number < object->m_Events[type].count; ++number)
                if (const CEvent* event = object->GetEvent(type, number))
                    record.events[type].push_back({number, event->code});
        }
        visit(record, user);
    }
}
}  // namespace

void Runner_InstallRemoteDebugHost(SDebugHost& host)
{
    // Object -1 reads as object index 0 but takes no object's defaults and
    // keeps no pointer to an object that a restart may free.
    host.makeScratchInstance = [] { return new CInstance(0, 0, 0, -1, false); };
    host.freeScratchInstance = [](CInstance* instance) { delete instance; };
    host.forEachObject = ForEachObject;
    host.stringCount = GameData_StringCount;
    host.string = GameData_String;
}
