// The command line: its text and the tokenizer and parser that set the
// run's flags (Run_Flags.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/Run/Run_Flags.h"

constexpr size_t COMMAND_LINE_SIZE = 8192;
constexpr size_t COMMAND_TOKEN_SIZE = 4096;

extern char g_CommandLine[COMMAND_LINE_SIZE];

// Joins argv into one command line; arguments holding separators or bytes
// of 0x80 and above are quoted so that the tokenizer gives them back whole.
// False (with the reason in *error) when an argument cannot be carried as
// written: it holds a double quote, or the line would be cut inside it.
bool Runner_BuildCommandLine(int argc, char** argv, char* out, size_t outSize, std::string* error = nullptr);

const char* GetNextCommandLineToken(const char* position, const char* text = nullptr);
// The token the last call read (empty when none was left).
const char* Runner_CommandToken();
void ParseCommandLine(const char* text);
// Why the parsed command line cannot be used (a file option whose name was
// cut, is missing or is another option); null when it can.
const char* Runner_CommandLineError();
void Runner_ResetCommandLineState();  // forget flags, game path and the error
