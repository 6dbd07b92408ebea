// Every container reader over arbitrary text; whatever a reader takes is
// written, read into a new container and written again, which must give
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/CDS_Priority.h"
#include "core/DataStructures/CDS_Queue.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/Memory/MemoryManager.h"

namespace
{
std::string Take(char* text)
{
    std::string s = text ? text : "";
    MEM_FREE(text);
    return s;
}

template <class C, class... Make>
void RoundTrip(const char* text, Make... make)
{
    C first(make...);
    if (!first.Read(text))
        return;
    std::string written = Take(first.Write());
    C second(make...);
    if (!second.Read(written.c_str()))
        std::abort();  // the writer's own text was refused
    if (Take(second.Write()) != written)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Texts are NUL-terminated, as scripts pass them.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    const char* t = text.c_str();
    RoundTrip<CDS_Stack>(t);
    RoundTrip<CDS_Queue>(t);
    RoundTrip<CDS_List>(t);
    RoundTrip<CDS_Priority>(t);
    RoundTrip<CDS_Grid>(t, 1, 1);
    RoundTrip<CDS_Map>(t);
    return 0;
}
