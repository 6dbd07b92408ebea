#include "core/DataStructures/CDS_Map.h"

#include <cstring>

#include "core/Checksum/Checksum.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"

CDS_MapElement::CDS_MapElement() : key(DS_ZeroValue()), value(DS_ZeroValue()) {}

CDS_MapElement::~CDS_MapElement()
{
    SValue_Free(&key);
    SValue_Free(&value);
}

uint32_t DS_MapKeyHash(const SValue* key)
{
    if (key->kind == VALUE_STRING)
        return Crc32_String(key->str);
    return Crc32_Buffer(&key->real, sizeof key->real);
}

bool DS_MapKeysEqual(const SValue* a, const SValue* b)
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

namespace
{
// The lookup of FindNext and FindPrevious: same kind in the low 24 bits, and
// equal texts or equal reals.
bool SameKey(const SValue* a, const SValue* b)
{
    if (SValue_Kind(a) != SValue_Kind(b))
        return false;
    if (SValue_Kind(a) == VALUE_STRING)
        return std::strcmp(SValue_AsText(a), SValue_AsText(b)) == 0;
    return a->real == b->real;
}

void CopyWithoutMarks(SValue* dest, const SValue* src)
{
    SValue_Copy(dest, src);
    if (DS_IsNestingMark(dest))
        dest->kind &= ~(VALUE_FLAG_MAP | VALUE_FLAG_LIST);
}
}  // namespace

CDS_Map::CDS_Map() : m_pHash(new Hash<CDS_MapElement>(DS_MAP_DEFAULT_BUCKETS)) {}

CDS_Map::~CDS_Map()
{
    Clear();
    IndexDrop();
    delete m_pHash;
}

void CDS_Map::InitSized(int32_t n)
{
    Clear();
    if (n < 1)
        n = 1;
    if (n > DS_MAP_MAX_BUCKETS)
        n = DS_MAP_MAX_BUCKETS;
    delete m_pHash;
    IndexDrop();
    m_pHash = new Hash<CDS_MapElement>(n);
}

void CDS_Map::IndexDrop()
{
    MEM_FREE(m_pIndex);
    m_pIndex = nullptr;
    m_IndexMask = 0;
    m_IndexShift = 32;
}

void CDS_Map::IndexAdd(SIndexEntry entry)
{
    uint32_t i = IndexHome(entry.hash);
    while (m_pIndex[i].node != nullptr)
        i = (i + 1) & m_IndexMask;
    m_pIndex[i] = entry;
}

void CDS_Map::IndexRemove(const HashNode<CDS_MapElement>* node)
{
    uint32_t i = IndexHome(node->hash);
    while (m_pIndex[i].node != node)
    {
        if (m_pIndex[i].node == nullptr)
            return;
        i = (i + 1) & m_IndexMask;
    }
    // Later entries of the run move back into the hole unless their home
    // lies after it; entries of one home keep their order.
    for (uint32_t j = (i + 1) & m_IndexMask; m_pIndex[j].node != nullptr; j = (j + 1) & m_IndexMask)
    {
        uint32_t home = IndexHome(m_pIndex[j].hash);
        bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays)
        {
            m_pIndex[i] = m_pIndex[j];
            i = j;
        }
    }
    m_pIndex[i] = SIndexEntry{0, nullptr};
}

void CDS_Map::IndexRebuild()
{
    uint32_t entries = 64, shift = 26;
    while (entries < 2u * static_cast<uint32_t>(m_pHash->Count()) && entries < (1u << 30))
    {
        entries <<= 1;
        --shift;
    }
    SIndexEntry* old = m_pIndex;
    const uint32_t oldEntries = old != nullptr ? m_IndexMask + 1 : 0;
    m_pIndex = static_cast<SIndexEntry*>(MEM_ALLOC(sizeof(SIndexEntry) * entries));
    m_IndexMask = entries - 1;
    m_IndexShift = shift;
    if (old != nullptr)
    {
        // Grown: the old index's entries are all the nodes but the one just
        // inserted, read in a row instead of along the buckets' links. From
        // just after an empty entry (at most half are full), so each probe
        // run, and the insertion order of one hash's nodes, is read in order.
        uint32_t start = 0;
        while (old[start].node != nullptr)
            ++start;
        for (uint32_t k = 1; k <= oldEntries; ++k)
        {
            const SIndexEntry& entry = old[(start + k) & (oldEntries - 1)];
            if (entry.node != nullptr)
                IndexAdd(entry);
        }
        MEM_FREE(old);
        return;
    }
    for (int32_t b = 0; b <= m_pHash->Mask(); ++b)
        for (HashNode<CDS_MapElement>* n = m_pHash->BucketAt(b); n != nullptr; n = n->next)
            IndexAdd(SIndexEntry{n->hash, n});
}

void CDS_Map::InsertElement(uint32_t hash, CDS_MapElement* e)
{
    HashNode<CDS_MapElement>* node = m_pHash->Insert(hash, e);
    uint32_t count = static_cast<uint32_t>(m_pHash->Count());
    if (m_pIndex != nullptr && 2 * count <= m_IndexMask + 1)
        IndexAdd(SIndexEntry{hash, node});
    else if (m_pIndex != nullptr)
    {
        IndexRebuild();  // from the old index, which lacks the new node
        IndexAdd(SIndexEntry{hash, node});
    }
    else if (count > 2 * static_cast<uint32_t>(m_pHash->Mask() + 1) && count >= 16)
        IndexRebuild();
}

HashNode<CDS_MapElement>* CDS_Map::FindNode(const SValue* key, uint32_t hash) const
{
    if (m_pIndex != nullptr)
    {
        for (uint32_t i = IndexHome(hash);; i = (i + 1) & m_IndexMask)
        {
            const SIndexEntry& entry = m_pIndex[i];
            if (entry.node == nullptr)
                return nullptr;
            if (entry.hash == hash && DS_MapKeysEqual(&entry.node->element->key, key))
                return entry.node;
        }
    }
    for (HashNode<CDS_MapElement>* n = m_pHash->BucketFirst(hash); n != nullptr; n = n->next)
        if (n->hash == hash && DS_MapKeysEqual(&n->element->key, key))
            return n;
    return nullptr;
}

CDS_MapElement* CDS_Map::FindElement(const SValue* key) const
{
    HashNode<CDS_MapElement>* n = FindNode(key, DS_MapKeyHash(key));
    return n != nullptr ? n->element : nullptr;
}

void CDS_Map::InsertUnchecked(const SValue* key, const SValue* value)
{
    auto* e = new CDS_MapElement();
    SValue_Copy(&e->key, key);
    SValue_Copy(&e->value, value);
    InsertElement(DS_MapKeyHash(&e->key), e);
}

bool CDS_Map::Add(const SValue* key, const SValue* value)
{
    if (FindElement(key) != nullptr)
        return false;
    InsertUnchecked(key, value);
    return true;
}

bool CDS_Map::Replace(const SValue* key, const SValue* value)
{
    if (CDS_MapElement* e = FindElement(key))
    {
        SValue_Assign(&e->value, value);
        return true;
    }
    InsertUnchecked(key, value);
    return false;
}

bool CDS_Map::Delete(const SValue* key)
{
    HashNode<CDS_MapElement>* n = FindNode(key, DS_MapKeyHash(key));
    if (n == nullptr)
        return false;
    if (m_pIndex != nullptr)
        IndexRemove(n);
    m_pHash->DeleteNode(n);
    return true;
}

CDS_MapElement* CDS_Map::FindFirst() const
{
    HashIterator<CDS_MapElement> it(m_pHash);
    return it.First();
}

CDS_MapElement* CDS_Map::FindLast() const
{
    for (int32_t i = m_pHash->Mask(); i >= 0; --i)
        if (HashNode<CDS_MapElement>* n = m_pHash->BucketLastAt(i))
            return n->element;
    return nullptr;
}

// The first node of the walk whose key is the same as `key` (SameKey), found
// through the hash: for a text, or a real other than zero and not a NaN,
// same keys are equal bit for bit, so they lie in the key's bucket and the
// first of them there is the first in the walk. Null: walk to find it.
HashNode<CDS_MapElement>* CDS_Map::FindWalkNode(const SValue* key) const
{
    const bool text = key->kind == VALUE_STRING;
    const bool real = key->kind == VALUE_REAL && key->real != 0.0 && key->real == key->real;
    if (!text && !real)
        return nullptr;
    return FindNode(key, DS_MapKeyHash(key));
}

CDS_MapElement* CDS_Map::FindNext(const SValue* key) const
{
    HashIterator<CDS_MapElement> it(m_pHash);
    // ds_map_find_next walks a map key by key: each step from the key's node
    // instead of from the first bucket.
    if (HashNode<CDS_MapElement>* node = FindWalkNode(key))
    {
        it.bucket = static_cast<int32_t>(node->hash & static_cast<uint32_t>(m_pHash->Mask()));
        it.node = node;
        return it.Next();
    }
    for (CDS_MapElement* e = it.First(); e != nullptr; e = it.Next())
        if (SameKey(&e->key, key))
            return it.Next();
    return nullptr;
}

CDS_MapElement* CDS_Map::FindPrevious(const SValue* key) const
{
    if (HashNode<CDS_MapElement>* node = FindWalkNode(key))
    {
        if (node->prev != nullptr)
            return node->prev->element;
        for (int32_t b = static_cast<int32_t>(node->hash & static_cast<uint32_t>(m_pHash->Mask())) - 1; b >= 0; --b)
            if (HashNode<CDS_MapElement>* last = m_pHash->BucketLastAt(b))
                return last->element;
        return nullptr;
    }
    HashIterator<CDS_MapElement> it(m_pHash);
    CDS_MapElement* previous = nullptr;
    for (CDS_MapElement* e = it.First(); e != nullptr; e = it.Next())
    {
        if (SameKey(&e->key, key))
            return previous;
        previous = e;
    }
    return nullptr;
}

void CDS_Map::Clear()
{
    if (m_Busy)
        return;
    m_Busy = true;
    // Nested structures first, walking the buckets from the last.
    for (int32_t i = m_pHash->Mask(); i >= 0; --i)
        for (HashNode<CDS_MapElement>* n = m_pHash->BucketAt(i); n != nullptr; n = n->next)
            if (DS_IsNestingMark(&n->element->value))
                DS_DestroyNested(&n->element->value);
    m_pHash->Clear();
    IndexDrop();
    m_Busy = false;
}

void CDS_Map::Assign(const CDS_Map* other)
{
    if (other == this)
        return;
    Clear();
    if (other == nullptr)
        return;
    HashIterator<CDS_MapElement> it(other->m_pHash);
    for (CDS_MapElement* e = it.First(); e != nullptr; e = it.Next())
    {
        SValue key = DS_ZeroValue();
        SValue value = DS_ZeroValue();
        CopyWithoutMarks(&key, &e->key);
        CopyWithoutMarks(&value, &e->value);
        Add(&key, &value);
        SValue_Free(&key);
        SValue_Free(&value);
    }
}

int32_t DS_CreateMapFromPairs(int32_t n, const SDSMapPair* pairs)
{
    auto* map = new CDS_Map();
    for (int32_t i = 0; i < n; ++i)
    {
        SValue key = SValue_MakeString(pairs[i].key);
        SValue value = pairs[i].text != nullptr ? SValue_MakeString(pairs[i].text) : SValue_MakeReal(pairs[i].real);
        map->Add(&key, &value);
        SValue_Free(&key);
        SValue_Free(&value);
    }
    int32_t handle = DS_MapNewIndex();
    DS_MapTable.Set(handle, map);
    return handle;
}
