// What the audio fuzz targets share: OpenAL Soft on its silent output (no
// sound card here; buffers are still made) and a quiet debug console.
#pragma once
#include <cstdlib>

#include "core/Console/Console.h"
#include "platform/openal/OpenAL.h"

inline void FuzzAudio_Init()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    // Never destroyed: code that runs at exit may still write to it.
    static tagIConsole* quiet = new tagIConsole;
    DebugConsole = quiet;
    OpenAL().AlutInit();
}

// Deletes a buffer the input made and clears the errors it left.
inline void FuzzAudio_Drop(uint32_t buffer)
{
    IOpenAL& al = OpenAL();
    al.AlutGetError();
    al.GetError();
    if (buffer != 0)
        al.DeleteBuffers(1, &buffer);
    al.GetError();
}
