// Images fetched over HTTP for the sprite and background tables: the
// async_load map their completion hands to event 60.
#pragma once
#include <cstdint>

#include "core/Http/Http.h"

constexpr int32_t IMAGE_LOADED_EVENT = 60;

// The map of a finished download: "filename", "id" (the slot's index),
// "http_status" and "status" (-1 when no data arrived, else 0).
int32_t Image_DownloadMap(const HTTP_REQ_CONTEXT* request, int32_t index);
