// A hash of records keyed by a 32-bit index (object index, instance id).
// A fixed power-of-two number of buckets, each an ordered node list; new nodes
// go to the bucket's tail so a walk in bucket order is stable.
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

    explicit CIndexHash(int bucketCount)
    {
        int n = 1;
        while (n < bucketCount)
            n <<= 1;
        m_Mask = n - 1;
        m_Buckets = static_cast<Node**>(MEM_ALLOC(sizeof(Node*) * static_cast<size_t>(n)));
    }
    ~CIndexHash()
    {
        Clear(kLeave);
        MEM_FREE(m_Buckets);
    }
    CIndexHash(const CIndexHash&) = delete;
    static void* operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
    static void operator delete(void* p) { MemoryManager::Free(p); }
    CIndexHash& operator=(const CIndexHash&) = delete;

    void Insert(int32_t key, T* value)
    {
        Node* node = static_cast<Node*>(MEM_ALLOC(sizeof(Node)));
        node->key = key;
        node->value = value;
        node->next = nullptr;
        Node** link = &m_Buckets[Bucket(key)];
        while (*link)
            link = &(*link)->next;
        *link = node;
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
    int Bucket(int32_t key) const { return static_cast<int>(static_cast<uint32_t>(key) & static_cast<uint32_t>(m_Mask)); }
    Node* FirstFrom(int b) const
    {
        for (; b <= m_Mask; ++b)
            if (m_Buckets[b])
                return m_Buckets[b];
        return nullptr;
    }
    bool Remove(int32_t key, const T* value, int mode)
    {
        for (Node** link = &m_Buckets[Bucket(key)]; *link; link = &(*link)->next)
        {
            Node* n = *link;
            if (n->key != key || (value && n->value != value))
                continue;
            *link = n->next;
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
    int m_Mask = 0;
    int32_t m_Count = 0;
};
