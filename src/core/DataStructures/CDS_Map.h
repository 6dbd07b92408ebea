// Key/value map. The walk order is that of a bucket hash keyed by the
// CRC-32 of the key's bytes (a text's bytes, or the 8 bytes of a real):
// buckets from the first, each bucket in insertion order. Keys are found
// through an index of their own and compared in full, so two keys whose
// CRCs collide stay two keys. Values may carry nesting marks: clearing or
// destroying the map destroys what they name.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Value/SValue.h"

struct CDS_MapElement
{
    SValue key;
    SValue value;
};

constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 4096;
// ds_map_create with a size: more buckets than this is not granted.
constexpr int32_t DS_MAP_MAX_BUCKETS = 1 << 20;

class CDS_Map
{
public:
    CDS_Map();
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // Empties the map and gives it n buckets, rounded up to a power of two
    // between 1 and DS_MAP_MAX_BUCKETS.
    void InitSized(int32_t n);
    // False, storing nothing, when the key is present.
    bool Add(const SValue* key, const SValue* value);
    // True when a value was replaced; false when the pair was added.
    bool Replace(const SValue* key, const SValue* value);
    CDS_MapElement* FindElement(const SValue* key) const;
    // FindElement of the real key (a plain real, as a script passes one);
    // a whole number below the dense size is read here, with no call.
    CDS_MapElement* FindReal(double key) const
    {
        if (key >= 0.0 && key < static_cast<double>(m_DenseSize))
        {
            const uint32_t whole = static_cast<uint32_t>(key);
            if (static_cast<double>(whole) == key && !(whole == 0 && std::signbit(key)))
                return m_Dense[whole] != NONE ? &Slot(m_Dense[whole])->element : nullptr;
        }
        return FindRealIndexed(key);
    }
    // A script that asks whether a key is there most often reads its value
    // next: the element is fetched meanwhile.
    bool Exists(const SValue* key) const { return Fetched(FindElement(key)); }
    bool ExistsReal(double key) const { return Fetched(FindReal(key)); }
    bool Delete(const SValue* key);
    int32_t Size() const { return static_cast<int32_t>(m_Count); }
    bool Empty() const { return m_Count == 0; }
    // The walk goes bucket by bucket from 0, each bucket in insertion order.
    CDS_MapElement* FindFirst() const;
    CDS_MapElement* FindLast() const;
    CDS_MapElement* FindNext(const SValue* key) const;
    CDS_MapElement* FindPrevious(const SValue* key) const;
    // The element after e in the walk (e is this map's), or null.
    CDS_MapElement* WalkNext(const CDS_MapElement* e) const;
    void Clear();
    // Clears, then copies the other map's elements without their marks.
    void Assign(const CDS_Map* other);
    // Adds an element without looking for its key (record reads).
    void InsertUnchecked(const SValue* key, const SValue* value);

    // The F:K:V text of the elements in walk order, a new memory-manager text.
    char* Write() const;
    // Replaces the elements with those of the text (nested structures are
    // not destroyed); a key written twice gives two elements.
    bool Read(const char* text);

    bool Busy() const { return m_Busy; }
    int32_t BucketCount() const { return static_cast<int32_t>(m_BucketMask + 1); }

private:
    static bool Fetched(const CDS_MapElement* e)
    {
        if (e == nullptr)
            return false;
        __builtin_prefetch(&e->value);
        return true;
    }
    static constexpr uint32_t NONE = 0xFFFFFFFFu;
    // Elements live in slots of a few blocks that never move, each block
    // twice the one before (16 slots first), so a pointer to an element
    // holds until it is deleted and an add rarely allocates. A slot is
    // named by its number; free slots chain through `next`.
    struct SSlot
    {
        CDS_MapElement element;  // first: an element's address is its slot's
        uint32_t prev;           // the bucket's chain, or NONE at either end
        uint32_t next;
        uint32_t hash;  // CRC-32 of the key: the bucket is hash & mask
        uint32_t live;
    };
    static constexpr int32_t BLOCKS = 28;
    static uint32_t BlockOf(uint32_t id) { return 27u - static_cast<uint32_t>(__builtin_clz(id + 16u)); }
    SSlot* Slot(uint32_t id) const
    {
        uint32_t block = BlockOf(id);
        return m_Blocks[block] + (id + 16u - (16u << block));
    }
    static SSlot* SlotOf(const CDS_MapElement* e)
    {
        return reinterpret_cast<SSlot*>(const_cast<CDS_MapElement*>(e));
    }
    // FindReal of a key the dense array does not hold: through the index.
    CDS_MapElement* FindRealIndexed(double key) const;
    uint32_t NewSlot();
    // A new slot holding copies of the key and value (or the values
    // themselves, moved), not yet linked.
    uint32_t NewElement(SValue* key, SValue* value, bool move);
    // Unlinks and frees the element (its values released; marks not followed).
    void FreeSlot(uint32_t id);
    // Links the filled slot at the tail of its bucket, and gives it its
    // dense place, or the index position `at` (from Locate) or wherever its
    // run ends.
    void Link(uint32_t id, uint32_t findHash, uint32_t at);
    // The key's element or NONE; for an absent key outside the dense array,
    // `at` is the index position ending its run.
    uint32_t Locate(const SValue* key, uint32_t* hash, uint32_t* at) const;

    // Whole-number keys below the dense size are found by their value in a
    // plain array of slot numbers, made once more than half of a power-of-
    // two range of them is present (so it costs at most 8 bytes a key). Two
    // elements of one key (record reads) turn it off until the map empties.
    static constexpr uint32_t DENSE_MOST = 1u << 26;
    static bool WholeBelow(const SValue* key, uint32_t limit, uint32_t* k)
    {
        if (key->kind != VALUE_REAL)
            return false;
        const double r = key->real;
        if (!(r >= 0.0 && r < static_cast<double>(limit)))
            return false;
        const uint32_t whole = static_cast<uint32_t>(r);
        if (static_cast<double>(whole) != r || (whole == 0 && std::signbit(r)))
            return false;
        *k = whole;
        return true;
    }
    bool DenseAt(const SValue* key, uint32_t* k) const { return WholeBelow(key, m_DenseSize, k); }
    // Moves the whole-number keys of the index into a larger dense array
    // when enough of them are present; true when it did.
    bool DenseGrow();
    // The dense array's elements go to the index, for good.
    void DenseDrop();

    // The index: every element by a hash of its key, open addressing with
    // linear probes, at most three quarters full. Elements of one key stay
    // in insertion order along their run, so the first found is the first
    // of its bucket. Texts are found by their CRC, other keys by a mix of
    // their real's bits, which costs less than a CRC.
    struct SIndexEntry
    {
        uint32_t hash;
        uint32_t id;  // NONE: empty
    };
    static uint32_t FindHash(const SValue* key);
    static uint32_t RealHash(double real);
    uint32_t IndexHome(uint32_t hash) const { return (hash * 0x9E3779B1u) >> m_IndexShift; }
    // The position of the key's first element, or of the empty entry ending
    // its run (found false).
    uint32_t Probe(const SValue* key, uint32_t hash, bool* found) const;
    void IndexAdd(SIndexEntry entry);
    void IndexRemove(uint32_t id, uint32_t hash);
    void IndexGrow();
    // Makes room for one more index entry; true when the index was rebuilt
    // (positions from Probe no longer hold, and the dense array may have grown).
    bool ReserveIndex();
    void ResetStorage(uint32_t buckets);
    // Releases every element's values, first destroying the structures
    // their marks name when nested is set.
    void ReleaseElements(bool nested);
    void FreeStorage();
    void InsertMoved(SValue* key, SValue* value);

    // Bucket chains by slot number, NONE when empty.
    uint32_t* m_BucketFirst = nullptr;
    uint32_t* m_BucketLast = nullptr;
    uint32_t m_BucketMask = 0;
    uint32_t m_Count = 0;
    uint32_t m_Used = 0;  // slots ever handed out since the last clear
    uint32_t m_FreeSlots = NONE;
    SSlot* m_Blocks[BLOCKS] = {};
    static constexpr size_t MAPPED_BYTES = size_t{2} << 20;
    uint32_t m_MappedBlocks = 0;  // blocks from Memory_MapAligned
    SIndexEntry* m_pIndex = nullptr;
    uint32_t m_IndexMask = 0;  // entries - 1
    uint32_t m_IndexShift = 32;
    uint32_t m_IndexCount = 0;
    uint32_t* m_Dense = nullptr;
    uint32_t m_DenseSize = 0;
    bool m_DenseOff = false;
    bool m_Busy = false;
    // The slot the walk handed out last (FindFirst, FindNext and the other
    // two), or null; slots stay where they are until the storage goes. A
    // walk reads each key's value, and asks for the next, with the text it
    // was handed: the block that element holds.
    mutable const SSlot* m_Handed = nullptr;
    // Remembers e as handed out, and fetches what the walk reads next: a
    // walk touches its elements in hash order, a cache miss each, and its
    // keys' texts, another; while the script works on the element handed
    // out, the next one's text and the one after it come near.
    CDS_MapElement* Hand(CDS_MapElement* e) const;
    // The slot after s in the walk when it is at hand in a look or two; null when not.
    const SSlot* NearNext(const SSlot* s) const
    {
        if (s->next != NONE)
            return Slot(s->next);
        const uint32_t b = (s->hash & m_BucketMask) + 1;
        return b <= m_BucketMask && m_BucketFirst[b] != NONE ? Slot(m_BucketFirst[b]) : nullptr;
    }
};

// The hash of a key that fixes its bucket: CRC-32 of a text's bytes (kind
// word exactly 1) or of the real's 8 bytes.
uint32_t DS_MapKeyHash(const SValue* key);
// Keys are the same key: same kind, equal text bytes or equal real bytes.
inline bool DS_MapKeysEqual(const SValue* a, const SValue* b)
{
    bool aText = a->kind == VALUE_STRING;
    bool bText = b->kind == VALUE_STRING;
    if (aText != bText)
        return false;
    if (aText)
        return std::strcmp(a->str != nullptr ? a->str : "", b->str != nullptr ? b->str : "") == 0;
    if (SValue_Kind(a) != SValue_Kind(b))
        return false;
    return std::memcmp(&a->real, &b->real, sizeof a->real) == 0;
}

// One pair of an asynchronous event's map: the value is a copy of text when
// it is given, else the real.
struct SDSMapPair
{
    const char* key;
    double real;
    const char* text;
};
// A new map of the pairs in the map handle table; gives its handle.
int32_t DS_CreateMapFromPairs(int32_t n, const SDSMapPair* pairs);
