// The game-save record of an instance, written and read through a typed byte
// buffer.
#pragma once

#include "core/Value/SValue_Serialise.h"
#include "runtime/Instance/CInstance.h"

class IBuffer;

namespace InstanceSerial
{
using ValueSerial::TYPE_F32;
using ValueSerial::TYPE_S32;
using ValueSerial::TYPE_STRING;
using ValueSerial::TYPE_U32;
}  // namespace InstanceSerial

// False (reported, the buffer half written) when a variable cannot be saved.
bool CInstance_Serialise(CInstance* inst, IBuffer* b);
// False when the buffer ran out or held a broken value.
bool CInstance_Deserialise(CInstance* inst, IBuffer* b);
