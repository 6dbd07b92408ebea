// MP3 files decoded by libmpg123 into the queued buffers of one OpenAL source.
#include "platform/mci/Mci_Mp3.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/mci/Mci.h"
#include "platform/openal/OpenAL.h"

namespace
{
// Streams one MP3 through a ring of OpenAL buffers: Service takes played buffers back from the
// source, Decode fills them, and they are queued again. Two records must stay in step for this:
// the free list holds the buffers off the source, and the queue record tells which file frames
// each buffer on it contains. Positions are worked out from that record, because the decoder runs
// ahead of what is heard. Playback advances only when Service runs, whether from the worker or
// from Play, Position and Mode. Open must succeed before there is anything to play, and Close
// undoes a partial Open as well.
std::once_flag g_Mpg123Started;

// Opened without blocking and kept only when it is a regular file: a FIFO
// named as music would otherwise hold the game until a writer comes.
int OpenRegularFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return -1;
    }
    // Blocking mode was turned off only for the open itself; the decoder gets an ordinary blocking
    // descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
}  // namespace

CMciMp3::~CMciMp3()
{
    Close();
}

int32_t CMciMp3::Open(const std::string& realPath)
{
    // The library is started once per process, however many devices are opened.
    std::call_once(g_Mpg123Started, [] { mpg123_init(); });
    m_Fd = OpenRegularFile(realPath);
    if (m_Fd < 0)
        return MCI::FILE_NOT_FOUND;
    IOpenAL& al = OpenAL();
    if (!al.HasContext())
    {
        Close();
        return MCI::NO_AUDIO;
    }
    m_Handle = mpg123_new(nullptr, nullptr);
    if (m_Handle == nullptr)
    {
        Close();
        return MCI::CANNOT_PLAY;
    }
    // Every rate, 16-bit samples, mono or stereo as the file has them.
    mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the decoder's default formats, so the loop below leaves signed 16-bit as the only
    // possible output.
    mpg123_format_none(m_Handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int channels = 0, encoding = 0;
    // Asking for the format makes the decoder read up to the first frame, so a file without MP3
    // data is refused here, not at play time.
    if (mpg123_open_fd(m_Handle, m_Fd) != MPG123_OK ||
        mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16 ||
        rate <= 0 || (channels != 1 && channels != 2))
    {
        Close();
        return MCI::CANNOT_PLAY;
    }
    m_Rate = static_cast<int32_t>(rate);
    m_Format = channels == 2 ? OAL::FORMAT_STEREO16 : OAL::FORMAT_MONO16;

    // Clears any earlier OpenAL error, so that the next check speaks for GenSources alone.
    al.GetError();
    al.GenSources(1, &m_Source);
    if (al.GetError() != 0)
    {
        m_Source = 0;
        Close();
        return MCI::NO_AUDIO;
    }
    al.GenBuffers(BUFFER_COUNT, m_Buffers);
    if (al.GetError() != 0)
    {
        // Zeroed so that Close does not delete names that were never made; the source does exist
        // by now and Close deletes it.
        for (uint32_t& b : m_Buffers)
            b = 0;
        Close();
        return MCI::NO_AUDIO;
    }
    // Relative to the listener, the music stays centred wherever the listener moves.
    al.Sourcei(m_Source, OAL::SOURCE_RELATIVE, 1);
    al.Sourcef(m_Source, OAL::GAIN, 1.0f);
    m_Free.assign(m_Buffers, m_Buffers + BUFFER_COUNT);
    m_Pcm.resize(BUFFER_BYTES);
    m_State = EState::Stopped;
    return MCI::OK;
}

void CMciMp3::Close()
{
    IOpenAL& al = OpenAL();
    if (m_Source != 0)
    {
        al.SourceStop(m_Source);
        // Detaches the queue, as OpenAL refuses to delete buffers still attached to a source.
        al.Sourcei(m_Source, OAL::BUFFER, 0);
        al.DeleteSources(1, &m_Source);
        m_Source = 0;
    }
    // The first name answers for the whole array, since the buffers are made and zeroed together.
    if (m_Buffers[0] != 0)
    {
        al.DeleteBuffers(BUFFER_COUNT, m_Buffers);
        for (uint32_t& b : m_Buffers)
            b = 0;
    }
    m_Free.clear();
    m_Queued.clear();
    m_NextFrame = 0;
    m_Length = -1;
    if (m_Handle)
    {
        // The handle goes before the descriptor it reads from; mpg123 leaves a descriptor it was
        // handed open, so it is closed below.
        mpg123_close(m_Handle);
        mpg123_delete(m_Handle);
        m_Handle = nullptr;
    }
    if (m_Fd >= 0)
    {
        close(m_Fd);
        m_Fd = -1;
    }
    m_State = EState::Stopped;
}

size_t CMciMp3::Decode()
{
    size_t total = 0;
    while (total < m_Pcm.size())
    {
        size_t done = 0;
        int r = mpg123_read(m_Handle, m_Pcm.data() + total, m_Pcm.size() - total, &done);
        // Counted before the result is looked at, because the last read can bring samples along
        // with its end code. That short final buffer is still returned, and m_AtEnd makes Service
        // decode no further.
        total += done;
        if (r == MPG123_NEW_FORMAT)
        {
            // A stream whose format changes midway keeps the first format's
            // buffers: stop there rather than play it at the wrong rate.
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(m_Handle, &rate, &channels, &encoding);
            if (rate != m_Rate || (channels == 2) != (m_Format == OAL::FORMAT_STEREO16))
            {
                m_AtEnd = true;
                break;
            }
            continue;
        }
        if (r != MPG123_OK)
        {
            m_AtEnd = true;
            break;
        }
        if (done == 0)
            break;
    }
    // Whole sample frames only.
    size_t frame = m_Format == OAL::FORMAT_STEREO16 ? 4 : 2;
    return total - total % frame;
}

int64_t CMciMp3::LengthFrames()
{
    if (m_Length < 0 && m_Handle)
    {
        // A scan reads the whole stream for its exact length; the decoder
        // is put back where it was.
        off_t at = mpg123_tell(m_Handle);
        mpg123_scan(m_Handle);
        off_t length = mpg123_length(m_Handle);
        // An unknown length is stored as 0, not -1, so the scan is not repeated on each call.
        m_Length = length > 0 ? static_cast<int64_t>(length) : 0;
        if (at >= 0)
            mpg123_seek(m_Handle, at, SEEK_SET);
    }
    return m_Length < 0 ? 0 : m_Length;
}

int64_t CMciMp3::PositionFrame()
{
    if (m_Queued.empty())
        return m_AtEnd ? LengthFrames() : m_NextFrame;
    // The offset counts from the first buffer still queued, played ones included.
    int64_t offset = std::max(0, OpenAL().GetSourcei(m_Source, OAL::SAMPLE_OFFSET));
    // Walks the buffers to find the one being heard. With entries {8192, 8192} and {16384, 8192}
    // and an offset of 10000, the first is passed, 1808 remain, and the answer is frame 18192.
    // Since each entry has its own first frame, this also holds when a repeat wraps to the start
    // within the queue.
    for (const SQueued& q : m_Queued)
    {
        if (offset < q.frames)
            return q.first + offset;
        offset -= q.frames;
    }
    const SQueued& last = m_Queued.back();
    return last.first + last.frames;
}

void CMciMp3::SeekFrame(int64_t frame)
{
    int64_t length = LengthFrames();
    frame = std::clamp<int64_t>(frame, 0, length);
    off_t at = mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET);
    // The decoder reports where it really landed, and the positions of later buffers are counted
    // from there.
    m_NextFrame = at >= 0 ? static_cast<int64_t>(at) : frame;
    m_AtEnd = frame >= length;
}

int64_t CMciMp3::Position()
{
    if (m_Handle == nullptr || m_Rate <= 0)
        return 0;
    Service();
    return PositionFrame() * 1000 / m_Rate;
}

int64_t CMciMp3::Length()
{
    if (m_Handle == nullptr || m_Rate <= 0)
        return 0;
    return LengthFrames() * 1000 / m_Rate;
}

void CMciMp3::SeekTo(int64_t ms)
{
    Stop();
    if (m_Handle == nullptr || m_Rate <= 0)
        return;
    // At 44100 Hz, 1500 ms becomes frame 66150. This seek replaces the one Stop may just have
    // made.
    SeekFrame(std::max<int64_t>(ms, 0) * m_Rate / 1000);
}

void CMciMp3::Unqueue(int32_t count)
{
    IOpenAL& al = OpenAL();
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t b = 0;
        al.SourceUnqueueBuffers(m_Source, 1, &b);
        // b stays 0 when nothing could be unqueued; stopping here keeps m_Queued matched to the
        // source, which returns its oldest buffer first.
        if (b == 0)
            break;
        m_Free.push_back(b);
        if (!m_Queued.empty())
            m_Queued.pop_front();
    }
}

void CMciMp3::Rewind()
{
    mpg123_seek(m_Handle, 0, SEEK_SET);
    m_NextFrame = 0;
    m_AtEnd = false;
}

void CMciMp3::Service()
{
    if (m_State != EState::Playing || m_Handle == nullptr)
        return;
    IOpenAL& al = OpenAL();
    Unqueue(al.GetSourcei(m_Source, OAL::BUFFERS_PROCESSED));
    bool rewound = false;
    while (!m_Free.empty())
    {
        size_t bytes = m_AtEnd ? 0 : Decode();
        if (bytes == 0)
        {
            // A file that decodes to nothing must not loop here for ever.
            if (!m_Repeat || rewound)
                break;
            Rewind();
            rewound = true;
            continue;
        }
        // Cleared after each filled buffer, so a file shorter than one buffer can wrap several
        // times in a round and still fill all four.
        rewound = false;
        uint32_t b = m_Free.back();
        m_Free.pop_back();
        al.BufferData(b, m_Format, m_Pcm.data(), static_cast<int32_t>(bytes), m_Rate);
        al.SourceQueueBuffers(m_Source, 1, &b);
        const int64_t frames = static_cast<int64_t>(bytes / (m_Format == OAL::FORMAT_STEREO16 ? 4 : 2));
        m_Queued.push_back({m_NextFrame, frames});
        m_NextFrame += frames;
    }
    // A source that is not playing is started if any buffer is queued. With all of them free and
    // the decoder at its end, everything has been heard and the state becomes Stopped.
    if (al.GetSourcei(m_Source, OAL::SOURCE_STATE) == OAL::PLAYING)
        return;
    // Just started, or ran dry while the decoder was behind.
    if (m_Free.size() < static_cast<size_t>(BUFFER_COUNT))
        al.SourcePlay(m_Source);
    else if (m_AtEnd)
        m_State = EState::Stopped;
}

void CMciMp3::Play(bool repeat)
{
    // Set before the early returns, so calling Play on a playing or paused device still changes
    // whether it repeats.
    m_Repeat = repeat;
    if (m_State == EState::Paused)
    {
        Resume();
        return;
    }
    if (m_State == EState::Playing)
        return;
    // Played to its end: play again from the start.
    if (m_AtEnd && m_Free.size() == static_cast<size_t>(BUFFER_COUNT))
        Rewind();
    m_State = EState::Playing;
    Service();
}

void CMciMp3::PlayFrom(int64_t ms)
{
    SeekTo(ms);
    if (m_Handle == nullptr)
        return;
    // Must precede Service, which would otherwise wrap to the start when ms is at the end.
    m_Repeat = false;
    m_State = EState::Playing;
    Service();
}

void CMciMp3::Pause()
{
    if (m_State != EState::Playing)
        return;
    OpenAL().SourcePause(m_Source);
    // Service leaves a paused device alone; in the Playing state it would start the source again.
    m_State = EState::Paused;
}

void CMciMp3::Resume()
{
    if (m_State != EState::Paused)
        return;
    // Set before Service, which does nothing in any other state.
    m_State = EState::Playing;
    OpenAL().SourcePlay(m_Source);
    Service();
}

void CMciMp3::Stop()
{
    if (m_Source == 0)
        return;
    const bool queued = !m_Queued.empty();
    // Read before the source is stopped and the queue emptied, as both are needed to work out the
    // position.
    const int64_t at = PositionFrame();
    IOpenAL& al = OpenAL();
    al.SourceStop(m_Source);
    // Stopping marks every queued buffer as processed, so all those not in m_Free can be taken
    // back at once.
    Unqueue(BUFFER_COUNT - static_cast<int32_t>(m_Free.size()));
    m_Queued.clear();
    // What was decoded ahead and not heard is decoded again on the next play.
    if (queued && m_Handle)
        SeekFrame(at);
    m_State = EState::Stopped;
}

void CMciMp3::SeekToStart()
{
    Stop();
    if (m_Handle)
        Rewind();
}

void CMciMp3::SetVolume(int32_t volume)
{
    // 500 gives a gain of 0.5. Without a source the value is dropped, not kept for a later Open.
    if (m_Source != 0)
        OpenAL().Sourcef(m_Source, OAL::GAIN, static_cast<float>(volume) / 1000.0f);
}

const char* CMciMp3::Mode()
{
    // Brings the state up to date first, so music that has just run out is reported as stopped.
    Service();
    switch (m_State)
    {
        case EState::Playing: return "playing";
        case EState::Paused: return "paused";
        default: return "stopped";
    }
}
