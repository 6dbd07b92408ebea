#include "core/DataStructures/CDS_Map.h"

#include <cstring>
#include <new>

#include "core/Checksum/Checksum.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Memory/MemoryManager.h"

uint32_t DS_MapKeyHash(const SValue* key)
{
    if (key->kind == VALUE_STRING)
        return Crc32_String(key->str);
    return Crc32_Eight(&key->real);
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

// Only texts and arrays hold anything to release.
inline void Release(SValue* v)
{
    if (SValue_Kind(v) != VALUE_REAL)
        SValue_Free(v);
}
}  // namespace

CDS_MapElement* CDS_Map::Hand(CDS_MapElement* e) const
{
    m_Handed = e != nullptr ? SlotOf(e) : nullptr;
    if (e == nullptr)
        return e;
    // The next slot was asked for when e was the next one, so reading it
    // costs little; what it leads to is only asked for.
    const SSlot* n = NearNext(SlotOf(e));
    if (n == nullptr)
        return e;
    __builtin_prefetch(n);
    __builtin_prefetch(reinterpret_cast<const char*>(n) + sizeof(SSlot) - 1);
    if (n->element.key.kind == VALUE_STRING && n->element.key.str != nullptr)
        __builtin_prefetch(n->element.key.str - sizeof(SMemoryHeader), 1);
    if (const SSlot* after = NearNext(n))
    {
        __builtin_prefetch(after);
        __builtin_prefetch(reinterpret_cast<const char*>(after) + sizeof(SSlot) - 1);
    }
    return e;
}

uint32_t CDS_Map::FindHash(const SValue* key)
{
    if (key->kind == VALUE_STRING)
        return Crc32_String(key->str);
    return RealHash(key->real);
}

uint32_t CDS_Map::RealHash(double real)
{
    uint64_t bits;
    std::memcpy(&bits, &real, sizeof bits);
    bits ^= bits >> 33;
    bits *= 0xFF51AFD7ED558CCDull;
    bits ^= bits >> 33;
    bits *= 0xC4CEB9FE1A85EC53ull;
    bits ^= bits >> 33;
    return static_cast<uint32_t>(bits);
}

CDS_Map::CDS_Map()
{
    ResetStorage(DS_MAP_DEFAULT_BUCKETS);
}

CDS_Map::~CDS_Map()
{
    // A map whose clear is under way is never destroyed through its marks,
    // but its values go all the same.
    const bool nested = !m_Busy;
    m_Busy = true;
    ReleaseElements(nested);
    FreeStorage();
}

void CDS_Map::ResetStorage(uint32_t buckets)
{
    uint32_t n = 1;
    while (n < buckets && n < static_cast<uint32_t>(DS_MAP_MAX_BUCKETS))
        n <<= 1;
    m_BucketMask = n - 1;
    m_BucketFirst = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(sizeof(uint32_t) * 2 * n));
    m_BucketLast = m_BucketFirst + n;
    std::memset(m_BucketFirst, 0xFF, sizeof(uint32_t) * 2 * n);
    m_pIndex = static_cast<SIndexEntry*>(MEM_ALLOC_NOCLEAR(sizeof(SIndexEntry) * 16));
    std::memset(m_pIndex, 0xFF, sizeof(SIndexEntry) * 16);
    m_IndexMask = 15;
    m_IndexShift = 28;
    m_IndexCount = 0;
    m_DenseOff = false;
    m_Handed = nullptr;
}

// Frees the blocks, buckets and index; the elements must have been released.
void CDS_Map::FreeStorage()
{
    for (uint32_t b = 0; b < BLOCKS; ++b)
    {
        if ((m_MappedBlocks & (1u << b)) != 0)
            Memory_Unmap(m_Blocks[b], sizeof(SSlot) * (size_t{16} << b));
        else
            MEM_FREE(m_Blocks[b]);
        m_Blocks[b] = nullptr;
    }
    m_MappedBlocks = 0;
    MEM_FREE(m_BucketFirst);
    MEM_FREE(m_pIndex);
    MEM_FREE(m_Dense);
    m_BucketFirst = m_BucketLast = nullptr;
    m_pIndex = nullptr;
    m_Dense = nullptr;
    m_DenseSize = 0;
    m_IndexCount = 0;
    m_Count = 0;
    m_Used = 0;
    m_FreeSlots = NONE;
}

void CDS_Map::InitSized(int32_t n)
{
    Clear();
    if (n < 1)
        n = 1;
    if (n > DS_MAP_MAX_BUCKETS)
        n = DS_MAP_MAX_BUCKETS;
    FreeStorage();
    ResetStorage(static_cast<uint32_t>(n));
}

uint32_t CDS_Map::NewSlot()
{
    if (m_FreeSlots != NONE)
    {
        uint32_t id = m_FreeSlots;
        m_FreeSlots = Slot(id)->next;
        return id;
    }
    uint32_t id = m_Used++;
    uint32_t block = BlockOf(id);
    if (m_Blocks[block] == nullptr)
    {
        // Blocks of 2 MB and more come straight from the system, which may
        // back them with large pages: filling a large map then takes far
        // fewer page faults.
        const size_t bytes = sizeof(SSlot) * (size_t{16} << block);
        void* mapped = bytes >= MAPPED_BYTES ? Memory_MapAligned(bytes, MAPPED_BYTES) : nullptr;
        if (mapped != nullptr)
            m_MappedBlocks |= 1u << block;
        m_Blocks[block] = static_cast<SSlot*>(mapped != nullptr ? mapped : MEM_ALLOC_NOCLEAR(bytes));
    }
    return id;
}

void CDS_Map::FreeSlot(uint32_t id)
{
    SSlot* s = Slot(id);
    uint32_t bucket = s->hash & m_BucketMask;
    if (s->prev != NONE)
        Slot(s->prev)->next = s->next;
    else
        m_BucketFirst[bucket] = s->next;
    if (s->next != NONE)
        Slot(s->next)->prev = s->prev;
    else
        m_BucketLast[bucket] = s->prev;
    Release(&s->element.key);
    Release(&s->element.value);
    s->live = 0;
    s->next = m_FreeSlots;
    m_FreeSlots = id;
    --m_Count;
}

uint32_t CDS_Map::NewElement(SValue* key, SValue* value, bool move)
{
    uint32_t id = NewSlot();
    SSlot* s = Slot(id);
    if (!move && SValue_IsReal(key) && SValue_IsReal(value))
    {
        // Numbers own nothing: copied as they are, with no pointer kept.
        s->element.key = SValue_MakeReal(key->real);
        s->element.key.kind = key->kind;
        s->element.value = SValue_MakeReal(value->real);
        s->element.value.kind = value->kind;
        return id;
    }
    s->element.key = DS_ZeroValue();
    s->element.value = DS_ZeroValue();
    if (move)
    {
        DS_MoveValue(&s->element.key, key);
        DS_MoveValue(&s->element.value, value);
    }
    else
    {
        SValue_Copy(&s->element.key, key);
        SValue_Copy(&s->element.value, value);
    }
    return id;
}

void CDS_Map::Link(uint32_t id, uint32_t findHash, uint32_t at)
{
    SSlot* s = Slot(id);
    s->live = 1;
    s->hash = s->element.key.kind == VALUE_STRING ? findHash : DS_MapKeyHash(&s->element.key);
    uint32_t bucket = s->hash & m_BucketMask;
    s->next = NONE;
    s->prev = m_BucketLast[bucket];
    if (s->prev != NONE)
        Slot(s->prev)->next = id;
    else
        m_BucketFirst[bucket] = id;
    m_BucketLast[bucket] = id;
    ++m_Count;
    uint32_t k;
    if (DenseAt(&s->element.key, &k))
    {
        m_Dense[k] = id;
        return;
    }
    if (ReserveIndex())
    {
        // Rebuilt: the run's end moved, or the key now has a dense place.
        if (DenseAt(&s->element.key, &k))
        {
            m_Dense[k] = id;
            return;
        }
        at = NONE;
    }
    if (at != NONE)
        m_pIndex[at] = SIndexEntry{findHash, id};
    else
        IndexAdd(SIndexEntry{findHash, id});
    ++m_IndexCount;
}

uint32_t CDS_Map::Locate(const SValue* key, uint32_t* hash, uint32_t* at) const
{
    uint32_t k;
    if (DenseAt(key, &k))
    {
        *hash = 0;
        *at = NONE;
        return m_Dense[k];
    }
    *hash = FindHash(key);
    bool found;
    *at = Probe(key, *hash, &found);
    return found ? m_pIndex[*at].id : NONE;
}

uint32_t CDS_Map::Probe(const SValue* key, uint32_t hash, bool* found) const
{
    for (uint32_t i = IndexHome(hash);; i = (i + 1) & m_IndexMask)
    {
        const SIndexEntry entry = m_pIndex[i];
        if (entry.id == NONE)
        {
            *found = false;
            return i;
        }
        if (entry.hash == hash && DS_MapKeysEqual(&Slot(entry.id)->element.key, key))
        {
            *found = true;
            return i;
        }
    }
}

void CDS_Map::IndexAdd(SIndexEntry entry)
{
    uint32_t i = IndexHome(entry.hash);
    while (m_pIndex[i].id != NONE)
        i = (i + 1) & m_IndexMask;
    m_pIndex[i] = entry;
}

void CDS_Map::IndexRemove(uint32_t id, uint32_t hash)
{
    uint32_t i = IndexHome(hash);
    while (m_pIndex[i].id != id)
    {
        if (m_pIndex[i].id == NONE)
            return;
        i = (i + 1) & m_IndexMask;
    }
    // Later entries of the run move back into the hole unless their home
    // lies after it; entries of one home keep their order.
    for (uint32_t j = (i + 1) & m_IndexMask; m_pIndex[j].id != NONE; j = (j + 1) & m_IndexMask)
    {
        uint32_t home = IndexHome(m_pIndex[j].hash);
        bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays)
        {
            m_pIndex[i] = m_pIndex[j];
            i = j;
        }
    }
    m_pIndex[i] = SIndexEntry{0, NONE};
}

void CDS_Map::IndexGrow()
{
    SIndexEntry* old = m_pIndex;
    const uint32_t oldEntries = m_IndexMask + 1;
    const uint32_t entries = oldEntries * 2;
    m_pIndex = static_cast<SIndexEntry*>(MEM_ALLOC_NOCLEAR(sizeof(SIndexEntry) * entries));
    std::memset(m_pIndex, 0xFF, sizeof(SIndexEntry) * entries);
    m_IndexMask = entries - 1;
    --m_IndexShift;
    // Read in a row from just after an empty entry (a quarter at least are
    // empty), so each run, and the insertion order of one key's elements,
    // is read in order.
    uint32_t start = 0;
    while (old[start].id != NONE)
        ++start;
    for (uint32_t k = 1; k <= oldEntries; ++k)
    {
        const SIndexEntry& entry = old[(start + k) & (oldEntries - 1)];
        if (entry.id != NONE)
            IndexAdd(entry);
    }
    MEM_FREE(old);
}

bool CDS_Map::ReserveIndex()
{
    if (4 * (static_cast<uint64_t>(m_IndexCount) + 1) <= 3 * (static_cast<uint64_t>(m_IndexMask) + 1))
        return false;
    if (!m_DenseOff && DenseGrow() &&
        4 * (static_cast<uint64_t>(m_IndexCount) + 1) <= 3 * (static_cast<uint64_t>(m_IndexMask) + 1))
        return true;
    IndexGrow();
    return true;
}

bool CDS_Map::DenseGrow()
{
    // The index's whole-number keys by the power of two just above each.
    uint32_t counts[32] = {};
    bool any = false;
    for (uint32_t i = 0; i <= m_IndexMask; ++i)
    {
        uint32_t k;
        if (m_pIndex[i].id != NONE && WholeBelow(&Slot(m_pIndex[i].id)->element.key, DENSE_MOST, &k))
        {
            ++counts[k == 0 ? 0 : 32 - __builtin_clz(k)];
            any = true;
        }
    }
    if (!any)
        return false;
    uint32_t size = m_DenseSize;
    uint64_t held = m_Count - 1 - m_IndexCount;  // dense already (the new element is in neither)
    for (uint32_t b = 0; (1u << b) <= DENSE_MOST; ++b)
    {
        held += counts[b];
        if ((1u << b) > m_DenseSize && 2 * held > (1u << b))
            size = 1u << b;
    }
    if (size == m_DenseSize)
        return false;
    m_Dense = static_cast<uint32_t*>(MEM_REALLOC_NOCLEAR(m_Dense, sizeof(uint32_t) * size));
    std::memset(m_Dense + m_DenseSize, 0xFF, sizeof(uint32_t) * (size - m_DenseSize));
    m_DenseSize = size;
    // The entries left keep their order along each run (read from just
    // after an empty entry).
    SIndexEntry* old = m_pIndex;
    const uint32_t entries = m_IndexMask + 1;
    m_pIndex = static_cast<SIndexEntry*>(MEM_ALLOC_NOCLEAR(sizeof(SIndexEntry) * entries));
    std::memset(m_pIndex, 0xFF, sizeof(SIndexEntry) * entries);
    uint32_t start = 0;
    while (old[start].id != NONE)
        ++start;
    for (uint32_t n = 1; n <= entries; ++n)
    {
        const SIndexEntry& entry = old[(start + n) & m_IndexMask];
        if (entry.id == NONE)
            continue;
        uint32_t k;
        if (DenseAt(&Slot(entry.id)->element.key, &k))
        {
            m_Dense[k] = entry.id;
            --m_IndexCount;
        }
        else
            IndexAdd(entry);
    }
    MEM_FREE(old);
    return true;
}

void CDS_Map::DenseDrop()
{
    m_DenseOff = true;
    uint32_t* dense = m_Dense;
    const uint32_t size = m_DenseSize;
    m_Dense = nullptr;
    m_DenseSize = 0;
    for (uint32_t k = 0; k < size; ++k)
        if (dense[k] != NONE)
        {
            ReserveIndex();
            IndexAdd(SIndexEntry{FindHash(&Slot(dense[k])->element.key), dense[k]});
            ++m_IndexCount;
        }
    MEM_FREE(dense);
}

CDS_MapElement* CDS_Map::FindElement(const SValue* key) const
{
    // The text the walk handed out, asked for again: while no key is held
    // twice, the element holding that very block is the one of its key.
    if (const SSlot* s = m_Handed; s != nullptr && key->kind == VALUE_STRING && key->str != nullptr &&
                                   s->element.key.str == key->str && s->live != 0 &&
                                   s->element.key.kind == VALUE_STRING && !m_DenseOff)
        return const_cast<CDS_MapElement*>(&s->element);
    uint32_t k;
    if (DenseAt(key, &k))
        return m_Dense[k] != NONE ? &Slot(m_Dense[k])->element : nullptr;
    bool found;
    uint32_t at = Probe(key, FindHash(key), &found);
    return found ? &Slot(m_pIndex[at].id)->element : nullptr;
}

CDS_MapElement* CDS_Map::FindRealIndexed(double key) const
{
    // As FindElement finds a real key, without a value made for it or the
    // tests of a text.
    const uint32_t hash = RealHash(key);
    for (uint32_t i = IndexHome(hash);; i = (i + 1) & m_IndexMask)
    {
        const SIndexEntry entry = m_pIndex[i];
        if (entry.id == NONE)
            return nullptr;
        if (entry.hash != hash)
            continue;
        CDS_MapElement* e = &Slot(entry.id)->element;
        if (SValue_Kind(&e->key) == VALUE_REAL && std::memcmp(&e->key.real, &key, sizeof key) == 0)
            return e;
    }
}

void CDS_Map::InsertUnchecked(const SValue* key, const SValue* value)
{
    // A key held twice has no single dense place: the index holds both.
    if (!m_DenseOff && FindElement(key) != nullptr)
        DenseDrop();
    uint32_t id = NewElement(const_cast<SValue*>(key), const_cast<SValue*>(value), false);
    Link(id, FindHash(&Slot(id)->element.key), NONE);
}

void CDS_Map::InsertMoved(SValue* key, SValue* value)
{
    if (!m_DenseOff && FindElement(key) != nullptr)
        DenseDrop();
    uint32_t id = NewElement(key, value, true);
    Link(id, FindHash(&Slot(id)->element.key), NONE);
}

bool CDS_Map::Add(const SValue* key, const SValue* value)
{
    uint32_t hash, at;
    if (Locate(key, &hash, &at) != NONE)
        return false;
    uint32_t id = NewElement(const_cast<SValue*>(key), const_cast<SValue*>(value), false);
    Link(id, hash, at);
    return true;
}

bool CDS_Map::Replace(const SValue* key, const SValue* value)
{
    uint32_t hash, at;
    uint32_t found = Locate(key, &hash, &at);
    if (found != NONE)
    {
        SValue_Assign(&Slot(found)->element.value, value);
        return true;
    }
    uint32_t id = NewElement(const_cast<SValue*>(key), const_cast<SValue*>(value), false);
    Link(id, hash, at);
    return false;
}

bool CDS_Map::Delete(const SValue* key)
{
    uint32_t hash, at;
    uint32_t id = Locate(key, &hash, &at);
    if (id == NONE)
        return false;
    uint32_t k;
    if (DenseAt(key, &k))
        m_Dense[k] = NONE;
    else
    {
        IndexRemove(id, hash);
        --m_IndexCount;
    }
    FreeSlot(id);
    return true;
}

CDS_MapElement* CDS_Map::FindFirst() const
{
    for (uint32_t b = 0; b <= m_BucketMask; ++b)
        if (m_BucketFirst[b] != NONE)
            return Hand(&Slot(m_BucketFirst[b])->element);
    return Hand(nullptr);
}

CDS_MapElement* CDS_Map::FindLast() const
{
    for (uint32_t b = m_BucketMask + 1; b-- > 0;)
        if (m_BucketLast[b] != NONE)
            return Hand(&Slot(m_BucketLast[b])->element);
    return Hand(nullptr);
}

CDS_MapElement* CDS_Map::WalkNext(const CDS_MapElement* e) const
{
    const SSlot* s = SlotOf(e);
    if (s->next != NONE)
        return &Slot(s->next)->element;
    for (uint32_t b = (s->hash & m_BucketMask) + 1; b <= m_BucketMask; ++b)
        if (m_BucketFirst[b] != NONE)
            return &Slot(m_BucketFirst[b])->element;
    return nullptr;
}

// The first element of the walk whose key is the same as `key` (SameKey),
// found through the index: for a text, or a real other than zero and not a
// NaN, same keys are equal bit for bit, so the first found is the first in
// the walk. Null: walk to find it.
CDS_MapElement* CDS_Map::FindNext(const SValue* key) const
{
    const bool text = key->kind == VALUE_STRING;
    const bool real = key->kind == VALUE_REAL && key->real != 0.0 && key->real == key->real;
    if (text || real)
    {
        CDS_MapElement* e = FindElement(key);
        return Hand(e != nullptr ? WalkNext(e) : nullptr);
    }
    for (CDS_MapElement* e = FindFirst(); e != nullptr; e = WalkNext(e))
        if (SameKey(&e->key, key))
            return Hand(WalkNext(e));
    return Hand(nullptr);
}

CDS_MapElement* CDS_Map::FindPrevious(const SValue* key) const
{
    const bool text = key->kind == VALUE_STRING;
    const bool real = key->kind == VALUE_REAL && key->real != 0.0 && key->real == key->real;
    if (text || real)
    {
        CDS_MapElement* e = FindElement(key);
        if (e == nullptr)
            return Hand(nullptr);
        const SSlot* s = SlotOf(e);
        if (s->prev != NONE)
            return Hand(&Slot(s->prev)->element);
        for (uint32_t b = s->hash & m_BucketMask; b-- > 0;)
            if (m_BucketLast[b] != NONE)
                return Hand(&Slot(m_BucketLast[b])->element);
        return Hand(nullptr);
    }
    CDS_MapElement* previous = nullptr;
    for (CDS_MapElement* e = FindFirst(); e != nullptr; e = WalkNext(e))
    {
        if (SameKey(&e->key, key))
            return Hand(previous);
        previous = e;
    }
    return Hand(nullptr);
}

void CDS_Map::ReleaseElements(bool nested)
{
    // Nested structures first, walking the buckets from the last; a map
    // without marks skips that walk.
    bool marks = false;
    for (uint32_t id = 0; nested && id < m_Used && !marks; ++id)
    {
        const SSlot* s = Slot(id);
        marks = s->live != 0 && DS_IsNestingMark(&s->element.value);
    }
    if (marks)
        for (uint32_t b = m_BucketMask + 1; b-- > 0;)
            for (uint32_t id = m_BucketFirst[b]; id != NONE; id = Slot(id)->next)
                if (DS_IsNestingMark(&Slot(id)->element.value))
                    DS_DestroyNested(&Slot(id)->element.value);
    for (uint32_t id = 0; id < m_Used; ++id)
    {
        SSlot* s = Slot(id);
        if (s->live != 0)
        {
            Release(&s->element.key);
            Release(&s->element.value);
            s->live = 0;
        }
    }
}

void CDS_Map::Clear()
{
    if (m_Busy)
        return;
    m_Busy = true;
    ReleaseElements(true);
    const uint32_t buckets = m_BucketMask + 1;
    FreeStorage();
    ResetStorage(buckets);
    m_Busy = false;
}

void CDS_Map::Assign(const CDS_Map* other)
{
    if (other == this)
        return;
    Clear();
    if (other == nullptr)
        return;
    for (CDS_MapElement* e = other->FindFirst(); e != nullptr; e = other->WalkNext(e))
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
