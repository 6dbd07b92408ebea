// Callback and call-result objects: the library delivers through them
// inside its RunCallbacks, which the layer calls once per step.
#pragma once
#include <cstdint>

#include "net/Steam/Steam_Library.h"

// Every result of one callback id, for as long as the object lives.
template <class Owner, class Record>
class CCallback final : public CCallbackBase
{
public:
    using Handler = void (Owner::*)(Record*);
    CCallback(Owner* owner, Handler handler) : m_Owner(owner), m_Handler(handler)
    {
        callbackId = Record::kId;
        if (owner && handler)
        {
            if (flags & STEAM_CALLBACK_REGISTERED)
                Steam_Library().UnregisterCallback(this);
            Steam_Library().RegisterCallback(this, Record::kId);
        }
    }
    ~CCallback()
    {
        if (flags & STEAM_CALLBACK_REGISTERED)
            Steam_Library().UnregisterCallback(this);
    }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;

    void DeliverResult(void* param, bool, uint64_t) override { (m_Owner->*m_Handler)(static_cast<Record*>(param)); }
    void Deliver(void* param) override { (m_Owner->*m_Handler)(static_cast<Record*>(param)); }
    int32_t ParamSize() override { return static_cast<int32_t>(sizeof(Record)); }

private:
    Owner* m_Owner;
    Handler m_Handler;
};

// The result of one call, bound by its 64-bit handle. The handler may free
// the owner (and with it this object): nothing is touched after it runs.
template <class Owner, class Record>
class CCallResult final : public CCallbackBase
{
public:
    using Handler = void (Owner::*)(Record*, bool ioFailure);
    CCallResult() { callbackId = Record::kId; }
    ~CCallResult() { Cancel(); }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;

    void Set(uint64_t call, Owner* owner, Handler handler)
    {
        if (m_Call)
            Steam_Library().UnregisterCallResult(this, m_Call);
        m_Call = call;
        m_Owner = owner;
        m_Handler = handler;
        if (call)
            Steam_Library().RegisterCallResult(this, call);
    }
    void Cancel()
    {
        if (m_Call)
            Steam_Library().UnregisterCallResult(this, m_Call);
        m_Call = 0;
    }
    bool Pending() const { return m_Call != 0; }

    void DeliverResult(void* param, bool ioFailure, uint64_t call) override
    {
        if (call != m_Call)
            return;
        m_Call = 0;
        (m_Owner->*m_Handler)(static_cast<Record*>(param), ioFailure);
    }
    void Deliver(void* param) override
    {
        m_Call = 0;
        (m_Owner->*m_Handler)(static_cast<Record*>(param), false);
    }
    int32_t ParamSize() override { return static_cast<int32_t>(sizeof(Record)); }

private:
    uint64_t m_Call = 0;
    Owner* m_Owner = nullptr;
    Handler m_Handler = nullptr;
};
