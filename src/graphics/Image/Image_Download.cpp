/*
 * Packs the outcome of one HTTP fetch into a new map; a null url is replaced so that "filename"
 * never carries a null string.
 */
#include "graphics/Image/Image_Download.h"

#include "core/DataStructures/CDS_Map.h"

int32_t Image_DownloadMap(const HTTP_REQ_CONTEXT* request, int32_t index)
{
    SDSMapPair pairs[] = {
        {"filename", 0.0, request->url ? request->url : ""},
        {"id", static_cast<double>(index), nullptr},
        {"http_status", static_cast<double>(request->status), nullptr},
        {"status", Http_DataArrived(request) ? 0.0 : -1.0, nullptr},
    };
    return DS_CreateMapFromPairs(4, pairs);
}
