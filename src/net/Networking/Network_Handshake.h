// The fixed values of the connection handshake and the packet frame. Every
// peer of the engine uses these same values.
#pragma once
#include <cstdint>

// Server to client on accept: 17 characters and their NUL.
constexpr char NETWORK_GREETING[] = "TessaryNetwork1.0";
constexpr int32_t NETWORK_GREETING_SIZE = 18;
static_assert(sizeof(NETWORK_GREETING) == NETWORK_GREETING_SIZE);

// Client to server: answer word 1, answer word 2, 16, 0.
constexpr uint32_t NETWORK_ANSWER_1 = 0xCAFEF00Du;
constexpr uint32_t NETWORK_ANSWER_2 = 0x7E55A121u;
constexpr int32_t NETWORK_ANSWER_SIZE = 16;

// Server to client: confirmation word 1, confirmation word 2, 12.
constexpr uint32_t NETWORK_CONFIRM_1 = 0x600DF00Du;
constexpr uint32_t NETWORK_CONFIRM_2 = 0x7E55A122u;
constexpr int32_t NETWORK_CONFIRM_SIZE = 12;

// Server to client in place of the greeting when the server is full; no NUL.
constexpr char NETWORK_REFUSAL[] = "NoRoom";
constexpr int32_t NETWORK_REFUSAL_SIZE = 6;
static_assert(sizeof(NETWORK_REFUSAL) == NETWORK_REFUSAL_SIZE + 1);

// Packet frame: magic, header size, payload length, then the payload.
constexpr uint32_t NETWORK_FRAME_MAGIC = 0xDEADC0DEu;
constexpr uint32_t NETWORK_FRAME_HEADER = 12;
// Debugger request: magic, 44, command, length, ...
constexpr uint32_t NETWORK_REQUEST_MAGIC = 0xBE11C0DEu;
constexpr uint32_t NETWORK_REQUEST_SIZE = 44;

// The frame's words travel least significant byte first.
inline uint32_t Network_Word(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void Network_PutWord(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
