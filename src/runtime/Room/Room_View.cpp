// Sizing the game screen from the room, and views following their targets.
#include "graphics/Device/Graphics_Device.h"
#include "graphics/ViewPort/ViewPort.h"
#include "runtime/Room/Room_View.h"

#include <algorithm>

#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// A value from INSTANCE_ID_BASE up names one instance; a lower one is an object index, answered by
// the first usable instance in its list. Marked and deactivated instances do not count, and on
// null the caller leaves the view where it is.
CInstance* FollowTarget(int32_t object)
{
    if (object >= INSTANCE_ID_BASE)
    {
        CInstance* inst = Instance_Find(object);
        return (inst && !inst->marked && !inst->deactivated) ? inst : nullptr;
    }
    CObject* obj = Object_Get(object);
    if (obj == nullptr)
        return nullptr;
    for (SLinkedListNode* n = obj->m_AllInstances.first; n != nullptr; n = n->next)
        if (n->value && !n->value->marked && !n->value->deactivated)
            return n->value;
    return nullptr;
}

// Moves one axis of a view so the target stays inside the borders.
int32_t Follow(int32_t pos, int32_t size, int32_t border, int32_t target)
{
    // Borders that meet leave no free zone between them, so the view centres on the target: size
    // 640 and border 320 give target - 320.
    if (2 * border >= size)
        return target - size / 2;
    if (target - border < pos)
        return target - border;
    // With pos 0, size 640 and border 32, a target at 620 needs 652, so the view moves to 12.
    if (target + border > pos + size)
        return target + border - size;
    return pos;
}

// The far edge is tested last and wins when the room is smaller than the view: size 640 in a room
// of 500 gives -140, whatever pos was.
int32_t KeepInside(int32_t pos, int32_t size, int32_t roomSize)
{
    if (pos < 0)
        pos = 0;
    if (pos + size > roomSize)
        pos = roomSize - size;
    return pos;
}

// Caps the move of one call: from 100 with speed 4, a wanted 130 becomes 104. A negative speed
// means no limit, and 0 holds the view still.
int32_t LimitSpeed(int32_t pos, int32_t old, int32_t speed)
{
    if (speed < 0)
        return pos;
    if (pos > old + speed)
        return old + speed;
    if (pos < old - speed)
        return old - speed;
    return pos;
}
}  // namespace

void Room_ResizeWindow()
{
    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
        return;
    int32_t w, h;
    if (room->m_ViewsEnabled)
    {
        // Starting from 8 keeps the size above zero when no view is visible.
        w = 8;
        h = 8;
        for (int i = 0; i < ROOM_VIEWS; ++i)
        {
            const SView& v = *room->m_Views[i];
            if (!v.visible)
                continue;
            // The size reaches from the origin to the farthest port edge, so a port at 100 with
            // width 320 needs 420.
            w = std::max(w, v.xport + v.wport);
            h = std::max(h, v.yport + v.hport);
        }
    }
    else
    {
        w = room->m_Width;
        h = room->m_Height;
    }
    w = std::min(w, Display_GetWidth());
    h = std::min(h, Display_GetHeight());
    if (w != GR_GetScreenWidth() || h != GR_GetScreenHeight())
        GR_D3D_SetScreenSize(w, h);
}

void Room_UpdateViews()
{
    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
        return;
    if (!room->m_ViewsEnabled)
    {
        // The port scales are not touched on this path and keep their last values.
        for (int i = 0; i < ROOM_VIEWS; ++i)
            ViewPort_Clear(i);
        return;
    }
    for (int i = 0; i < ROOM_VIEWS; ++i)
    {
        SView& v = *room->m_Views[i];
        if (!v.visible || v.object < 0)
            continue;
        CInstance* target = FollowTarget(v.object);
        if (target == nullptr)
            continue;
        target->RefreshBoundingBox();
        int32_t xi = Instance_Round(target->x);
        int32_t yi = Instance_Round(target->y);
        int32_t x = Follow(v.xview, v.wview, v.hborder, xi);
        int32_t y = Follow(v.yview, v.hview, v.vborder, yi);
        x = KeepInside(x, v.wview, room->m_Width);
        y = KeepInside(y, v.hview, room->m_Height);
        // The limit comes last and measures from the old position, which is why the view is
        // written only afterwards. A view lying outside the room therefore comes back in steps
        // rather than at once.
        x = LimitSpeed(x, v.xview, v.hspeed);
        y = LimitSpeed(y, v.yview, v.vspeed);
        v.xview = x;
        v.yview = y;
    }
    bool any = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < ROOM_VIEWS; ++i)
    {
        // Clearing comes before the visibility test so that a view hidden since the last frame
        // leaves no port behind.
        ViewPort_Clear(i);
        const SView& v = *room->m_Views[i];
        if (!v.visible)
            continue;
        ViewPort_Set(i, static_cast<float>(v.xport), static_cast<float>(v.yport), static_cast<float>(v.wport),
                     static_cast<float>(v.hport), static_cast<float>(v.xview), static_cast<float>(v.yview),
                     static_cast<float>(v.wview), static_cast<float>(v.hview), v.angle, v.surfaceId);
        // The first visible port sets the union outright, since starting from zeros would pull
        // left and top to 0. Ports spanning 100 to 420 and 420 to 740 give a width of 640, and a
        // back buffer 1280 wide then gives a scale of 2.
        if (!any)
        {
            left = v.xport;
            top = v.yport;
            right = v.xport + v.wport;
            bottom = v.yport + v.hport;
            any = true;
        }
        else
        {
            left = std::min(left, v.xport);
            top = std::min(top, v.yport);
            right = std::max(right, v.xport + v.wport);
            bottom = std::max(bottom, v.yport + v.hport);
        }
    }
    int32_t bw = 0, bh = 0;
    GR_D3D_GetBackBufferSize(&bw, &bh);
    // An empty union would divide by zero; keep the last scale then.
    if (any && right > left)
        g_RunState.portScaleX = static_cast<float>(bw) / static_cast<float>(right - left);
    if (any && bottom > top)
        g_RunState.portScaleY = static_cast<float>(bh) / static_cast<float>(bottom - top);
}

float Room_PortScaleX()
{
    return g_RunState.portScaleX;
}

float Room_PortScaleY()
{
    return g_RunState.portScaleY;
}
