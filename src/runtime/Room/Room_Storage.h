// The stored form of a room: what the ROOM record holds, read once from the
// container (every offset checked there) or built by room_add. Running
// rooms and duplicates share one storage record, so room editing built-ins
// take effect the next time any room built from it starts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CCode;

struct SRoomStorageBackground
{
    int32_t visible = 0, foreground = 0, index = -1, x = 0, y = 0;
    int32_t htiled = 0, vtiled = 0, hspeed = 0, vspeed = 0, stretch = 0;
};

struct SRoomStorageView
{
    int32_t visible = 0, xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1, object = -1;
};

struct SRoomInstance
{
    int32_t x = 0, y = 0, objectIndex = 0, id = 0, codeIndex = -1;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;  // low 24 bits blend, top byte alpha * 255
    float rotation = 0.0f;
    CCode* creationCode = nullptr;  // not owned
};

struct SRoomTile
{
    int32_t x = 0, y = 0, background = -1, left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0, id = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
};

struct SRoomStorage
{
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480, speed = 30, persistent = 0;
    uint32_t colour = 0xC0C0C0u;
    int32_t showColour = 1;
    int32_t creationCode = -1;
    int32_t viewsEnabled = 0;
    std::vector<SRoomStorageBackground> backgrounds;
    std::vector<SRoomStorageView> views;
    bool hasInstanceList = true;  // false after room_instance_clear
    std::vector<SRoomInstance> instances;
    bool hasTileList = true;
    std::vector<SRoomTile> tiles;
    int32_t physicsWorld = 0;
    float gravityX = 0.0f, gravityY = 0.0f, pixelsToMetres = 0.1f;
};
