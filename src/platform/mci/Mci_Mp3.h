// One open "mpegvideo" device: an MP3 file decoded by libmpg123 into the
// queued buffers of one OpenAL source. Not locked itself: the interpreter
// holds its lock around every call, the worker's too.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct mpg123_handle_struct;

class CMciMp3
{
public:
    CMciMp3() = default;
    ~CMciMp3();
    CMciMp3(const CMciMp3&) = delete;
    CMciMp3& operator=(const CMciMp3&) = delete;

    // Opens a regular file at the real path; 0 or an MCI error code.
    int32_t Open(const std::string& realPath);
    void Close();

    void Play(bool repeat);
    // Plays once from ms, which must not be past the end.
    void PlayFrom(int64_t ms);
    void Pause();
    void Resume();
    // Stops where it is: the next play goes on from there.
    void Stop();
    void SeekToStart();
    // Stops and moves to ms (past the end: to the end).
    void SeekTo(int64_t ms);
    void SetVolume(int32_t volume);  // 0..1000
    const char* Mode();              // "playing", "paused" or "stopped"
    // Where playback is and how long the music is, in milliseconds.
    int64_t Position();
    int64_t Length();

    // One round of the worker: takes back played buffers, decodes into
    // them, restarts a source that ran dry, notices the end.
    void Service();

private:
    enum class EState
    {
        Stopped,
        Playing,
        Paused
    };
    // Up to one buffer's worth of samples; 0 at the end or on a broken stream.
    size_t Decode();
    void Unqueue(int32_t count);
    void Rewind();
    void SeekFrame(int64_t frame);
    int64_t PositionFrame();
    int64_t LengthFrames();

    static constexpr int32_t BUFFER_COUNT = 4;
    static constexpr size_t BUFFER_BYTES = 32768;

    int m_Fd = -1;
    mpg123_handle_struct* m_Handle = nullptr;
    uint32_t m_Source = 0;
    uint32_t m_Buffers[BUFFER_COUNT] = {};
    std::vector<uint32_t> m_Free;  // buffers not queued on the source
    std::vector<uint8_t> m_Pcm;
    int32_t m_Format = 0;
    int32_t m_Rate = 0;
    EState m_State = EState::Stopped;
    bool m_Repeat = false;
    bool m_AtEnd = false;
    // What each buffer queued on the source holds, oldest first: its first
    // sample frame in the file and its frame count.
    struct SQueued
    {
        int64_t first;
        int64_t frames;
    };
    std::deque<SQueued> m_Queued;
    int64_t m_NextFrame = 0;  // the frame the decoder gives next
    int64_t m_Length = -1;    // frames, once known
};
