/*
 * Thin wrappers from raw pointers to the core decoder, function analyser and text composer. Each
 * call builds a ProcessCodeEnvironment over this process's memory, with the optional readable
 * check or the default, and converts the pointer to core::Address. The Decode variants only fill
 * in defaults and do not catch. The analysing and text-composing calls catch any exception and
 * signal failure by clearing the text or marking the info invalid.
 */
#include "crashreport/tracing/jovDisAsm.h"

#include "crashreport/tracing/jovProcessCode.h"

#include <cstdint>

namespace jov {

TSymbolNameProc SymbolNameProc = nullptr;
TSymbolLineProc SymbolLineProc = nullptr;

namespace {
core::Address AddressOf(const void* pointer) {
    return static_cast<core::Address>(reinterpret_cast<uintptr_t>(pointer));
}
} // namespace

TDecodedInstruction DecodeInstruction(const void* address, TRegisterState* regs, bool resolveByRegs,
                                      const TDATryRead* readable) {
    ProcessCodeEnvironment env(readable);
    return core::DecodeInstruction(env, AddressOf(address), regs, resolveByRegs);
}

// The analysis and the text allocate; nothing of that may escape into the crashing program.

TInstructionInfo DecodeInstructionEx(const void* address, TRegisterState* regs, bool resolveByRegs,
                                     const TDATryRead* readable) {
    // Keeps only the Info part of the decoded instruction.
    return DecodeInstruction(address, regs, resolveByRegs, readable).Info;
}

TInstructionInfo DecodeInstructionAt(const void* address) {
    // No register state, no resolving through registers, no readable check.
    return DecodeInstructionEx(address, nullptr, false, nullptr);
}

TInstructionInfo DecodeInstructionChecked(const void* address, const TDATryRead* readable) {
    return DecodeInstructionEx(address, nullptr, false, readable);
}

void AnalyseFunction(const void* entry, const TDATryRead* readable, TFunctionInfo& info) {
    try {
        ProcessCodeEnvironment env(readable);
        core::AnalyseFunction(env, AddressOf(entry), info);
    } catch (...) {
        // Other fields of info may hold whatever the core wrote before the throw.
        info.IsValid = false;
    }
}

void AnalyseFunctionAt(const void* entry, TFunctionInfo& info) {
    AnalyseFunction(entry, nullptr, info);
}

void ComposeInstructionText(const void* address, std::string& text, TRegisterState* regs,
                            TInstructionInfo& info, bool resolveByRegs) {
    try {
        // This environment gets no readable check.
        ProcessCodeEnvironment env;
        text = core::ComposeInstructionText(env, AddressOf(address), regs, info, resolveByRegs);
    } catch (...) {
        text.clear();
    }
}

void ParseFunction(const void* codeAddress, std::string& text, const void* faultAddress, int lineLimit,
                   bool labels, TFunctionInfo& info) {
    try {
        ProcessCodeEnvironment env;
        text = core::ParseFunction(env, AddressOf(codeAddress), AddressOf(faultAddress), lineLimit, labels,
                                   info);
    } catch (...) {
        // Both outputs are reset, so a caller can test either one.
        text.clear();
        info.IsValid = false;
    }
}

} // namespace jov
