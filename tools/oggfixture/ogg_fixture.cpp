// ogg-fixture RATE CHANNELS INPUT OUTPUT: encodes INPUT (interleaved signed
// 16-bit little-endian samples) into an Ogg Vorbis file at quality 0.6.
// The encoded stream holds exactly the input's sample frames.
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Turns raw samples into Vorbis packets and those into Ogg pages on disk. main reads the input
// whole through ReadSamples, sends the header packets, then feeds blocks of samples to the encoder
// and its packets to the Ogg stream, whose pages go out through WritePage. A failed write is kept
// in ok and decides the exit status at the end.
bool WritePage(std::FILE* out, const ogg_page& page)
{
    return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) == static_cast<size_t>(page.body_len);
}

std::vector<short> ReadSamples(const char* path)
{
    std::vector<short> samples;
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return samples;
    unsigned char pair[2];
    // The low byte comes first: bytes 00 80 give 32768, which becomes -32768 as a short. An odd
    // last byte is dropped.
    while (std::fread(pair, 1, 2, in) == 2)
        samples.push_back(static_cast<short>(pair[0] | (pair[1] << 8)));
    std::fclose(in);
    return samples;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: ogg-fixture RATE CHANNELS INPUT.raw OUTPUT.ogg\n");
        return 2;
    }
    long rate = std::strtol(argv[1], nullptr, 10);
    int channels = static_cast<int>(std::strtol(argv[2], nullptr, 10));
    if (rate < 8000 || rate > 192000 || channels < 1 || channels > 2)
    {
        std::fprintf(stderr, "ogg-fixture: rate 8000..192000 and 1 or 2 channels\n");
        return 2;
    }
    std::vector<short> samples = ReadSamples(argv[3]);
    std::FILE* out = std::fopen(argv[4], "wb");
    if (out == nullptr)
    {
        std::fprintf(stderr, "ogg-fixture: cannot write %s\n", argv[4]);
        return 1;
    }

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0)
    {
        std::fprintf(stderr, "ogg-fixture: the encoder refused the format\n");
        return 1;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);  // a fixed serial keeps the output the same every run

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    bool ok = true;
    // Flushing forces out a partly filled page, so the audio starts on a fresh page, as Ogg Vorbis
    // requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        ok = ok && WritePage(out, page);

    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t chunk = 4096;
    // 10000 frames are taken as 4096, 4096, 1808 and then 0; the zero pass marks the end and still
    // drains the encoder before the loop breaks.
    for (size_t at = 0;; at += chunk)
    {
        size_t n = at >= frames ? 0 : (frames - at < chunk ? frames - at : chunk);
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        else
        {
            float** planes = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // Splits the interleaved samples into one plane per channel: in stereo, frame 5 of
            // channel 1 is sample 11. Dividing by 32768 maps -32768 to -1.0.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    planes[c][i] = samples[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        }
        // The encoder gathers samples until a block is full, so one pass may yield no block or
        // several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    ok = ok && WritePage(out, page);
            }
        }
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        ok = ok && WritePage(out, page);

    // The info is cleared last because the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // fclose stands first so that it runs even when ok is already false; its result covers data
    // still buffered until now.
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
    {
        std::fprintf(stderr, "ogg-fixture: writing %s failed\n", argv[4]);
        return 1;
    }
    return 0;
}
