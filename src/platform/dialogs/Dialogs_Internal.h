// What the dialogs of this layer share; not for use outside it.
#pragma once

class IDialogResponder;
class IDialogWindow;

bool Dialogs_StartToolkit();  // false: no display
void Dialogs_PumpPending();
IDialogResponder* Dialogs_Responder();
void Dialogs_NotifyShown(IDialogWindow& window);
