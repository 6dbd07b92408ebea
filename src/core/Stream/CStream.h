// A growable in-memory byte stream: typed little-endian reads and writes,
// hexadecimal text, whole files through the sandbox, and copying or
// borrowing another stream's bytes.
#pragma once
#include <cstdint>
#include <cstdio>

class CStream
{
public:
    explicit CStream(int32_t size = 0);  // zeroed buffer of size bytes
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    uint8_t* GetBuffer() const { return m_pBuffer; }
    int32_t GetPosition() const { return static_cast<int32_t>(m_Position); }
    int32_t GetSize() const { return static_cast<int32_t>(m_Size); }
    void SetPosition(int32_t position) { m_Position = position; }
    // Origin 0 from the start, 1 from the position, 2 from the size; the new position.
    int32_t Seek(int32_t offset, int16_t origin);

    int64_t ReadBytes(void* destination, int64_t count);
    int64_t Read(void* destination, int64_t count) { return ReadBytes(destination, count); }
    // 0 when count is 0 or less, the data is missing or the buffer cannot grow.
    int64_t WriteBytes(const void* data, int64_t count);

    // 0, without moving, at the end; a value cut by the end reads as 0 and
    // the position moves to the end.
    int32_t ReadInt();
    double ReadDouble();
    // A new memory-manager text, or null for length 0 or at the end.
    void ReadString(char** out);
    void WriteInt(int32_t value);
    void WriteDouble(double value);
    // Length (0 for null), then the bytes without terminator.
    void WriteString(const char* text);

    // The bytes before the position as upper-case digit pairs; the out text is
    // a new memory-manager text, or null when there are none. Gives the byte count.
    int32_t ToHex(char** out) const;
    // Replaces the content with the bytes of the leading digit pairs.
    void FromHex(const char* text);

    // Copies count bytes from the source's position (count 0: all of it), or
    // with borrow set points at them without copying. Gives the bytes taken.
    int64_t CopyFrom(CStream* source, int64_t count, uint8_t borrow);
    // Replaces the content with a file found in the save area or the program
    // folder, less its first skip bytes; empty when missing or shorter.
    void LoadFile(const char* path, int32_t skip);
    // Turns bytes scrambled with the seed's substitution back into plain
    // text, from start for count bytes (count 0 or less: to the end).
    void Substitute(int32_t seed, int32_t start, int32_t count);

    bool IsBorrowed() const { return m_Borrowed != 0; }

private:
    template <typename T>
    T ReadScalar();
    bool Reserve(int64_t needed);  // room for needed bytes at the position
    void Release();

    uint8_t m_Borrowed = 0;
    int64_t m_Size = 0;
    int64_t m_Position = 0;
    uint8_t* m_pBuffer = nullptr;
};

void CStream_Delete(CStream* stream);
// The byte substitution of stored script texts for a seed: forward[b] is the
// scrambled byte, inverse[] undoes it.
void CStream_InitSubstitution(int32_t seed, uint8_t forward[256], uint8_t inverse[256]);
int32_t FposToInt(const fpos_t& position);
