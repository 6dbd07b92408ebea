// What the files of the GTK module share; not for use outside it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dialogs/DebugWindows.h"
#include "platform/dialogs/Dialogs.h"

void GtkDialogs_Pump();
void GtkDialogs_NotifyShown(IDialogWindow& window);

bool GtkDialogs_ShowError(const char* text, bool allowIgnore);
void GtkDialogs_MessageBox(const char* text, const char* caption, uint32_t style);
SDialogAnswer GtkDialogs_RunModal(const SDialogRequest& request);
bool GtkDialogs_RunFileDialog(const SDialogRequest& request, std::string& out);
void GtkDialogs_OpenModeless(const SDialogRequest& request, DialogAsyncProc proc, void* user);
void GtkDialogs_CloseModeless();
IDebugWindowView* GtkDialogs_CreateDebugWindow(const SDebugWindowSpec& spec, IDebugWindowEvents* events);
void GtkDialogs_SetClipboard(const std::string& text);

// While alive, closes the modal dialog through close(data) once Ctrl+C or
// TERM comes, so the game can end in its normal order.
class CDialogQuitWatch
{
public:
    using CloseProc = void (*)(void* data);
    CDialogQuitWatch(CloseProc close, void* data);
    ~CDialogQuitWatch();
    CDialogQuitWatch(const CDialogQuitWatch&) = delete;
    CDialogQuitWatch& operator=(const CDialogQuitWatch&) = delete;

private:
    static int Tick(void* self);
    CloseProc m_Close;
    void* m_Data;
    unsigned m_Source = 0;
};
