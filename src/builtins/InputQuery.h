// The engine's own question and text-input dialogs, modal or answered
// later. Answers of the modeless ones arrive in the asynchronous pass as
// event 63 with a map; only one of them is on screen at a time, oldest
// first, and their requests share the ids of the HTTP requests.
#pragma once
#include <cstdint>

// Modal text input: true on OK, with *result (a memory-manager text or
// null) reused when large enough, else replaced.
bool InputQuery_Show(const char* caption, const char* prompt, const char* defaultText, char** result);
// Modal Yes/No: 1 for Yes, 0 for No.
int InputQuery_Question(const char* caption, const char* text);

// Queue a modeless dialog; each gives the request id.
int32_t InputQuery_AsyncInput(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_AsyncQuestion(const char* caption, const char* text);
int32_t InputQuery_AsyncMessage(const char* caption, const char* text);
int32_t InputQuery_AsyncLogin(const char* userName, const char* password);

// Dialogs queued or open (tests).
int32_t InputQuery_QueuedCount();
