// The asynchronous events that a test's asynchronous pass fires, each with
// what async_load held while it ran.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Http/Http.h"

namespace testsupport
{
struct SAsyncEvent
{
    int32_t subtype = 0;
    std::map<std::string, std::string> texts;
    std::map<std::string, double> reals;
};

inline std::vector<SAsyncEvent>& AsyncEvents()
{
    static std::vector<SAsyncEvent> events;
    return events;
}

// The fire procedure to hand HTTP_ProcessCompleted: records the event.
inline void CaptureAsyncEvent(int32_t subtype)
{
    SAsyncEvent e;
    e.subtype = subtype;
    CDS_Map* map = DS_MapTable.Get(Http_AsyncLoad());
    ASSERT_NE(map, nullptr);
    for (CDS_MapElement* el = map->FindFirst(); el; el = map->FindNext(&el->key))
    {
        std::string key = SValue_AsText(&el->key);
        if (SValue_IsString(&el->value))
            e.texts[key] = SValue_AsText(&el->value);
        else
            e.reals[key] = SValue_AsReal(&el->value);
    }
    AsyncEvents().push_back(e);
}
}  // namespace testsupport
