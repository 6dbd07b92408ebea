#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "script/Code/CCode.h"

namespace
{
// Child blocks gathered once each, so blocks shared by copied nodes are
// released exactly once.
struct SBlockList
{
    SCodeNode** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    bool Contains(const SCodeNode* block) const
    {
        for (int32_t i = 0; i < count; ++i)
            if (items[i] == block)
                return true;
        return false;
    }
    void Add(SCodeNode* block)
    {
        if (count == capacity)
        {
            capacity += 512;
            items = static_cast<SCodeNode**>(MEM_REALLOC(items, sizeof(SCodeNode*) * capacity));
        }
        items[count++] = block;
    }
};

void CollectChildArrays(SCodeNode* node, SBlockList* list)
{
    SCodeNode* children = node->children;
    if (children == nullptr)
        return;
    int32_t count = node->childCount;
    node->children = nullptr;
    if (list->Contains(children))
        return;
    list->Add(children);
    for (int32_t i = 0; i < count; ++i)
        CollectChildArrays(&children[i], list);
}

void FreeChildValues(SCodeNode* node, SBlockList* seen)
{
    if (node->children == nullptr || seen->Contains(node->children))
        return;
    seen->Add(node->children);
    for (int32_t i = 0; i < node->childCount; ++i)
    {
        FreeChildValues(&node->children[i], seen);
        SValue_Free(&node->children[i].value);
    }
}
}  // namespace

void SCodeNode::FreeValues(SCodeNode* node)
{
    // A shared block's values are released once, like the block itself.
    SBlockList seen;
    FreeChildValues(node, &seen);
    MEM_FREE(seen.items);
}

void SCodeNode::FreeTree(SCodeNode* node, bool freeRoot)
{
    if (node == nullptr)
        return;
    FreeValues(node);
    SBlockList list;
    CollectChildArrays(node, &list);
    for (int32_t i = 0; i < list.count; ++i)
        MEM_FREE(list.items[i]);
    MEM_FREE(list.items);
    node->childCount = 0;
    SValue_Free(&node->value);
    if (freeRoot)
        MEM_FREE(node);
}

void SCodeNode::Init(SCodeNode* node, int32_t position)
{
    FreeTree(node, false);
    node->kind = NODE_FRESH;
    node->childCount = 0;
    node->children = nullptr;
    node->position = position;
}

void SCodeNode::Copy(SCodeNode* destination, const SCodeNode* source)
{
    if (destination == source)
        return;
    if (destination->children != source->children)
        FreeTree(destination, false);
    else
        SValue_Free(&destination->value);
    destination->kind = source->kind;
    destination->id = source->id;
    destination->instance = source->instance;
    destination->position = source->position;
    destination->value = SValue_MakeReal(0);
    SValue_Copy(&destination->value, &source->value);
    destination->childCount = 0;
    destination->children = nullptr;
    if (source->childCount > 0 && source->children)
    {
        auto* children =
            static_cast<SCodeNode*>(MEM_ALLOC(sizeof(SCodeNode) * static_cast<size_t>(source->childCount)));
        for (int32_t i = 0; i < source->childCount; ++i)
        {
            children[i].kind = NODE_FRESH;
            children[i].value = SValue_MakeReal(0);
            Copy(&children[i], &source->children[i]);
        }
        destination->children = children;
        destination->childCount = source->childCount;
    }
}
