// Our interpreter of the MCI command strings that the sound layer and
// scripts send: a closed set of commands for MP3 files ("mpegvideo", played
// through libmpg123 on a worker thread into an OpenAL source) and a CD
// device that has no drive. Anything else is refused with an error code;
// nothing is ever handed to a shell.
#pragma once
#include <cstdint>

namespace MCI
{
constexpr int32_t OK = 0;
constexpr int32_t UNRECOGNISED = 301;
constexpr int32_t NOT_OPEN = 302;
constexpr int32_t FILE_NOT_FOUND = 303;
constexpr int32_t CANNOT_PLAY = 304;
constexpr int32_t ALIAS_IN_USE = 305;
constexpr int32_t NO_DISC = 306;
constexpr int32_t NO_AUDIO = 307;
constexpr int32_t TOO_MANY = 308;
constexpr int32_t BAD_NUMBER = 309;
constexpr int32_t BAD_NAME = 310;
constexpr int32_t OUT_OF_RANGE = 311;
// Open mpegvideo devices at one time.
constexpr int32_t MAX_DEVICES = 32;
}  // namespace MCI

class IMci
{
public:
    virtual ~IMci() = default;
    // 0 or an error code. The answer, when a buffer is given, holds at most
    // answerSize - 1 characters and a terminator ("" for no answer).
    virtual int32_t SendString(const char* command, char* answer, int32_t answerSize) = 0;
    // The error's text, cut to fit; false (and "") for an unknown code.
    virtual bool GetErrorString(int32_t code, char* text, int32_t size) = 0;
};

// The interpreter in use: ours unless a test installed another.
IMci& Mci();
// Installs a replacement (null: back to ours); returns the previous.
IMci* Mci_Install(IMci* mci);

// Closes every open device and stops the worker (shutdown; tests).
void Mci_CloseAll();
// Called with the real path of every file about to be opened (tests).
void Mci_SetOpenObserver(void (*observer)(const char* realPath));
// Runs the MP3 worker's round at once: tests that render a loopback device
// faster than real time keep the sources fed this way.
void Mci_ServiceNow();
