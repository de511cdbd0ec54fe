/*
 * Fills a report's disassembly routine slot with ParseFunction.
 */
#include "crashreport/tracing/jovLinkDisAsm.h"

namespace jov {

void LinkDisassembler(TDisassemblyProc& disassemblyProc) {
    disassemblyProc = &ParseFunction;
}

} // namespace jov
