/*
 * Caches the modules and analysed functions that stack tracing looks up, each kept in a vector and
 * referred to by index. A function records its module as an index into Modules, so any removal
 * from Modules must remap every Function's Module. RegisterModule adds a module once, keyed by
 * allocation base. AnalyseFunction analyses an address, then works through every non-call far jump
 * it reaches with a worklist, naming entries from the caller, the module's public symbols or its
 * exports. ForgetReplacedModules drops modules whose identity changed, together with their
 * functions, and Approve marks a function and its whole jump chain approved.
 */
#include "crashreport/core/StackTrace.h"

namespace core {

// Returns the index of the module whose allocation base holds the address, or -1 when the base is
// unknown, zero or cannot be loaded; the linear search keeps one entry per base.
int TraceCaches::RegisterModule(TraceEnvironment& env, Address address) {
    Address base = 0;
    if (!env.AllocationBase(address, base) || !base) return -1;
    for (std::size_t i = 0; i < Modules.size(); ++i)
        if (Modules[i].Handle == base) return int(i);
    ModuleCacheEntry module;
    if (!env.LoadModule(base, module)) return -1;
    module.Handle = base;
    module.Identity = env.ModuleIdentity(base);
    // A symbol table that loaded but is not valid is dropped, so callers only need to test the
    // pointer.
    if (module.Symbols && !module.Symbols->valid) module.Symbols.reset();
    // Capacity grows 16, 32, 64 and so on rather than by single steps.
    if (Modules.size() == Modules.capacity()) Modules.reserve(Modules.empty() ? 16 : Modules.size() * 2);
    Modules.push_back(std::move(module));
    return int(Modules.size() - 1);
}

void TraceCaches::ForgetReplacedModules(TraceEnvironment& env) {
    // moved maps each old index to its new one, or -1 when dropped; with modules 0,1,2 and module
    // 1 replaced it becomes {0,-1,1}.
    std::vector<int> moved(Modules.size(), -1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < Modules.size(); ++i)
        if (env.ModuleIdentity(Modules[i].Handle) == Modules[i].Identity) {
            moved[i] = int(kept);
            if (kept != i) Modules[kept] = std::move(Modules[i]);
            ++kept;
        }
    // Nothing dropped means no index changed, so the function pass is skipped.
    if (kept == Modules.size()) return;
    Modules.resize(kept);
    // Erasing must come before remapping, because it reads moved by old index; functions with
    // Module -1 stay.
    std::erase_if(Functions,
                  [&](const FunctionCacheEntry& f) { return f.Module >= 0 && moved[f.Module] < 0; });
    for (FunctionCacheEntry& f : Functions)
        if (f.Module >= 0) f.Module = moved[f.Module];
}

// Linear search by entry point; returns the first match or -1.
int TraceCaches::FindByEntry(Address entry) const {
    for (std::size_t i = 0; i < Functions.size(); ++i)
        if (Functions[i].Info.EntryPoint == entry) return int(i);
    return -1;
}

void TraceCaches::Approve(int function) {
    // A worklist rather than recursion: far-jump chains may be long and may loop.
    std::vector<int> pending{function};
    while (!pending.empty()) {
        const int f = pending.back();
        pending.pop_back();
        // A target that was never analysed comes back as -1 from FindByEntry; an already approved
        // function ends a looping chain.
        if (f < 0 || Functions[f].Approved) continue;
        Functions[f].Approved = true;
        for (const TFarCall& jump : Functions[f].Info.FarCalls)
            if (!jump.IsCall) pending.push_back(FindByEntry(jump.Target));
    }
}

// Returns the index of the entry for address, or -1 when it is invalid. Only this first job takes
// name and acceptInvalid; queued jump targets get module -1 and acceptInvalid false.
int TraceCaches::AnalyseFunction(TraceEnvironment& env, Address address, const std::string* name, int module,
                                 bool acceptInvalid, bool approve) {
    int result = -1;
    struct Job {
        Address address;
        int module;
        bool acceptInvalid;
    };
    std::vector<Job> jobs{{address, module, acceptInvalid}};
    for (bool first = true; !jobs.empty(); first = false) {
        const Job job = jobs.back();
        jobs.pop_back();
        // Already cached: it is not analysed again, but approve still spreads through its chain.
        if (const int known = FindByEntry(job.address); known >= 0) {
            if (approve) Approve(known);
            if (first) result = known;
            continue;
        }
        // A zero address is analysed only when acceptInvalid asks for it.
        if (!job.address && !job.acceptInvalid) continue;
        int moduleIndex = job.module;
        // The module comes from the first cached code or data range that holds the address, else
        // from registering its allocation base; it may stay -1.
        if (moduleIndex < 0) {
            for (std::size_t i = 0; i < Modules.size() && moduleIndex < 0; ++i) {
                const ModuleCacheEntry& m = Modules[i];
                if ((m.CodeBegin < job.address && job.address < m.CodeEnd) ||
                    (m.DataBegin < job.address && job.address < m.DataEnd))
                    moduleIndex = int(i);
            }
            if (moduleIndex < 0) moduleIndex = RegisterModule(env, job.address);
        }
        FunctionCacheEntry entry;
        entry.Module = moduleIndex;
        env.Analyse(job.address, entry.Info);
        // With acceptInvalid a failed analysis becomes a bare entry whose entry point and code
        // start are the address, so the caller still gets an index.
        if (job.acceptInvalid && !entry.Info.IsValid) {
            entry.Info = TFunctionInfo{};
            entry.Info.IsValid = true;
            entry.Info.EntryPoint = entry.Info.CodeBegin = job.address;
        }
        if (!entry.Info.IsValid) continue;
        entry.Approved = approve;
        if (first && name) {
            entry.Name = *name;
        } else if (moduleIndex >= 0) {
            const ModuleCacheEntry& m = Modules[moduleIndex];
            if (m.Symbols) entry.Name = m.Symbols->FindPublic(job.address).name;
            if (entry.Name.empty()) entry.Name = env.ExportName(m, job.address);
        }
        // Jump targets are queued here and analysed in later rounds; since first is false then,
        // they never change result.
        for (const TFarCall& jump : entry.Info.FarCalls)
            if (!jump.IsCall) jobs.push_back({jump.Target, -1, false});
        if (Functions.size() == Functions.capacity())
            Functions.reserve(Functions.empty() ? 16 : Functions.size() * 2);
        Functions.push_back(std::move(entry));
        if (first) result = int(Functions.size() - 1);
    }
    return result;
}

} // namespace core
