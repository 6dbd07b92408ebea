// File handles of the "File.." group: binary files, text files and the
// single legacy file. Files opened for reading are read whole into memory
// and read from there; every other open file is a stream. Every name goes
// through the sandbox and its one safe open, and every write lands in the
// save area: a file that exists only in the program folder is copied there
// before it is changed. A file opened to be written anew is written beside
// the old one, which it replaces only when closed with every byte written;
// a new file is written under its own name from the open. A write that
// fails is told once, with what became of the file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/Function_Args.h"
#include "builtins/Function_FileBodies.h"
#include "builtins/Builtins.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/File/MemFile.h"
#include "core/File/Support_File.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"

namespace
{
constexpr int32_t FILE_SLOTS = 32;

struct SBinaryFileSlot
{
    std::string path;
    int32_t mode = 0;  // 0 read (reader), 1 write, 2 read and write (stream)
    SMemFile* reader = nullptr;
    FILE* stream = nullptr;
    SLoadSaveReplace replace;  // a file written anew, until closed
    bool failTold = false;     // a failed write was reported
    bool inUse = false;
};

struct STextFileSlot
{
    std::string path;
    int32_t mode = 0;  // 0 free, 1 read (reader), 2 write (stream)
    SMemFile* reader = nullptr;
    FILE* stream = nullptr;
    SLoadSaveReplace replace;  // a file written anew, until closed
    bool failTold = false;     // a failed write was reported
};

// Slot 0 of the binary table is never handed out; text slot 0 is the
// legacy file, always a stream.
struct SFileHandleState
{
    SBinaryFileSlot binary[FILE_SLOTS];
    STextFileSlot text[FILE_SLOTS];
    // Open streams are closed; a file written anew keeps its old contents
    // unless every byte was written.
    void Reset();
};
TLayerState<SFileHandleState> g_Files(EStateLayer::Builtins, "file handles");

constexpr const char* kNoSlot = "Cannot open another file (maximum exceeded).";

// What a failed write leaves of the file, as its report says it: a file
// written in place (appended or changed) keeps what reached it; a new
// file is removed, and an old one being replaced stays as it was.
const char* FailedWriteOutcome(const SLoadSaveReplace& replace)
{
    if (replace.entry < 0)
        return "the file holds only part of what was written";
    return replace.replacing ? "the file is left as it was before" : "the file is not kept";
}

void TellFailedWrite(const std::string& path, const char* outcome)
{
    std::string text = "Error writing file " + path + ": " + outcome;
    Code_Error_ShowRuntime(text.c_str(), false);
}

// After each write: a stream that failed (a full disk, a size limit) is
// told at once, and only once.
template <class Slot>
void CheckWrite(Slot& s)
{
    if (!s.failTold && s.stream && std::ferror(s.stream))
    {
        s.failTold = true;
        TellFailedWrite(s.path, FailedWriteOutcome(s.replace));
    }
}

// Closes a written stream: a file written anew replaces the old one only
// when every byte reached the disk. A failure not told yet is told now.
void CloseStream(FILE*& stream, SLoadSaveReplace& replace, const std::string& path, bool& failTold)
{
    if (!stream)
        return;
    const char* outcome = FailedWriteOutcome(replace);
    bool ok;
    if (replace.entry >= 0)
        ok = LoadSave_FinishReplace(stream, &replace, true);
    else
    {
        ok = std::fflush(stream) == 0 && !std::ferror(stream);
        ok = std::fclose(stream) == 0 && ok;
    }
    stream = nullptr;
    if (!ok && !failTold)
        TellFailedWrite(path, outcome);
    failTold = false;
}

void ReleaseBinary(SBinaryFileSlot& s)
{
    MemFile_Close(s.reader);
    s.reader = nullptr;
    CloseStream(s.stream, s.replace, s.path, s.failTold);
}

void ReleaseText(STextFileSlot& s)
{
    MemFile_Close(s.reader);
    s.reader = nullptr;
    CloseStream(s.stream, s.replace, s.path, s.failTold);
    s.path.clear();
    s.mode = 0;
}

// The save-area path a write goes to; when the file is only in the program
// folder and `keep` is set, its bytes are copied there first. The opens
// make the folders, walking the save area.
std::string WritePath(const char* name, bool keep)
{
    std::string path = LoadSave_MapWritePath(name);
    if (path.empty())
        return path;
    if (keep && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name))
    {
        int32_t size = 0;
        void* data = LoadSave_ReadBundleFile(name, &size);
        if (data)
        {
            LoadSave_WriteSaveFile(name, data, static_cast<size_t>(size));
            MEM_FREE(data);
        }
    }
    return path;
}

FILE* OpenStream(const std::string& path, const char* mode)
{
    return path.empty() ? nullptr : LoadSave_OpenStream(path.c_str(), mode);
}

// A stream writing the file anew: beside the old one (see CloseStream), or
// under its own name when there is none.
FILE* OpenReplacing(const std::string& path, const char* mode, SLoadSaveReplace& replace)
{
    return path.empty() ? nullptr
                        : LoadSave_BeginReplace(path.c_str(), mode, &replace,
                                                LOADSAVE_MAKE_FOLDERS | LOADSAVE_NEW_IN_PLACE);
}

SBinaryFileSlot* BinarySlot(const SValue* args, int32_t argc)
{
    if (argc < 1)
        return nullptr;
    int32_t h = Arg_Round(args, 0);
    if (h < 1 || h >= FILE_SLOTS || !g_Files.binary[h].inUse)
        return nullptr;
    return &g_Files.binary[h];
}

constexpr const char* kNotForReading = "File is not opened for reading.";
constexpr const char* kNotForWriting = "File not opened for writing.";

// The text file of the handle in argument 0 when it is open for mode (1
// reading, 2 writing); otherwise null, the error reported.
STextFileSlot* TextSlot(const SValue* args, int32_t argc, int32_t mode)
{
    int32_t h = argc < 1 ? 0 : Arg_Round(args, 0);
    if (h < 1 || h >= FILE_SLOTS || g_Files.text[h].mode != mode)
    {
        Code_Error_ShowRuntime(mode == 1 ? kNotForReading : kNotForWriting, false);
        return nullptr;
    }
    return &g_Files.text[h];
}

int32_t FreeTextSlot()
{
    for (int32_t i = 1; i < FILE_SLOTS; ++i)
        if (g_Files.text[i].mode == 0)
            return i;
    Code_Error_ShowRuntime(kNoSlot, false);
    return -1;
}

// A reader over a copy of a text.
SMemFile* ReaderOfText(const char* text)
{
    size_t n = std::strlen(text);
    auto* file = static_cast<SMemFile*>(MEM_ALLOC(sizeof(SMemFile)));
    file->data = static_cast<uint8_t*>(MEM_ALLOC(n + 1));
    std::memcpy(file->data, text, n);
    file->size = static_cast<int32_t>(n);
    file->position = 0;
    return file;
}

// Characters of the reader up to a line break or the end; the break stays.
std::string ReadToLineBreak(SMemFile* f)
{
    std::string out;
    while (!MemFile_Eof(f) && f->position >= 0)
    {
        uint8_t c = f->data[f->position];
        if (c == '\r' || c == '\n')
            break;
        out += static_cast<char>(c);
        ++f->position;
    }
    return out;
}

// Up to and including the first LF, at most 1,024 characters.
std::string ReadLine(SMemFile* f)
{
    std::string out;
    while (out.size() < 1024 && !MemFile_Eof(f) && f->position >= 0)
    {
        char c = static_cast<char>(f->data[f->position++]);
        out += c;
        if (c == '\n')
            break;
    }
    return out;
}

// The legacy file reads a CR LF pair as one LF, as a text-mode stream does.
int LegacyGetChar(FILE* f)
{
    int c = std::fgetc(f);
    if (c == '\r')
    {
        int d = std::fgetc(f);
        if (d == '\n')
            return '\n';
        if (d != EOF)
            std::ungetc(d, f);
    }
    return c;
}

void CloseLegacy()
{
    ReleaseText(g_Files.text[0]);
}

void SFileHandleState::Reset()
{
    for (SBinaryFileSlot& s : binary)
    {
        ReleaseBinary(s);
        s = SBinaryFileSlot();
    }
    for (STextFileSlot& s : text)
        ReleaseText(s);
}
}  // namespace

void File_TellFailedSave(const char* name)
{
    std::string path = LoadSave_MapWritePath(name);
    TellFailedWrite(path.empty() ? std::string(name ? name : "") : path, "the file is left as it was before");
}

void File_CloseAll()
{
    for (SBinaryFileSlot& s : g_Files.binary)
    {
        ReleaseBinary(s);
        s.path.clear();
    }
    // Files written anew take their names only when closed: those a game
    // left open are closed here, so what it wrote is kept as before.
    for (STextFileSlot& s : g_Files.text)
        if (s.mode == 2)
            ReleaseText(s);
}

// ---- binary files ----

void F_FileBinOpen(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    int32_t slot = -1;
    for (int32_t i = 1; i < FILE_SLOTS; ++i)
        if (!g_Files.binary[i].inUse)
        {
            slot = i;
            break;
        }
    if (slot < 0)
    {
        Code_Error_ShowRuntime(kNoSlot, false);
        return;
    }
    SBinaryFileSlot& s = g_Files.binary[slot];
    ReleaseBinary(s);
    const char* name = Arg_Text(args, argc, 0);
    int32_t mode = Arg_Round(args, 1);
    if (mode == 0)
    {
        s.path = File_ExistingPath(name);
        if (s.path.empty())
            s.path = LoadSave_MapWritePath(name);
        s.reader = s.path.empty() ? nullptr : MemFile_Open(s.path.c_str(), "rb");
    }
    else if (mode == 1)
    {
        s.path = WritePath(name, false);
        s.stream = OpenReplacing(s.path, "wb", s.replace);
    }
    else
    {
        mode = 2;
        s.path = WritePath(name, true);
        FILE* probe = OpenStream(s.path, "rb");
        if (probe)
        {
            std::fclose(probe);
            s.stream = OpenStream(s.path, "r+b");
        }
        else
            s.stream = OpenReplacing(s.path, "w+b", s.replace);
    }
    if (!s.reader && !s.stream)
    {
        OutputConsole->Output("Error opening binary file %s\n", name);
        s.path.clear();
        return;
    }
    s.mode = mode;
    s.inUse = true;
    Result_Real(result, slot);
}

void F_FileBinRewrite(FUNCTION_ARGS)
{
    SBinaryFileSlot* s = BinarySlot(args, argc);
    if (!s)
    {
        Code_Error_ShowRuntime("Trying to rewrite unopened file.", false);
        return;
    }
    ReleaseBinary(*s);
    // A file read from the program folder is rewritten in the save area.
    s->path = LoadSave_MapWritePath(s->path.c_str());
    s->stream = OpenReplacing(s->path, "wb+", s->replace);
    s->mode = 1;
    if (!s->stream)
        s->inUse = false;
}

void F_FileBinClose(FUNCTION_ARGS)
{
    SBinaryFileSlot* s = BinarySlot(args, argc);
    if (!s)
    {
        Code_Error_ShowRuntime("Trying to close unopened file.", false);
        return;
    }
    ReleaseBinary(*s);
    s->path.clear();
    s->inUse = false;
}

void F_FileBinSize(FUNCTION_ARGS)
{
    SBinaryFileSlot* s = BinarySlot(args, argc);
    if (!s)
    {
        Code_Error_ShowRuntime("File is not opened.", false);
        return;
    }
    if (s->reader)
    {
        Result_Real(result, s->reader->size);
        return;
    }
    long here = std::ftell(s->stream);
    std::fseek(s->stream, 0, SEEK_END);
    long size = std::ftell(s->stream);
    std::fseek(s->stream, here, SEEK_SET);
    Result_Real(result, static_cast<double>(size));
}

void F_FileBinPosition(FUNCTION_ARGS)
{
    SBinaryFileSlot* s = BinarySlot(args, argc);
    if (!s)
    {
        Code_Error_ShowRuntime("File is not opened.", false);
        return;
    }
    Result_Real(result, s->reader ? MemFile_Tell(s->reader) : static_cast<double>(std::ftell(s->stream)));
}

void F_FileBinSeek(FUNCTION_ARGS)
{
    SBinaryFileSlot* s = BinarySlot(args, argc);
    if (!s)
    {
        Code_Error_ShowRuntime("File is not opened.", false);
        return;
    }
    int32_t position = Arg_Round(args, 1);
    if (position < 0)
        return;
    if (s->reader)
        MemFile_Seek(s->reader, position, 0);
    else
        std::fseek(s->stream, position, SEEK_SET);
}

void F_FileBinReadByte(FUNCTION_ARGS)
{
    SBinaryFileSlot* s = BinarySlot(args, argc);
    if (!s)
    {
        Code_Error_ShowRuntime("File is not opened.", false);
        return;
    }
    int c = EOF;
    if (s->mode == 0 && !MemFile_Eof(s->reader) && s->reader->position >= 0)
        c = MemFile_GetChar(s->reader);
    else if (s->mode == 2)
    {
        // A read after a write needs a positioning call in between.
        std::fseek(s->stream, 0, SEEK_CUR);
        c = std::fgetc(s->stream);
    }
    if (c == EOF)
    {
        Code_Error_ShowRuntime("Error reading byte.", false);
        Result_Real(result, 0);
        return;
    }
    Result_Real(result, c);
}

void F_FileBinWriteByte(FUNCTION_ARGS)
{
    SBinaryFileSlot* s = BinarySlot(args, argc);
    if (!s)
    {
        Code_Error_ShowRuntime("File is not opened.", false);
        return;
    }
    if (s->mode == 0)
        return;
    if (s->mode == 2)
        std::fseek(s->stream, 0, SEEK_CUR);
    std::fputc(static_cast<uint8_t>(Arg_Round(args, 1) & 0xFF), s->stream);
    CheckWrite(*s);
}

// ---- text files ----

void F_FileTextOpenFromString(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!Arg_IsString(args, argc, 0))
    {
        OutputConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    int32_t slot = FreeTextSlot();
    if (slot < 0)
        return;
    STextFileSlot& s = g_Files.text[slot];
    ReleaseText(s);
    s.path = Arg_Text(args, argc, 0);
    s.reader = ReaderOfText(s.path.c_str());
    s.mode = 1;
    Result_Real(result, slot);
}

void F_FileTextOpenRead(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    int32_t slot = FreeTextSlot();
    if (slot < 0)
        return;
    if (!Arg_IsString(args, argc, 0))
    {
        OutputConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* name = Arg_Text(args, argc, 0);
    STextFileSlot& s = g_Files.text[slot];
    ReleaseText(s);
    std::string path = File_ExistingPath(name);
    if (path.empty())
    {
        OutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    s.reader = MemFile_Open(path.c_str(), "rt");
    if (!s.reader)
    {
        OutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    s.path = path;
    s.mode = 1;
    Result_Real(result, slot);
}

void F_FileTextOpenWrite(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    int32_t slot = FreeTextSlot();
    if (slot < 0)
        return;
    STextFileSlot& s = g_Files.text[slot];
    ReleaseText(s);
    std::string path = WritePath(Arg_Text(args, argc, 0), false);
    OutputConsole->Output("Output file is %s\n", path.c_str());
    s.stream = OpenReplacing(path, "w", s.replace);
    if (!s.stream)
        return;
    s.path = path;
    s.mode = 2;
    Result_Real(result, slot);
}

void F_FileTextOpenAppend(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    int32_t slot = FreeTextSlot();
    if (slot < 0)
        return;
    STextFileSlot& s = g_Files.text[slot];
    ReleaseText(s);
    std::string path = WritePath(Arg_Text(args, argc, 0), true);
    s.stream = OpenStream(path, "a+");
    if (!s.stream)
        return;
    s.path = path;
    s.mode = 2;
    Result_Real(result, slot);
}

void F_FileTextClose(FUNCTION_ARGS)
{
    int32_t h = argc > 0 ? Arg_Round(args, 0) : -1;
    if (h < 1 || h >= FILE_SLOTS)
    {
        Code_Error_ShowRuntime("Trying to close unexisting text file.", false);
        return;
    }
    ReleaseText(g_Files.text[h]);
}

void F_FileTextReadString(FUNCTION_ARGS)
{
    STextFileSlot* s = TextSlot(args, argc, 1);
    if (!s)
        return;
    Result_String(result, ReadToLineBreak(s->reader).c_str());
}

void F_FileTextReadReal(FUNCTION_ARGS)
{
    STextFileSlot* s = TextSlot(args, argc, 1);
    if (!s)
        return;
    double v = 0;
    MemFile_ReadReal(s->reader, &v);
    Result_Real(result, v);
}

void F_FileTextReadln(FUNCTION_ARGS)
{
    STextFileSlot* s = TextSlot(args, argc, 1);
    if (!s)
        return;
    Result_String(result, ReadLine(s->reader).c_str());
}

void F_FileTextEof(FUNCTION_ARGS)
{
    STextFileSlot* s = TextSlot(args, argc, 1);
    if (!s)
        return;
    Result_Real(result, MemFile_Eof(s->reader) ? 1 : 0);
}

void F_FileTextEoln(FUNCTION_ARGS)
{
    STextFileSlot* s = TextSlot(args, argc, 1);
    if (!s)
        return;
    Result_Real(result, MemFile_Eoln(s->reader) ? 1 : 0);
}

void F_FileTextWriteString(FUNCTION_ARGS)
{
    STextFileSlot* s = TextSlot(args, argc, 2);
    if (!s)
        return;
    std::fputs(Arg_Text(args, argc, 1), s->stream);
    CheckWrite(*s);
}

void F_FileTextWriteReal(FUNCTION_ARGS)
{
    STextFileSlot* s = TextSlot(args, argc, 2);
    if (!s)
        return;
    std::fprintf(s->stream, "%g ", Arg_Real(args, 1));
    CheckWrite(*s);
}

void F_FileTextWriteln(FUNCTION_ARGS)
{
    STextFileSlot* s = TextSlot(args, argc, 2);
    if (!s)
        return;
    // Line breaks are stored as CR LF, as the files have always held them.
    std::fputs("\r\n", s->stream);
    CheckWrite(*s);
}

// ---- the legacy file ----

void F_FileOpenRead(FUNCTION_ARGS)
{
    CloseLegacy();
    std::string path = File_ExistingPath(Arg_Text(args, argc, 0));
    if (path.empty() || !Support_FileExists(path.c_str()))
        return;
    STextFileSlot& s = g_Files.text[0];
    s.stream = OpenStream(path, "r");
    if (!s.stream)
        return;
    s.path = path;
    s.mode = 1;
}

void OpenLegacyForWriting(const SValue* args, int32_t argc, bool append)
{
    CloseLegacy();
    std::string path = WritePath(Arg_Text(args, argc, 0), append);
    STextFileSlot& s = g_Files.text[0];
    s.stream = append ? OpenStream(path, "a+") : OpenReplacing(path, "w+", s.replace);
    if (!s.stream)
        return;
    s.path = path;
    s.mode = 2;
}

void F_FileOpenWrite(FUNCTION_ARGS)
{
    OpenLegacyForWriting(args, argc, false);
}

void F_FileOpenAppend(FUNCTION_ARGS)
{
    OpenLegacyForWriting(args, argc, true);
}

void F_FileClose(FUNCTION_ARGS)
{
    CloseLegacy();
}

void F_FileReadString(FUNCTION_ARGS)
{
    STextFileSlot& s = g_Files.text[0];
    if (s.mode != 1)
    {
        Code_Error_ShowRuntime("File not opened for reading.", false);
        return;
    }
    std::string out;
    while (out.size() < 1024)
    {
        int c = LegacyGetChar(s.stream);
        if (c == EOF || c == '\n' || c == '\r')
            break;
        out += static_cast<char>(c);
    }
    Result_String(result, out.c_str());
}

void F_FileReadReal(FUNCTION_ARGS)
{
    STextFileSlot& s = g_Files.text[0];
    if (s.mode != 1)
    {
        Code_Error_ShowRuntime("File not opened for reading.", false);
        return;
    }
    double v = 0;
    if (std::fscanf(s.stream, "%lf", &v) != 1)
        v = 0;
    Result_Real(result, v);
}

void F_FileReadln(FUNCTION_ARGS)
{
    STextFileSlot& s = g_Files.text[0];
    if (s.mode != 1)
    {
        Code_Error_ShowRuntime("File not opened for reading.", false);
        return;
    }
    std::string out;
    while (out.size() < 1024)
    {
        int c = LegacyGetChar(s.stream);
        if (c == EOF)
            break;
        out += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    Result_String(result, out.c_str());
}

void F_FileEof(FUNCTION_ARGS)
{
    STextFileSlot& s = g_Files.text[0];
    if (s.mode != 1)
    {
        Code_Error_ShowRuntime(kNotForReading, false);
        return;
    }
    Result_Real(result, std::feof(s.stream) ? 1 : 0);
}

void F_FileWriteString(FUNCTION_ARGS)
{
    STextFileSlot& s = g_Files.text[0];
    if (s.mode != 2)
    {
        Code_Error_ShowRuntime(kNotForWriting, false);
        return;
    }
    std::fputs(Arg_Text(args, argc, 0), s.stream);
    CheckWrite(s);
}

void F_FileWriteReal(FUNCTION_ARGS)
{
    STextFileSlot& s = g_Files.text[0];
    if (s.mode != 2)
    {
        Code_Error_ShowRuntime(kNotForWriting, false);
        return;
    }
    std::fprintf(s.stream, "%10.4f", Arg_Real(args, 0));
    CheckWrite(s);
}

void F_FileWriteln(FUNCTION_ARGS)
{
    STextFileSlot& s = g_Files.text[0];
    if (s.mode != 2)
    {
        Code_Error_ShowRuntime(kNotForWriting, false);
        return;
    }
    std::fputs("\r\n", s.stream);
    CheckWrite(s);
}
