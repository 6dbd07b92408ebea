// The list of a pool's blocks that have an item to spare: records with
// next, prev and listed, linked in place, newest first.
#pragma once

template <typename T>
void SpareList_Push(T*& head, T* item)
{
    item->prev = nullptr;
    item->next = head;
    if (head)
        head->prev = item;
    head = item;
    item->listed = true;
}

template <typename T>
void SpareList_Unlink(T*& head, T* item)
{
    if (item->prev)
        item->prev->next = item->next;
    else
        head = item->next;
    if (item->next)
        item->next->prev = item->prev;
    item->next = item->prev = nullptr;
    item->listed = false;
}
