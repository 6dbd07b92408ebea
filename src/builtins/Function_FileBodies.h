// Bodies of the "File.." group shared between its files.
#pragma once
#include <string>

#include "builtins/Function_Frame.h"

// The real path of an existing script file, save area first, then the
// program folder; "" when it is in neither.
std::string File_ExistingPath(const char* name);

// Reports that a whole-file write of the script name failed (buffer_save,
// ini_close, ...): such a write replaces a file only once whole, so the
// file is as it was.
void File_TellFailedSave(const char* name);

// JSON text to and from data-structure maps (Function_Json.cpp).
void F_JsonEncode(FUNCTION_ARGS);
void F_JsonDecode(FUNCTION_ARGS);

#define FILE_HANDLE_BODIES(X)                                                               \
    X(F_FileBinOpen) X(F_FileBinRewrite) X(F_FileBinClose) X(F_FileBinSize) X(F_FileBinPosition) \
    X(F_FileBinSeek) X(F_FileBinReadByte) X(F_FileBinWriteByte) X(F_FileTextOpenFromString)     \
    X(F_FileTextOpenRead) X(F_FileTextOpenWrite) X(F_FileTextOpenAppend) X(F_FileTextClose)     \
    X(F_FileTextReadString) X(F_FileTextReadReal) X(F_FileTextReadln) X(F_FileTextEof)          \
    X(F_FileTextEoln) X(F_FileTextWriteString) X(F_FileTextWriteReal) X(F_FileTextWriteln)      \
    X(F_FileOpenRead) X(F_FileOpenWrite) X(F_FileOpenAppend) X(F_FileClose) X(F_FileReadString) \
    X(F_FileReadReal) X(F_FileReadln) X(F_FileEof) X(F_FileWriteString) X(F_FileWriteReal)      \
    X(F_FileWriteln)
#define FILE_DECLARE_BODY(name) void name(FUNCTION_ARGS);
FILE_HANDLE_BODIES(FILE_DECLARE_BODY)
#undef FILE_DECLARE_BODY
