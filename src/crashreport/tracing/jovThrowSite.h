#pragma once
// Where each thread threw its latest C++ exceptions. With table-driven unwinding the thrower's frames are
// gone by the time a catch point runs, and the catch and the report's own calls reuse their stack, so the
// throw itself (the linker routes __cxa_throw through jov's wrapper) records the type, the object, the
// registers and a copy of the thrower's stack. A report of a caught exception traces from this record.
//
// A throw costs one copy of at most ThrowSiteStackCopyLimit bytes and the frame links of the throwers
// above it, into one of the two records of its thread; the catch notes where it took the exception; the
// records are committed once per throwing thread, outside every heap, and live as long as the program. Each
// throw replaces the thread's older record, so an exception survives one nested throw made while it is
// handled; a rethrow keeps the record of the first throw. A record that a report holds is not replaced: a
// throw meanwhile takes the other record, or goes unrecorded when both are held.
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace jov {

constexpr uint32_t ThrowSiteStackCopyLimit = 16 * 1024;
constexpr uint32_t ThrowSiteLinkLimit = 1024;

// One link of the frame-pointer chain: the saved frame pointer and the return address at At.
struct TFrameLink {
    uint32_t At;
    uint32_t Values[2];
};

struct TThrowSite {
    uint32_t ThreadId;          // the thread that threw
    const std::type_info* Type; // the thrown type
    const void* Object;         // the thrown object (lives as long as the exception)
    uint32_t ReturnAddress;     // in the throwing code, right after its call of __cxa_throw
    uint32_t StackPointer;      // the thrower's stack pointer before that call
    uint32_t FramePointer;      // the thrower's frame pointer
    uint32_t StackCopyBase;     // address of the first copied stack byte (= StackPointer)
    uint32_t StackCopySize;     // bytes copied: up to the stack's top, at most the limit
    uint8_t StackCopy[ThrowSiteStackCopyLimit];
    // The stack pointer of the catch that took the exception, 0 before one did: the catch and a report's
    // calls reuse the stack below it, so there only the copy and the links still tell the throwers.
    uint32_t CatchStackPointer;
    uint32_t LinkCount;                   // links of the throwers' frames above the copy
    TFrameLink Links[ThrowSiteLinkLimit]; // innermost first
};

// The newest throw of a thread, nil when it has thrown none that was recorded. Only for the thread's own
// look at its newest throw: another thread's record may change while it is read.
const TThrowSite* FindThrowSite(uint32_t threadId);

// An operating-system exception a guard caught, recorded like a throw from the faulting instruction with
// the registers of that moment (called inside the guard's handler, while the faulting frames still stand).
// The record is found by nobody until AdoptFaultSite gives it the exception object made for the fault.
void RecordFaultSite(uint32_t address, uint32_t stackPointer, uint32_t framePointer);
void AdoptFaultSite(uint32_t address, uint32_t stackPointer, const std::type_info* type, const void* object);

// A record kept from being replaced for the holder's life; empty when no record matched.
class ThrowSiteHold {
public:
    ThrowSiteHold() = default;
    // The thread's throw of this object of this type.
    static ThrowSiteHold OfObject(uint32_t threadId, const std::type_info* type, const void* object);
    // The thread's throw that returned to returnAddress with that stack pointer: what a request queued
    // from a held record carries.
    static ThrowSiteHold AtThrow(uint32_t threadId, uint32_t returnAddress, uint32_t stackPointer);
    ~ThrowSiteHold();
    ThrowSiteHold(const ThrowSiteHold&) = delete;
    ThrowSiteHold& operator=(const ThrowSiteHold&) = delete;

    const TThrowSite* get() const { return site_; }

private:
    friend struct ThrowSiteRecords;
    ThrowSiteHold(const TThrowSite* site, volatile long* readers) : site_(site), readers_(readers) {}
    const TThrowSite* site_ = nullptr;
    volatile long* readers_ = nullptr;
};

} // namespace jov
