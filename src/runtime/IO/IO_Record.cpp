// One fixed-size frame of the live input per step, little-endian, no header.
#include <cstring>

#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_State.h"

namespace
{
// Appends to a buffer the caller owns, with no bounds check: the buffer must hold all that Walk
// writes, IO_FRAME_SIZE bytes.
class CFrameWriter
{
public:
    explicit CFrameWriter(uint8_t* out) : m_Out(out) {}
    void Bytes(const void* p, size_t n)
    {
        std::memcpy(m_Out + m_At, p, n);
        m_At += n;
    }
    void U16(uint16_t v)
    {
        m_Out[m_At++] = static_cast<uint8_t>(v);
        m_Out[m_At++] = static_cast<uint8_t>(v >> 8);
    }
    void I32(int32_t v)
    {
        auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            m_Out[m_At++] = static_cast<uint8_t>(u >> (8 * i));
    }
    size_t At() const { return m_At; }

private:
    uint8_t* m_Out;
    size_t m_At = 0;
};

// Reads as far as the frame goes; a short frame leaves the rest as it was.
class CFrameReader
{
public:
    CFrameReader(const uint8_t* in, size_t size) : m_In(in), m_Size(size) {}
    void Bytes(void* p, size_t n)
    {
        // m_At moves on by the full n even past the end, so after a short read every later one
        // takes 0 bytes. With size 5 and m_At 4, a 4-byte field takes 1 byte and m_At becomes 8.
        size_t take = m_At >= m_Size ? 0 : (m_Size - m_At < n ? m_Size - m_At : n);
        std::memcpy(p, m_In + m_At, take);
        m_At += n;
    }
    void U16(uint16_t& v)
    {
        // Starts from the current value, so bytes the frame doesn't reach keep their old content.
        // I32 does the same.
        uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes(b, 2);
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    void I32(int32_t& v)
    {
        auto u = static_cast<uint32_t>(v);
        uint8_t b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<uint8_t>(u >> (8 * i));
        Bytes(b, 4);
        v = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }

private:
    const uint8_t* m_In;
    size_t m_Size;
    size_t m_At = 0;
};

// The order of these calls is the file format. Writer and reader share it, so a field added here
// changes both and IO_FRAME_SIZE must follow: 2 + 2050 + 8 + 768 + 40 + 45 + 10 + 16 = 2939 bytes.
template <class Io, class Copy, class State>
void Walk(Io& io, Copy& c, State& s)
{
    io.U16(c.lastChar);
    for (auto& ch : c.string)
        io.U16(ch);
    io.I32(c.lastKey);
    io.I32(c.currentKey);
    io.Bytes(c.keyDown, sizeof c.keyDown);
    io.Bytes(c.keyReleased, sizeof c.keyReleased);
    io.Bytes(c.keyPressed, sizeof c.keyPressed);
    for (auto& v : c.mouseLastButton)
        io.I32(v);
    for (auto& v : c.mouseButton)
        io.I32(v);
    io.Bytes(c.buttonDown, sizeof c.buttonDown);
    io.Bytes(c.buttonReleased, sizeof c.buttonReleased);
    io.Bytes(c.buttonPressed, sizeof c.buttonPressed);
    io.Bytes(c.wheelUp, sizeof c.wheelUp);
    io.Bytes(c.wheelDown, sizeof c.wheelDown);
    // The cursor is kept beside the two copies, not in them, which is why the state is passed as
    // well.
    io.I32(s.cursorX);
    io.I32(s.cursorY);
    io.I32(c.mouseX);
    io.I32(c.mouseY);
}
}  // namespace

void IO_WriteFrame(uint8_t frame[IO_FRAME_SIZE])
{
    CFrameWriter w(frame);
    Walk(w, g_Input.live, g_Input);
}

void IO_ReadFrame(const uint8_t* frame, size_t size)
{
    CFrameReader r(frame, size);
    Walk(r, g_Input.live, g_Input);
}

void IO_OpenInputFile()
{
    // Closing first lets this be called again without leaking the earlier file, and clears both
    // mode flags before the early returns.
    IO_CloseInputFile();
    if (!g_Input.fileName || (!g_Input.recordAsked && !g_Input.playbackAsked))
        return;
    // Playback wins; a file that can't be opened leaves both off.
    g_Input.file = std::fopen(g_Input.fileName, g_Input.playbackAsked ? "rb" : "w+b");
    if (!g_Input.file)
        return;
    // Must come before the first read or write on the stream. Unbuffered, each frame goes straight
    // to the system.
    std::setvbuf(g_Input.file, nullptr, _IONBF, 0);
    g_Input.playing = g_Input.playbackAsked;
    g_Input.recording = !g_Input.playbackAsked;
}

void IO_CloseInputFile()
{
    if (g_Input.file)
        std::fclose(g_Input.file);
    g_Input.file = nullptr;
    g_Input.playing = g_Input.recording = false;
}

void IO_RecordFrame()
{
    if (!g_Input.file || !g_Input.recording)
        return;
    uint8_t frame[IO_FRAME_SIZE];
    IO_WriteFrame(frame);
    std::fwrite(frame, 1, sizeof frame, g_Input.file);
    std::fflush(g_Input.file);
}

bool IO_PlaybackFrame()
{
    if (!g_Input.file || !g_Input.playing)
        return false;
    uint8_t frame[IO_FRAME_SIZE];
    size_t n = std::fread(frame, 1, sizeof frame, g_Input.file);
    // Only an empty read counts as the end. A cut-off last frame is still applied as far as it
    // goes, and the rest of the live state stays as it was.
    if (n == 0)
        return false;
    IO_ReadFrame(frame, n);
    return true;
}
