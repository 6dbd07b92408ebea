// The text forms of the containers. Stacks, queues, lists, priority queues
// and grids are binary records shown as upper-case hexadecimal; maps are
// F:K:V elements joined by commas. Texts come from files and the network:
// a record whose counts or lengths do not fit the bytes it holds is refused
// like one with the wrong header, and the container keeps its content.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class CStream;

// Record headers.
constexpr int32_t DS_RECORD_STACK = 101;
constexpr int32_t DS_RECORD_QUEUE = 201;
constexpr int32_t DS_RECORD_LIST = 301;
constexpr int32_t DS_RECORD_PRIORITY = 501;
constexpr int32_t DS_RECORD_GRID = 601;

// One value record: the kind word, then the real, the text or the rows.
void DS_WriteValue(CStream* stream, const SValue* value);
// Reads one value record into v (released by the caller as usual). False
// when a length or count is more than the stream still holds or arrays nest
// too deep.
bool DS_ReadValue(SValue* v, CStream* stream);

// The hexadecimal text of a stream's bytes before its position (a new
// memory-manager text; "" for none).
char* DS_StreamText(const CStream* stream);
// Decodes a record text and reads its header; false when it is not `header`.
bool DS_OpenRecord(CStream* stream, const char* text, int32_t header);
// A count read from a record: false unless 0 <= count and each of the
// count items (at least bytesEach bytes apiece) can still be in the stream.
bool DS_ReadCount(CStream* stream, int32_t* count, int64_t bytesEach);

// The real's bytes from the most significant, two digits each, stopping
// once the remaining bytes are 0 (nothing for 0). Gives the end of the digits.
char* DS_HexFromDouble(char* out, double value);
// The digit pairs up to ":" or "," or the end as a new text; the cursor
// moves to that stop.
char* DS_HexToString(const char** cursor);
// The digit pairs up to ":" or "," or the end as the high bytes of a real;
// the cursor stops on that stop.
double DS_HexToDouble(const char** cursor);
