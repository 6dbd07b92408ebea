// A map from variable id to value: one per instance and one for the globals.
// 64 buckets by id & 63, plus a list of all variables, newest first. Nodes
// come from one process-wide free list and go back to it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/Value/SValue.h"

struct tagIConsole;

struct SVariableNode
{
    SVariableNode* bucketNext;
    SVariableNode* allNext;
    SValue value;
    int32_t id;
};

class CVariableList
{
public:
    static constexpr int32_t BUCKET_COUNT = 64;

    CVariableList();
    ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Reads the variable (element `index`, -1 for the whole value). An absent
    // variable reads real 0 and true, or 12345678.9 and false when the game
    // asks unset variables to fail.
    bool GetVar(int32_t id, int32_t index, SValue* result);
    // Writes the variable, creating it as real 0 first when absent.
    void SetVar(int32_t id, int32_t index, SValue* value);
    SVariableNode* Find(int32_t id) const
    {
        for (SVariableNode* n = m_Buckets[id & (BUCKET_COUNT - 1)]; n; n = n->bucketNext)
            if (n->id == id)
                return n;
        return nullptr;
    }
    SVariableNode* FindOrAdd(int32_t id);
    void Clear();
    // Clear, then deep copies of every variable of the other list.
    void Copy(const CVariableList* other);
    // Trades contents with the other list; the nodes stay where they are, so
    // arrays keep their owners (a game load reads into a list of its own first).
    void Swap(CVariableList* other);
    // "%s(%d) = " name and id, the value, "\n" for each variable.
    void Dump(tagIConsole* console) const;

    int32_t Count() const { return m_Count; }
    SVariableNode* Bucket(int32_t b) const { return m_Buckets[b]; }
    SVariableNode* First() const { return m_All; }

private:
    SVariableNode* m_Buckets[BUCKET_COUNT];
    SVariableNode* m_All;
    int32_t m_Count;
};

// The read of an unset variable when the game's option makes it fail.
constexpr double VARIABLE_UNSET_MARKER = 12345678.9;

// Number of nodes waiting in the shared free list (tests).
int32_t VariableNode_FreeCount();
