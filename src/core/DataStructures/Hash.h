// The engine's bucket hash: a power-of-two number of buckets, each a doubly
// linked list of nodes in insertion order (new nodes at the tail), keyed by
// a 32-bit hash. The hash owns its elements and deletes them with the node.
// Lookups by hash alone take the first node of that hash; callers whose
// keys can collide walk the bucket and compare the keys themselves.
#pragma once
#include <cstdint>

#include "core/Memory/MemoryManager.h"

template <typename T>
struct HashNode
{
    HashNode* prev;
    HashNode* next;
    uint32_t hash;
    T* element;
};

template <typename T>
struct HashBucket
{
    HashNode<T>* first;
    HashNode<T>* last;
};

template <typename T>
class Hash
{
public:
    // The bucket count is rounded up to a power of two (at least 1).
    explicit Hash(int32_t buckets)
    {
        uint32_t n = 1;
        while (static_cast<int64_t>(n) < buckets && n < (1u << 30))
            n <<= 1;
        m_Mask = static_cast<int32_t>(n - 1);
        m_Buckets = static_cast<HashBucket<T>*>(MEM_ALLOC(sizeof(HashBucket<T>) * n));
    }
    ~Hash()
    {
        Clear();
        MEM_FREE(m_Buckets);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    HashNode<T>* Insert(uint32_t hash, T* element)
    {
        auto* node = new HashNode<T>{nullptr, nullptr, hash, element};
        HashBucket<T>& b = m_Buckets[hash & static_cast<uint32_t>(m_Mask)];
        node->prev = b.last;
        if (b.last != nullptr)
            b.last->next = node;
        else
            b.first = node;
        b.last = node;
        ++m_Count;
        return node;
    }
    // First node of the hash, or null.
    HashNode<T>* FindNode(uint32_t hash) const
    {
        for (HashNode<T>* n = BucketFirst(hash); n != nullptr; n = n->next)
            if (n->hash == hash)
                return n;
        return nullptr;
    }
    T* Find(uint32_t hash) const
    {
        HashNode<T>* n = FindNode(hash);
        return n != nullptr ? n->element : nullptr;
    }
    // Unlinks the node and deletes it with its element.
    void DeleteNode(HashNode<T>* node)
    {
        HashBucket<T>& b = m_Buckets[node->hash & static_cast<uint32_t>(m_Mask)];
        if (node->prev != nullptr)
            node->prev->next = node->next;
        else
            b.first = node->next;
        if (node->next != nullptr)
            node->next->prev = node->prev;
        else
            b.last = node->prev;
        --m_Count;
        delete node->element;
        delete node;
    }
    bool Delete(uint32_t hash)
    {
        HashNode<T>* n = FindNode(hash);
        if (n == nullptr)
            return false;
        DeleteNode(n);
        return true;
    }
    // Every node and element goes, the buckets from the last to the first.
    void Clear()
    {
        for (int32_t i = m_Mask; i >= 0; --i)
        {
            HashNode<T>* n = m_Buckets[i].first;
            while (n != nullptr)
            {
                HashNode<T>* next = n->next;
                delete n->element;
                delete n;
                n = next;
            }
            m_Buckets[i].first = nullptr;
            m_Buckets[i].last = nullptr;
        }
        m_Count = 0;
    }

    HashNode<T>* BucketFirst(uint32_t hash) const { return m_Buckets[hash & static_cast<uint32_t>(m_Mask)].first; }
    HashNode<T>* BucketAt(int32_t index) const { return m_Buckets[index].first; }
    HashNode<T>* BucketLastAt(int32_t index) const { return m_Buckets[index].last; }
    int32_t Mask() const { return m_Mask; }
    int32_t Count() const { return m_Count; }

private:
    HashBucket<T>* m_Buckets = nullptr;
    int32_t m_Mask = 0;
    int32_t m_Count = 0;
};

// Walks a hash in bucket order, and within a bucket from first to last.
template <typename T>
struct HashIterator
{
    int32_t bucket = 0;
    HashNode<T>* node = nullptr;
    const Hash<T>* hash = nullptr;

    explicit HashIterator(const Hash<T>* h) : hash(h) {}
    // The element of the first non-empty bucket at or after `bucket`, or
    // null at the end (bucket -1).
    T* First()
    {
        for (; bucket >= 0 && bucket <= hash->Mask(); ++bucket)
            if ((node = hash->BucketAt(bucket)) != nullptr)
                return node->element;
        bucket = -1;
        node = nullptr;
        return nullptr;
    }
    // The element after the current one in the walk, or null at the end.
    T* Next()
    {
        if (node == nullptr)
            return nullptr;
        if (node->next != nullptr)
        {
            node = node->next;
            return node->element;
        }
        ++bucket;
        return First();
    }
};
