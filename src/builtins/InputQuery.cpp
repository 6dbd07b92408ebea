/*
 * Runs text, yes/no, message and login dialogs, either modal or queued and answered later. A
 * queued dialog is a DIALOG_REQ_CONTEXT, a kind of HTTP request: Queue appends it to g_DialogQueue
 * and ShowNext opens the front one. OnAnswer hands the answer to Complete, which stores it in the
 * request as if it were received data. The completion handler later turns that data into a map and
 * calls Finish, which removes the request and opens the next dialog. Until then the answered
 * request stays at the front, so no other queued dialog opens.
 */
#include "builtins/InputQuery.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/Http/Http.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Text/TextUtil.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Window/Window_Main.h"
#include "platform/dialogs/Dialogs.h"

namespace
{
// The text buffer of the dialogs holds 8,194 bytes.
constexpr size_t INPUT_TEXT_SIZE = 8194;

enum EQueryKind : int32_t
{
    QUERY_TEXT = 0,
    QUERY_QUESTION = 1,
    QUERY_MESSAGE = 2,
    QUERY_LOGIN = 3,
};

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT
{
    DIALOG_REQ_CONTEXT(int32_t k, const char* c, const char* t, const char* d, HttpCompleteProc complete,
                       HttpCleanupProc cleanup)
        : HTTP_REQ_CONTEXT(nullptr, 0, complete, cleanup, nullptr), kind(k)
    {
        // The texts are copied, since the dialog may open long after the caller's pointers have
        // gone; null becomes an empty text.
        caption = c ? c : "";
        text = t ? t : "";
        defaultText = d ? d : "";
    }
    std::string caption;  // login: the user name
    std::string text;     // login: the password
    std::string defaultText;
    int32_t kind;
};

// Oldest first; the first one's dialog is the one on screen. The requests
// belong to the HTTP request list, which frees them.
struct SDialogQueue
{
    std::vector<DIALOG_REQ_CONTEXT*> requests;
    // Closes the dialog only when a request is queued, because the front request is the one that
    // owns it. Clearing drops the pointers without deleting the requests.
    void Reset()
    {
        if (!requests.empty())
            Dialog_CloseModeless();
        requests.clear();
    }
};
TLayerState<SDialogQueue> g_DialogQueue(EStateLayer::Builtins, "dialog queue");

// Cut at a character boundary so the text fits the buffer.
std::string Fit(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() <= INPUT_TEXT_SIZE)
        return s;
    size_t n = INPUT_TEXT_SIZE;
    // s[n] is the first byte to be dropped. While it is a UTF-8 continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back. With a three-byte character at offsets 8193
    // to 8195, n goes from 8194 to 8193, the lead byte, and the whole character is dropped.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    s.resize(n);
    return s;
}

// Fills the request the way a finished transfer would. A request that no longer exists is skipped.
void Complete(int32_t id, int32_t status, const std::string& data)
{
    HTTP_REQ_CONTEXT* r = Http_FindRequest(id);
    if (!r)
        return;
    std::free(r->data);
    r->data = static_cast<uint8_t*>(std::malloc(data.size() + 1));
    if (!r->data)
        Memory_OutOfMemory();
    std::memcpy(r->data, data.data(), data.size());
    r->data[data.size()] = 0;
    r->status = status;
    r->capacity = static_cast<int32_t>(data.size() + 1);
    // The count includes the closing zero: "OK" gives 3. Received takes that one off again.
    r->received = r->capacity;
    // The state is set last, so that data, status and sizes are in place once the request counts
    // as complete.
    r->state.store(HTTP_STATE_COMPLETE);
}

void OnAnswer(void* user, const SDialogAnswer& answer)
{
    // The user pointer carries the request id, not an address, so an answer for a request already
    // destroyed finds nothing instead of reading freed memory.
    auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
    HTTP_REQ_CONTEXT* r = Http_FindRequest(id);
    if (!r)
        return;
    bool ok = answer.button == DIALOG_OK || answer.button == DIALOG_YES;
    int32_t status = ok ? 1 : 0;
    switch (static_cast<DIALOG_REQ_CONTEXT*>(r)->kind)
    {
    case QUERY_QUESTION:
        DebugConsole->Output(ok ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
        Complete(id, status, ok ? "1" : "");
        break;
    case QUERY_MESSAGE:
        // A message has no refusal: status is 1 whichever button closed it.
        Complete(id, 1, "OK");
        break;
    case QUERY_LOGIN:
    {
        std::string data = ok ? Fit(answer.text.c_str()) : "";
        // User name and password travel in one block with a zero byte between them, which
        // OnLoginResult splits again. "ann" and "pw" become six bytes; a cancelled login is the
        // zero byte alone.
        data += '\0';
        data += ok ? Fit(answer.password.c_str()) : "";
        Complete(id, status, data);
        break;
    }
    default:
        Complete(id, status, ok ? Fit(answer.text.c_str()) : "");
        break;
    }
}

// Opens the front request's dialog but leaves the request in the queue; Finish or Cleanup takes it
// out.
void ShowNext()
{
    if (g_DialogQueue.requests.empty())
        return;
    DIALOG_REQ_CONTEXT* r = g_DialogQueue.requests.front();
    SDialogRequest q;
    switch (r->kind)
    {
    case QUERY_QUESTION:
        // Whatever the window has waiting is handled before the question shows.
        Dialog_PumpEvents();
        q.kind = EDialogKind::Question;
        break;
    case QUERY_MESSAGE:
        q.kind = EDialogKind::Message;
        break;
    case QUERY_LOGIN:
        q.kind = EDialogKind::Login;
        break;
    default:
        q.kind = EDialogKind::Input;
        break;
    }
    // A login request keeps the user name in caption and the password in text, so here they become
    // the default entries and the title is fixed.
    if (r->kind == QUERY_LOGIN)
    {
        q.caption = "Login";
        q.defaultText = Fit(r->caption.c_str());
        q.defaultPassword = Fit(r->text.c_str());
    }
    else
    {
        q.caption = r->caption;
        q.text = r->text;
        q.defaultText = Fit(r->defaultText.c_str());
    }
    Dialog_OpenModeless(q, OnAnswer, reinterpret_cast<void*>(static_cast<intptr_t>(r->id)));
}

// Takes the request out of the queue and opens the next dialog.
void Finish(HTTP_REQ_CONTEXT* request)
{
    for (auto it = g_DialogQueue.requests.begin(); it != g_DialogQueue.requests.end(); ++it)
        if (*it == request)
        {
            // Must be read before the erase, which invalidates the iterator. Only removing the
            // front request frees the screen for the next dialog.
            bool wasOpen = it == g_DialogQueue.requests.begin();
            g_DialogQueue.requests.erase(it);
            if (wasOpen)
                ShowNext();
            return;
        }
}

// A request destroyed without its event (the run ends) leaves the queue.
void Cleanup(HTTP_REQ_CONTEXT* request)
{
    for (auto it = g_DialogQueue.requests.begin(); it != g_DialogQueue.requests.end(); ++it)
        if (*it == request)
        {
            // Unlike Finish, this closes the dialog and opens no other. A request that Finish
            // already removed is not found, so its dialog's successor stays open.
            if (it == g_DialogQueue.requests.begin())
                Dialog_CloseModeless();
            g_DialogQueue.requests.erase(it);
            return;
        }
}

std::string Received(const HTTP_REQ_CONTEXT* r)
{
    // A count of 0 or less must stop here, as the subtraction below would otherwise give a huge
    // length.
    if (!r->data || r->received <= 0)
        return "";
    return std::string(reinterpret_cast<const char*>(r->data), static_cast<size_t>(r->received - 1));
}

int32_t OnInputResult(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncLoad)
{
    std::string text = Received(r);
    // Cuts the text at its first zero byte, so that "result" and "value" are read from the same
    // characters.
    text = text.c_str();
    // The pairs point into text, which therefore has to outlive the map's creation. strtod reads a
    // leading number: "12abc" gives 12, and text without one gives 0.
    SDSMapPair pairs[] = {
        {"id", static_cast<double>(r->id), nullptr},
        {"result", 0, text.c_str()},
        {"value", std::strtod(text.c_str(), nullptr), nullptr},
        {"status", static_cast<double>(r->status), nullptr},
    };
    *asyncLoad = DS_CreateMapFromPairs(4, pairs);
    // Comes after the map is built, because it may open the next dialog at once.
    Finish(r);
    return 63;
}

int32_t OnMessageResult(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncLoad)
{
    SDSMapPair pairs[] = {
        {"id", static_cast<double>(r->id), nullptr},
        {"status", static_cast<double>(r->status), nullptr},
    };
    *asyncLoad = DS_CreateMapFromPairs(2, pairs);
    Finish(r);
    return 63;
}

int32_t OnLoginResult(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncLoad)
{
    std::string data = Received(r);
    size_t zero = data.find('\0');
    // Without a zero byte the position is npos, so the whole data is the user name and the
    // password stays empty.
    std::string user = data.substr(0, zero);
    std::string password = zero == std::string::npos ? "" : data.substr(zero + 1);
    password = password.c_str();
    SDSMapPair pairs[] = {
        {"id", static_cast<double>(r->id), nullptr},
        {"username", 0, user.c_str()},
        {"password", 0, password.c_str()},
        {"status", static_cast<double>(r->status), nullptr},
    };
    *asyncLoad = DS_CreateMapFromPairs(4, pairs);
    Finish(r);
    return 63;
}

int32_t Queue(int32_t kind, const char* caption, const char* text, const char* defaultText)
{
    HttpCompleteProc complete = kind == QUERY_MESSAGE ? OnMessageResult
                                : kind == QUERY_LOGIN ? OnLoginResult
                                                      : OnInputResult;
    auto* r = new DIALOG_REQ_CONTEXT(kind, caption, text, defaultText, complete, Cleanup);
    int32_t id = r->id;
    g_DialogQueue.requests.push_back(r);
    // A size of 1 means nothing was waiting or open before this request. Otherwise Finish opens it
    // when its turn comes.
    if (g_DialogQueue.requests.size() == 1)
        ShowNext();
    return id;
}
}  // namespace

bool InputQuery_Show(const char* caption, const char* prompt, const char* defaultText, char** result)
{
    GR_D3D_ExitFullscreen();
    std::string entered;
    // On cancel the caller's *result is left untouched.
    if (!Dialog_InputQuery(caption, prompt, Fit(defaultText).c_str(), entered))
        return false;
    entered = Fit(entered.c_str());
    String_CopyInto(result, entered.c_str(), entered.size());
    return true;
}

int InputQuery_Question(const char* caption, const char* text)
{
    GR_D3D_ExitFullscreen();
    bool yes = Dialog_Question(caption, text);
    DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return yes ? 1 : 0;
}

int32_t InputQuery_AsyncInput(const char* caption, const char* prompt, const char* defaultText)
{
    GR_D3D_ExitFullscreen();
    return Queue(QUERY_TEXT, caption, prompt, defaultText);
}

int32_t InputQuery_AsyncQuestion(const char* caption, const char* text)
{
    GR_D3D_ExitFullscreen();
    return Queue(QUERY_QUESTION, caption, text, nullptr);
}

int32_t InputQuery_AsyncMessage(const char* caption, const char* text)
{
    GR_D3D_ExitFullscreen();
    return Queue(QUERY_MESSAGE, caption, text, nullptr);
}

int32_t InputQuery_AsyncLogin(const char* userName, const char* password)
{
    GR_D3D_ExitFullscreen();
    return Queue(QUERY_LOGIN, userName, password, nullptr);
}

int32_t InputQuery_QueuedCount()
{
    // An answered request still counts until its event has been handled, since Finish is what
    // removes it.
    return static_cast<int32_t>(g_DialogQueue.requests.size());
}
