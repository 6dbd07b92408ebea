// What the dialogs of this layer share; not for use outside it.
#pragma once

class IDialogResponder;
class IDialogWindow;

bool Dialogs_StartToolkit();  // false: no display
void Dialogs_PumpPending();
IDialogResponder* Dialogs_Responder();
void Dialogs_NotifyShown(IDialogWindow& window);

// Ctrl+C or TERM came: a modal dialog is not shown (it answers as cancelled).
bool Dialogs_QuitAsked();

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
