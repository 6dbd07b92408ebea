/*
 * Releases, resets and deep-copies parse-tree nodes, each of which holds its children as one
 * contiguous block. Releasing has two stages: a walk first lists the distinct blocks, then their
 * values and memory are freed from that list. Init and Copy run the same release before they
 * overwrite a node.
 */
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "script/Code/CCode.h"

namespace
{
struct SChildArray
{
    SCodeNode* block;
    int32_t count;
};

// Every distinct child block of the tree once, walked without recursion so
// that no tree is too deep to release. Blocks shared by copied nodes appear
// once; with detach set, each node's children pointer is cleared.
std::vector<SChildArray> GatherChildArrays(SCodeNode* root, bool detach)
{
    std::vector<SChildArray> arrays;
    std::unordered_set<const SCodeNode*> seen;
    std::vector<SCodeNode*> pending{root};
    while (!pending.empty())
    {
        SCodeNode* node = pending.back();
        pending.pop_back();
        SCodeNode* children = node->children;
        if (children == nullptr)
            continue;
        int32_t count = node->childCount;
        // Detaching comes before the seen test, so a second node that shares the block loses its
        // pointer too.
        if (detach)
            node->children = nullptr;
        if (!seen.insert(children).second)
            continue;
        arrays.push_back({children, count});
        for (int32_t i = 0; i < count; ++i)
            pending.push_back(&children[i]);
    }
    return arrays;
}
}  // namespace

// Releases the values in the blocks below the node but not the node's own; the blocks stay
// allocated and linked.
void SCodeNode::FreeValues(SCodeNode* node)
{
    for (const SChildArray& a : GatherChildArrays(node, false))
        for (int32_t i = 0; i < a.count; ++i)
            SValue_Free(&a.block[i].value);
}

// Blocks are freed only once the walk has finished, because the walk reads nodes inside them.
// freeRoot is for a root with an allocation of its own; Init and Copy pass false since they go on
// using the node.
void SCodeNode::FreeTree(SCodeNode* node, bool freeRoot)
{
    if (node == nullptr)
        return;
    for (const SChildArray& a : GatherChildArrays(node, true))
    {
        for (int32_t i = 0; i < a.count; ++i)
            SValue_Free(&a.block[i].value);
        MEM_FREE(a.block);
    }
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
    // When both nodes already point at the same block, freeing the tree would destroy the children
    // about to be copied, so only the value goes.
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
