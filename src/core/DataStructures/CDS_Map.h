// Key/value map over the bucket hash, keyed by the CRC-32 of the key's
// bytes (a text's bytes, or the 8 bytes of a real). Keys are compared in
// full, so two keys whose CRCs collide stay two keys. Values may carry
// nesting marks: clearing or destroying the map destroys what they name.
#pragma once
#include <cstdint>

#include "core/DataStructures/Hash.h"
#include "core/Value/SValue.h"

struct CDS_MapElement
{
    CDS_MapElement();
    ~CDS_MapElement();
    CDS_MapElement(const CDS_MapElement&) = delete;
    CDS_MapElement& operator=(const CDS_MapElement&) = delete;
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
    bool Exists(const SValue* key) const { return FindElement(key) != nullptr; }
    bool Delete(const SValue* key);
    int32_t Size() const { return m_pHash->Count(); }
    bool Empty() const { return m_pHash->Count() == 0; }
    // The walk goes bucket by bucket from 0, each bucket in insertion order.
    CDS_MapElement* FindFirst() const;
    CDS_MapElement* FindLast() const;
    CDS_MapElement* FindNext(const SValue* key) const;
    CDS_MapElement* FindPrevious(const SValue* key) const;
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

    const Hash<CDS_MapElement>* GetHash() const { return m_pHash; }
    bool Busy() const { return m_Busy; }
    int32_t BucketCount() const { return m_pHash->Mask() + 1; }

private:
    HashNode<CDS_MapElement>* FindNode(const SValue* key, uint32_t hash) const;
    HashNode<CDS_MapElement>* FindWalkNode(const SValue* key) const;
    // Adds the element at the tail of its bucket, and to the index.
    void InsertElement(uint32_t hash, CDS_MapElement* e);
    // The index: every node by its hash, open addressing with linear probes,
    // so a map far larger than its bucket count (4096 by default, which
    // fixes the walk order) still finds a key without walking a long bucket.
    // Nodes of one hash stay in insertion order along their probe run, so
    // the first node found is the first of the bucket. Made once the
    // buckets hold more than two nodes each on average.
    struct SIndexEntry
    {
        uint32_t hash;
        HashNode<CDS_MapElement>* node;
    };
    uint32_t IndexHome(uint32_t hash) const { return (hash * 0x9E3779B1u) >> m_IndexShift; }
    void IndexAdd(SIndexEntry entry);
    void IndexRemove(const HashNode<CDS_MapElement>* node);
    void IndexRebuild();
    void IndexDrop();

    Hash<CDS_MapElement>* m_pHash;
    bool m_Busy = false;
    SIndexEntry* m_pIndex = nullptr;
    uint32_t m_IndexMask = 0;  // entries - 1
    uint32_t m_IndexShift = 32;
};

// The hash of a key: CRC-32 of a text's bytes (kind word exactly 1) or of
// the real's 8 bytes.
uint32_t DS_MapKeyHash(const SValue* key);
// Keys are the same key: same kind, equal text bytes or equal real bytes.
bool DS_MapKeysEqual(const SValue* a, const SValue* b);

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
