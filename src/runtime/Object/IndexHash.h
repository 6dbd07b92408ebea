// A hash of records keyed by a 32-bit index (object index, instance id).
// A power-of-two number of buckets, each an ordered node list; new nodes go
// to the bucket's tail so a walk in bucket order is stable, and a key stored
// twice is found in insertion order.
//
// A fixed table buckets by the key's low bits, so small indices walk in
// index order. A growing table doubles its buckets whenever it holds more
// records than buckets, and scatters the keys first so that ids sharing
// their low bits do not pile into one chain: insert, find and remove stay
// constant time however many records it holds.
#pragma once
#include <cstdint>

#include "core/Memory/MemoryManager.h"

template <typename T>
class CIndexHash
{
public:
    struct Node
    {
        Node* next;
        int32_t key;
        T* value;
    };

    // Modes of Delete and Clear.
    static constexpr int kLeave = 0;    // the stored records stay alive
    static constexpr int kDelete = 1;   // the stored records are deleted

    static constexpr bool kFixed = false;
    static constexpr bool kGrowing = true;

    explicit CIndexHash(int bucketCount, bool grows = kFixed) : m_Grows(grows)
    {
        int bits = 0;
        while ((1 << bits) < bucketCount && bits < 30)
            ++bits;
        Allocate(bits);
    }
    ~CIndexHash()
    {
        Clear(kLeave);
        MEM_FREE(m_Buckets);
        MEM_FREE(m_Tails);
    }
    CIndexHash(const CIndexHash&) = delete;
    static void* operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
    static void operator delete(void* p) { MemoryManager::Free(p); }
    CIndexHash& operator=(const CIndexHash&) = delete;

    void Insert(int32_t key, T* value)
    {
        if (m_Grows && m_Count > m_Mask && m_Bits < 30)
            Grow();
        Node* node = static_cast<Node*>(MEM_ALLOC(sizeof(Node)));
        node->key = key;
        node->value = value;
        Append(Bucket(key), node);
        ++m_Count;
    }

    T* Find(int32_t key) const
    {
        for (Node* n = m_Buckets[Bucket(key)]; n; n = n->next)
            if (n->key == key)
                return n->value;
        return nullptr;
    }

    // Removes the first node with the key; true when one was found.
    bool Delete(int32_t key, int mode) { return Remove(key, nullptr, mode); }

    // Removes the node that holds exactly this record under the key.
    bool DeleteValue(int32_t key, const T* value) { return Remove(key, value, kLeave); }

    void Clear(int mode)
    {
        for (int b = 0; b <= m_Mask; ++b)
        {
            Node* n = m_Buckets[b];
            m_Buckets[b] = nullptr;
            m_Tails[b] = nullptr;
            while (n)
            {
                Node* next = n->next;
                T* value = n->value;
                MEM_FREE(n);
                --m_Count;
                if (mode == kDelete)
                    delete value;
                n = next;
            }
        }
        m_Count = 0;
    }

    // Walk in bucket order, each bucket in insertion order.
    Node* First() const { return FirstFrom(0); }
    Node* Next(const Node* node) const
    {
        if (node->next)
            return node->next;
        return FirstFrom(Bucket(node->key) + 1);
    }

    int32_t Count() const { return m_Count; }
    int32_t BucketCount() const { return m_Mask + 1; }

private:
    int Bucket(int32_t key) const
    {
        const uint32_t k = static_cast<uint32_t>(key);
        if (!m_Grows)
            return static_cast<int>(k & static_cast<uint32_t>(m_Mask));
        // Fibonacci hashing: the top bits of the product depend on every bit of the key.
        return m_Bits == 0 ? 0 : static_cast<int>((k * 2654435769u) >> (32 - m_Bits));
    }
    void Allocate(int bits)
    {
        m_Bits = bits;
        m_Mask = (1 << bits) - 1;
        m_Buckets = static_cast<Node**>(MEM_ALLOC(sizeof(Node*) * static_cast<size_t>(m_Mask + 1)));
        m_Tails = static_cast<Node**>(MEM_ALLOC(sizeof(Node*) * static_cast<size_t>(m_Mask + 1)));
    }
    void Append(int b, Node* node)
    {
        node->next = nullptr;
        if (m_Tails[b])
            m_Tails[b]->next = node;
        else
            m_Buckets[b] = node;
        m_Tails[b] = node;
    }
    // Nodes of one key stay in one chain in their old order, so Find still
    // gives the record stored first.
    void Grow()
    {
        Node** oldBuckets = m_Buckets;
        Node** oldTails = m_Tails;
        const int oldMask = m_Mask;
        Allocate(m_Bits + 1);
        for (int b = 0; b <= oldMask; ++b)
            for (Node* n = oldBuckets[b]; n;)
            {
                Node* next = n->next;
                Append(Bucket(n->key), n);
                n = next;
            }
        MEM_FREE(oldBuckets);
        MEM_FREE(oldTails);
    }
    Node* FirstFrom(int b) const
    {
        for (; b <= m_Mask; ++b)
            if (m_Buckets[b])
                return m_Buckets[b];
        return nullptr;
    }
    bool Remove(int32_t key, const T* value, int mode)
    {
        const int b = Bucket(key);
        Node* previous = nullptr;
        for (Node* n = m_Buckets[b]; n; previous = n, n = n->next)
        {
            if (n->key != key || (value && n->value != value))
                continue;
            if (previous)
                previous->next = n->next;
            else
                m_Buckets[b] = n->next;
            if (m_Tails[b] == n)
                m_Tails[b] = previous;
            T* stored = n->value;
            MEM_FREE(n);
            --m_Count;
            if (mode == kDelete)
                delete stored;
            return true;
        }
        return false;
    }

    Node** m_Buckets = nullptr;
    Node** m_Tails = nullptr;  // last node of each chain, for appending in constant time
    int m_Bits = 0;
    int m_Mask = 0;
    int32_t m_Count = 0;
    const bool m_Grows;
};
