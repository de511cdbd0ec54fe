/*
 * Checks the stack tracer's parts and a whole run on a simulated 32-bit x86 process. Free
 * functions are tested alone: CallBeforeReturn on byte tails, IsRaisingRoutineName on names and
 * DescribeAddressText on formatting. RemoveRecursiveAreas is compared with RemoveByTheRule, a
 * step-by-step transcription of its rule, on random and crafted stacks. FakeProcess serves code,
 * symbols and a stack from TestMemory to StackTracer. Its Run, CollectPossibleStackItems and
 * InDeepChecks are driven through the SyntheticStack and CompetingCallers fixtures. JumpChain and
 * LandingProcess check function analysis, on 20000 chained jumps and on a module loaded by
 * TestCodeEnvironment.
 */
#include "crashreport/core/StackTrace.h"
#include "crashreport/core/TestCodeEnvironment.h"
#include "crashreport/core/TestMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>

using core::Address;
using core::StackItem;
using core::StackLink;

namespace {

// CallBeforeReturn gets the eight bytes that end at a return address and must tell a call from a
// jump. For opcode FF, the middle three bits of the next byte choose the operation: 0x15, 0xD0,
// 0x55 and 0x14 carry 2, a call, while 0x25 and 0xE0 carry 4, a jump.
TEST(CallBeforeReturn, AcceptsCallsAndRefusesJumps) {
    const struct {
        std::vector<std::uint8_t> tail; // the bytes that end at the return address
        bool call;
    } cases[] = {
        {{0xE8, 1, 2, 3, 4}, true},                    // call rel32
        {{0xFF, 0x15, 0x00, 0x20, 0x40, 0x00}, true},  // call [disp32]
        {{0xFF, 0xD0}, true},                          // call eax
        {{0xFF, 0x55, 0x08}, true},                    // call [ebp+8]
        {{0xFF, 0x14, 0x85, 0, 0x20, 0x40, 0}, true},  // call [eax*4+disp32]
        {{0x9A, 1, 2, 3, 4, 5, 6}, true},              // far call
        {{0xFF, 0x25, 0x00, 0x20, 0x40, 0x00}, false}, // jmp [disp32]
        {{0xFF, 0xE0}, false},                         // jmp eax
        {{0x90, 0x90, 0x90}, false},
    };
    for (const auto& c : cases) {
        std::uint8_t before[8] = {0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
        // Right-aligns the tail in the window, so its last byte sits just before the return
        // address and 0x90 fills the bytes ahead of it.
        std::memcpy(before + 8 - c.tail.size(), c.tail.data(), c.tail.size());
        EXPECT_EQ(c.call, core::CallBeforeReturn(before))
            << std::hex << int(c.tail[0]) << " " << int(c.tail[1]);
    }
}

// Raising routines are recognised in mangled form, demangled with "::" or with "." as separator,
// and wrapped. Ordinary functions are not, including one that throws internally.
TEST(RaisingRoutines, GccThrowPathsAreKnown) {
    for (const char* name : {"__cxa_throw", "__wrap___cxa_throw", "__cxa_rethrow", "_Unwind_RaiseException",
                             "RaiseException", "std::__throw_out_of_range(char const*)",
                             "std.__throw_logic_error(char const*)", "_ZSt20__throw_out_of_rangePKc"})
        EXPECT_TRUE(core::IsRaisingRoutineName(name)) << name;
    for (const char* name : {"main", "std::vector<int>::at(unsigned int)", "ErrorText"})
        EXPECT_FALSE(core::IsRaisingRoutineName(name)) << name;
}

// Items with only their return addresses set, all live.
std::vector<StackItem> ItemsWithReturns(const std::vector<Address>& returns) {
    std::vector<StackItem> items(returns.size());
    for (std::size_t i = 0; i < returns.size(); ++i) items[i].ReturnAddress = returns[i];
    return items;
}

std::vector<Address> LiveReturns(const std::vector<StackItem>& items) {
    std::vector<Address> live;
    for (const StackItem& item : items)
        if (!item.Removed) live.push_back(item.ReturnAddress);
    return live;
}

// A round that repeats as a whole is reduced to one copy: two rounds of A B leave one, three of A
// leave one, and the three rounds between 1 and 2 leave one.
TEST(RecursionRemoval, OneRoundOfEveryRepetitionStays) {
    const struct {
        std::vector<Address> in, out;
    } cases[] = {
        {{0xA, 0xB, 0xA, 0xB}, {0xA, 0xB}},
        {{0xA, 0xA, 0xA}, {0xA}},
        {{0x1, 0xA, 0xB, 0xC, 0xA, 0xB, 0xC, 0xA, 0xB, 0xC, 0x2}, {0x1, 0xA, 0xB, 0xC, 0x2}},
        {{0xA, 0xB, 0xC}, {0xA, 0xB, 0xC}},
        {{0xA, 0xB, 0xA}, {0xA, 0xB, 0xA}}, // nothing repeats as a whole
    };
    for (const auto& c : cases) {
        auto items = ItemsWithReturns(c.in);
        core::RemoveRecursiveAreas(items, true);
        EXPECT_EQ(c.out, LiveReturns(items));
    }
}

// A frame chain runs through all five items in order; items 2 and 3 repeat items 0 and 1, and
// links from items 4 and 1 point at item 3.
TEST(RecursionRemoval, DropsLinksAndRelinksTheFrameChain) {
    auto items = ItemsWithReturns({0xA, 0xB, 0xA, 0xB, 0xC});
    for (int i = 0; i < 5; ++i) {
        items[i].PrevChain = i - 1;
        items[i].NextChain = i < 4 ? i + 1 : -1;
        items[i].Anchor = true;
    }
    items[4].Callers.Links.push_back({3, 0x100, false, 0, -1, 0});
    items[1].Callees.Links.push_back({3, 0x100, false, 0, -1, 0});
    auto kept = items;
    core::RemoveRecursiveAreas(items, true);
    // The removed items lose Anchor and leave the frame chain, whose ends are joined: item 1 now
    // points to item 4, and back.
    EXPECT_TRUE(items[2].Removed && items[3].Removed && !items[2].Anchor);
    EXPECT_EQ(4, items[1].NextChain);
    EXPECT_EQ(1, items[4].PrevChain);
    EXPECT_TRUE(items[4].Callers.Links.empty() && items[1].Callees.Links.empty());
    // With dropLinks false, the links that point into the removed round stay.
    core::RemoveRecursiveAreas(kept, false);
    EXPECT_EQ(1u, kept[4].Callers.Links.size());
}

// The rule as it is stated, step by step: passes from the innermost live item down to the second, each
// removal going on with the next live item below the removed round, until a pass changes nothing.
void RemoveByTheRule(std::vector<StackItem>& items, bool dropLinks) {
    // Removing an item unanchors it and splices it out of the doubly linked frame chain. With
    // dropLinks, it also clears the item's own links and every link, in any item, that targets it.
    auto remove = [&](int index) {
        StackItem& item = items[index];
        item.Removed = true;
        item.Anchor = false;
        if (item.PrevChain >= 0) items[item.PrevChain].NextChain = item.NextChain;
        if (item.NextChain >= 0) items[item.NextChain].PrevChain = item.PrevChain;
        item.PrevChain = item.NextChain = -1;
        if (!dropLinks) return;
        item.Callees.Links.clear();
        item.Callers.Links.clear();
        for (StackItem& other : items)
            for (core::LinkList* list : {&other.Callees, &other.Callers})
                std::erase_if(list->Links, [&](const StackLink& l) { return l.Target == index; });
    };
    // Whole passes repeat until one changes nothing, since a removal can bring together a
    // repetition that an earlier part of the pass already went by.
    for (bool changed = true; changed;) {
        changed = false;
        // Runs from the innermost item down to index 1; item 0 has nothing below it to repeat.
        for (int i = int(items.size()) - 1; i >= 1; --i) {
            if (items[i].Removed) continue;
            std::vector<int> below; // live items below i, nearest first
            for (int x = i - 1; x >= 0; --x)
                if (!items[x].Removed) below.push_back(x);
            // k counts the live items between i and the nearest live item below with the same
            // return address; that item starts the lower copy of a round of k + 1 items.
            std::size_t k = 0;
            while (k < below.size() && items[below[k]].ReturnAddress != items[i].ReturnAddress) ++k;
            // The lower copy needs k + 1 items from below[k] on, so below must hold at least 2k +
            // 1 items. Traced on A B A B: for i = 3, below is items 2, 1, 0 and k = 1, so 3 >= 3
            // holds.
            if (k == below.size() || below.size() - (k + 1) < k) continue;
            bool same = true;
            // Each of the k items in between must match its counterpart in the lower copy; in the
            // trace, item 2 (A) matches item 0 (A).
            for (std::size_t t = 0; t < k && same; ++t)
                same = items[below[t]].ReturnAddress == items[below[k + 1 + t]].ReturnAddress;
            if (!same) continue;
            // The upper copy, i and the k items just below it, is removed: in the trace, items 3
            // and 2 go, leaving A B.
            remove(i);
            for (std::size_t t = 0; t < k; ++t) remove(below[t]);
            changed = true;
        }
    }
}

// Compares only what removal changes: Removed, Anchor, the chain indices, and each link's target
// and call address.
bool SameItems(const std::vector<StackItem>& a, const std::vector<StackItem>& b) {
    auto sameLinks = [](const core::LinkList& x, const core::LinkList& y) {
        return std::equal(x.Links.begin(), x.Links.end(), y.Links.begin(), y.Links.end(),
                          [](const StackLink& l, const StackLink& m) {
                              return l.Target == m.Target && l.CallAddress == m.CallAddress;
                          });
    };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Removed != b[i].Removed || a[i].Anchor != b[i].Anchor || a[i].PrevChain != b[i].PrevChain ||
            a[i].NextChain != b[i].NextChain || !sameLinks(a[i].Callees, b[i].Callees) ||
            !sameLinks(a[i].Callers, b[i].Callers))
            return false;
    return a.size() == b.size();
}

// Writes each return address in decimal, with "-" after removed ones, for failure messages.
std::string ReturnsText(const std::vector<StackItem>& items) {
    std::string text;
    for (const StackItem& item : items)
        (text += std::to_string(item.ReturnAddress)) += item.Removed ? "- " : " ";
    return text;
}

TEST(RecursionRemoval, GivesWhatTheRuleGivesOnRandomAndCraftedStacks) {
    // A fixed seed keeps the random stacks the same on every run.
    std::mt19937 random(20240607);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<std::vector<Address>> stacks = {
        {},
        {7},
        std::vector<Address>(5000, 7),              // deep direct recursion
        {2, 0, 2, 2, 0, 0, 1, 0, 2, 0, 1},          // passes and restarts give different results
        {0, 0, 1, 0, 1, 2, 2, 1, 0, 1, 2, 0, 0, 1}, // so do a removal's successors
        {1, 5, 2, 5, 0, 1, 5, 2, 0, 1, 0, 0, 1, 2, 0, 1, 5, 2, 5, 0}, // six passes
    };
    std::vector<Address> mutual;
    // Three return addresses repeat in a round 1000 times, followed by one more.
    for (int i = 0; i < 3000; ++i) mutual.push_back(0xA + Address(i % 3));
    mutual.push_back(0xF);
    stacks.push_back(mutual);
    std::vector<Address> nested; // rounds of rounds: (A B B B C)^k
    for (int round = 0; round < 50; ++round)
        for (Address a : {1, 2, 2, 2, 3}) nested.push_back(a);
    stacks.push_back(nested);
    // 3000 random stacks of 1 to 40 items over 1 to 5 distinct return addresses, so repetitions
    // are frequent.
    for (int i = 0; i < 3000; ++i) {
        std::vector<Address> stack(1 + pick(40));
        const int alphabet = 1 + pick(5);
        for (Address& a : stack) a = Address(pick(alphabet));
        stacks.push_back(stack);
    }
    for (const auto& returns : stacks)
        for (bool dropLinks : {true, false}) {
            auto items = ItemsWithReturns(returns);
            const int n = int(items.size());
            // About a third of the items, picked at random, become anchors and form an ascending
            // frame chain.
            int previous = -1; // a frame chain through some of the items, ascending
            for (int i = 0; i < n; ++i)
                if (pick(3) == 0) {
                    items[i].Anchor = true;
                    items[i].PrevChain = previous;
                    if (previous >= 0) items[previous].NextChain = i;
                    previous = i;
                }
            // Each item gets up to two callee and two caller links to random items, half of the
            // caller links with target -1; a one-item stack gets none.
            for (int i = 0; i < n && n > 1; ++i)
                for (int l = pick(3); l > 0; --l) {
                    items[i].Callees.Links.push_back({pick(n), Address(l), false, 0, -1, 0});
                    items[i].Callers.Links.push_back({pick(2) ? -1 : pick(n), Address(l), false, 0, -1, 0});
                }
            // The rule runs on a copy with the same links and chain, so both start from the same
            // state.
            auto expected = items;
            RemoveByTheRule(expected, dropLinks);
            core::RemoveRecursiveAreas(items, dropLinks);
            EXPECT_TRUE(SameItems(expected, items))
                << "in:   " << ReturnsText(ItemsWithReturns(returns)) << "\nrule: " << ReturnsText(expected)
                << "\ngot:  " << ReturnsText(items);
        }
}

TEST(RecursionRemoval, KeepsTheProgressWhereItStands) {
    struct Positions : core::TraceProgress {
        std::vector<int> seen;
        void SetPosition(int position) override { seen.push_back(position); }
    } progress;
    auto items = ItemsWithReturns(std::vector<Address>(20000, 7));
    // 20000 equal return addresses collapse to one live item. The position passed in, 25, is
    // reported at least four times during the work and never changed.
    core::RemoveRecursiveAreas(items, true, &progress, 25);
    EXPECT_EQ(1u, LiveReturns(items).size());
    EXPECT_GE(progress.seen.size(), 4u);
    EXPECT_TRUE(std::all_of(progress.seen.begin(), progress.seen.end(), [](int p) { return p == 25; }));
}

// A fake process: a module at 0x400000 with code at 0x401000 and symbols, a stack below 0x130000.
class FakeProcess final : public core::CodeEnvironment, public core::TraceEnvironment {
public:
    // Code fills 0x401000 up to 0x402000; the stack covers the 256 bytes below 0x130000.
    static constexpr Address kBase = 0x400000, kCode = 0x401000, kCodeEnd = 0x402000;
    static constexpr Address kStackEnd = 0x130000, kStackBegin = 0x12FF00;

    // All code starts as 0xCC filler, so an address that a test gives no code is preceded by no
    // call. One segment covers the whole code; its unit shows as "crash" in the traces.
    FakeProcess() {
        memory.Place(kCode, std::vector<std::uint8_t>(kCodeEnd - kCode, 0xCC));
        symbols = std::make_shared<core::SymbolTable>();
        symbols->valid = true;
        symbols->codeBegin = kCode;
        symbols->codeEnd = kCodeEnd;
        symbols->AddSegment(true, kCode, kCodeEnd - kCode, "crash.cpp", false);
    }

    // Reads the whole code area back, patches it and places it again, so successive calls add up;
    // at must lie in the code area.
    void Code(Address at, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> all(kCodeEnd - kCode);
        memory.Read(kCode, all.data(), Address(all.size()));
        std::copy(bytes.begin(), bytes.end(), all.begin() + (at - kCode));
        memory.Place(kCode, all);
    }
    // An E8 call whose little-endian displacement counts from the end of the five-byte
    // instruction: Call(0x401003, 0x401020) gives 0x401020 - 0x401008 = 0x18.
    static std::vector<std::uint8_t> Call(Address at, Address target) {
        const Address rel = target - (at + 5);
        return {0xE8, std::uint8_t(rel), std::uint8_t(rel >> 8), std::uint8_t(rel >> 16),
                std::uint8_t(rel >> 24)};
    }
    // Public symbols are stored as offsets from the code start.
    void Function(const char* name, Address at) { symbols->AddPublic(true, name, at - kCode, false); }
    // Fills the stack with junk derived from each byte's index, then writes four bytes of each
    // value at its slot; every slot must lie inside the stack.
    void Stack(const std::map<Address, Address>& slots) {
        std::vector<std::uint8_t> bytes(kStackEnd - kStackBegin);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 37 + 11); // junk
        for (auto [slot, value] : slots) std::memcpy(&bytes[slot - kStackBegin], &value, 4);
        memory.Place(kStackBegin, bytes);
    }

    core::CodeEnvironment& Code() override { return *this; }
    bool Read(Address address, void* destination, std::uint32_t length) override {
        return memory.Read(address, destination, length);
    }
    bool IsCommitted(Address address) override { return memory.Contains(address); }
    bool CodeRange(Address, Address& begin, Address& end) override {
        begin = kCode;
        end = kCodeEnd;
        return true;
    }
    std::string SystemErrorText(std::uint32_t) override { return {}; }
    bool IsHaltTarget(const core::TInstructionInfo&) override { return false; }
    // An address is an entry only where a public symbol was placed.
    bool IsFunctionEntry(Address address) override {
        for (const auto& p : symbols->publics)
            if (p.address == address) return true;
        return false;
    }
    // A committed code address answers the module base; any other committed address, the stack,
    // answers the stack's start.
    bool AllocationBase(Address address, Address& base) override {
        if (!memory.Contains(address)) return false;
        base = address >= kBase && address < kCodeEnd ? kBase : kStackBegin;
        return true;
    }
    // The image name is read on every load, so changing it between traces shows whether the next
    // trace loaded the module anew.
    bool LoadModule(Address base, core::ModuleCacheEntry& module) override {
        if (base != kBase) return false;
        module.FileName = image;
        module.CodeBegin = kCode;
        module.CodeEnd = kCodeEnd;
        module.Symbols = symbols;
        module.IsMain = true;
        return true;
    }
    std::string ModuleIdentity(Address base) override { return base == kBase ? image : std::string(); }
    std::string DescribeAddress(Address address) override { return "at " + std::to_string(address); }

    TestMemory memory;
    std::shared_ptr<core::SymbolTable> symbols;
    std::string image = "test.exe"; // the image loaded at kBase
};

// main calls f1 and g, f1 calls f2, f2 reads address 0; f3 calls __cxa_throw (g).
class SyntheticStack : public ::testing::Test {
protected:
    // Each function opens with push ebp; mov ebp, esp (55 89 E5) and ends with pop ebp; ret (5D
    // C3). f2's A1 00 00 00 00 at 0x401043 reads address 0, which is the fault. __cxa_throw is a
    // bare ret.
    void SetUp() override {
        p.Code(0x401000, {0x55, 0x89, 0xE5});
        p.Code(0x401003, FakeProcess::Call(0x401003, 0x401020));
        p.Code(0x401008, FakeProcess::Call(0x401008, 0x401060));
        p.Code(0x40100D, {0x5D, 0xC3});
        p.Code(0x401020, {0x55, 0x89, 0xE5});
        p.Code(0x401023, FakeProcess::Call(0x401023, 0x401040));
        p.Code(0x401028, {0x5D, 0xC3});
        p.Code(0x401040, {0x55, 0x89, 0xE5, 0xA1, 0, 0, 0, 0, 0x5D, 0xC3});
        p.Code(0x401060, {0xC3});
        p.Code(0x401080, {0x55, 0x89, 0xE5});
        p.Code(0x401083, FakeProcess::Call(0x401083, 0x401060));
        p.Code(0x401088, {0x5D, 0xC3});
        p.Function("main", 0x401000);
        p.Function("f1", 0x401020);
        p.Function("f2", 0x401040);
        p.Function("__cxa_throw", 0x401060);
        p.Function("f3", 0x401080);
        // One line per instruction start, so each call and each return address has a line of its
        // own.
        for (auto [line, at] : std::initializer_list<std::pair<int, Address>>{{9, 0x401000},
                                                                              {10, 0x401003},
                                                                              {11, 0x401008},
                                                                              {12, 0x40100D},
                                                                              {19, 0x401020},
                                                                              {20, 0x401023},
                                                                              {21, 0x401028},
                                                                              {29, 0x401040},
                                                                              {30, 0x401043},
                                                                              {31, 0x401048},
                                                                              {40, 0x401060},
                                                                              {49, 0x401080},
                                                                              {50, 0x401083},
                                                                              {51, 0x401088}})
            p.symbols->AddLine(line, at, true);
    }

    // Sets the stack bounds and runs the whole trace with no progress callback; the caches belong
    // to the fixture, so a second Trace shares them.
    std::string Trace(core::TraceInput input) {
        input.StackBegin = FakeProcess::kStackBegin;
        input.StackEnd = FakeProcess::kStackEnd;
        core::StackTracer tracer(p, caches, p.memory, input, nullptr);
        return tracer.Run();
    }

    FakeProcess p;
    core::TraceCaches caches;
};

// Frames: main (ebp 12FFF8), f1 (ebp 12FFE0), f2 (ebp 12FFD0); everything else is junk, stale returns
// and pointers that look like code.
const std::map<Address, Address> kFrames = {
    {0x12FFFC, 0x7C817077}, {0x12FFF8, 0},        {0x12FFF4, 0x40100D}, {0x12FFF0, 0x401005},
    {0x12FFEC, 0x12FFE0},   {0x12FFE8, 0x401FF0}, {0x12FFE4, 0x401008}, {0x12FFE0, 0x12FFF8},
    {0x12FFDC, 0xDEADBEEF}, {0x12FFD8, 0x401061}, {0x12FFD4, 0x401028}, {0x12FFD0, 0x12FFE0},
    {0x12FF80, 0x40100D},   {0x12FF40, 0x401003}, {0x12FF20, 0x401043}, {0x12FF10, 0x12FFD0},
};

TEST_F(SyntheticStack, OnlyTheRealReturnAddressesSurvive) {
    // The saved frame pointers chain 12FFD0 to 12FFE0 to 12FFF8, which holds 0. Above each saved
    // pointer lies a real return address: 401028 into f1 and 401008 into main. Every other value
    // must be dropped, though many point into the code. Each line shows the call, 401023 or
    // 401003, not the return address.
    p.Stack(kFrames);
    const char* expected = "00401043 test.exe crash 30 f2\r\n"
                           "00401023 test.exe crash 20 f1\r\n"
                           "00401003 test.exe crash 10 main";
    // The trace comes out the same with the frame pointer given and with none, when only the stack
    // scan can find the frames.
    for (Address framePointer : {Address(0x12FFD0), Address(0)}) {
        core::TraceInput input;
        input.Current = 0x401043;
        input.Exception = input.External = true;
        input.FramePointer = framePointer;
        EXPECT_EQ(expected, Trace(input)) << "frame pointer " << framePointer;
    }
}

// Another image loaded where the one of an earlier trace was: the next trace names the new one.
TEST_F(SyntheticStack, AnImageReplacedAtItsBaseIsNamedAnew) {
    p.Stack(kFrames);
    core::TraceInput input;
    input.Current = 0x401043;
    input.Exception = input.External = true;
    input.FramePointer = 0x12FFD0;
    EXPECT_EQ(0u, Trace(input).find("00401043 test.exe crash 30 f2"));
    // Same caches, new image name: the expected text shows the module is looked up again.
    p.image = "other.dll";
    EXPECT_EQ("00401043 other.dll crash 30 f2\r\n"
              "00401023 other.dll crash 20 f1\r\n"
              "00401003 other.dll crash 10 main",
              Trace(input));
}

TEST_F(SyntheticStack, TheExceptionAddressOnTheStackEndsTheScan) {
    p.Stack(kFrames); // 12FF20 holds the faulting address: what lies below is the exception dispatch
    core::TraceInput input;
    input.Current = 0x401043;
    input.Exception = input.External = true;
    input.StackBegin = FakeProcess::kStackBegin;
    input.StackEnd = FakeProcess::kStackEnd;
    core::StackTracer tracer(p, caches, p.memory, input, nullptr);
    // Runs only the first step, so the collected items can be inspected.
    tracer.CollectPossibleStackItems();
    ASSERT_FALSE(tracer.Items.empty());
    // 0x12FF20 holds 0x401043, the current address; the last item comes from that slot and is both
    // final and an anchor.
    EXPECT_EQ(0x12FF20u, tracer.Items.back().Slot);
    EXPECT_TRUE(tracer.Items.back().Final && tracer.Items.back().Anchor);
    // No item comes from a slot below 0x12FF20; items with Slot 0 come from no slot and pass.
    for (const StackItem& item : tracer.Items) EXPECT_GE(item.Slot ? item.Slot : 0x12FF20u, 0x12FF20u);
}

TEST_F(SyntheticStack, ALanguageExceptionIsShownAtTheThrowCall) {
    auto frames = kFrames;
    frames[0x12FFD4] = 0x401088; // f3 raised through __cxa_throw; what lies below is the runtime's
    p.Stack(frames);
    core::TraceInput input;
    input.Current = 0x401088;
    // External stays false, so this is a language exception. The trace starts at f3's call of
    // __cxa_throw at 0x401083, and only main follows it.
    input.Exception = true;
    input.FramePointer = 0x12FFD0;
    EXPECT_EQ("00401083 test.exe crash 50 f3\r\n"
              "00401003 test.exe crash 10 main",
              Trace(input));
}

TEST_F(SyntheticStack, AnEmptyStackStillShowsTheCurrentAddress) {
    p.Stack({});
    core::TraceInput input;
    input.Current = 0x401043;
    input.Exception = input.External = true;
    // A zero-length stack range: the current address alone still gives one item, the final one.
    input.StackBegin = input.StackEnd = FakeProcess::kStackEnd;
    core::StackTracer tracer(p, caches, p.memory, input, nullptr);
    tracer.CollectPossibleStackItems();
    ASSERT_EQ(1u, tracer.Items.size());
    EXPECT_TRUE(tracer.Items[0].Final);
}

// The first line's address and its function's entry lead the report's disassembly; when that line's address
// holds no code, the call that led there and its caller's entry lead it instead. An illegal instruction is
// code that cannot run, not an address without code.
TEST_F(SyntheticStack, TheFirstLineLeadsTheDisassembly) {
    // OutAddress and OutEntryPoint are where the disassembly should start; firstLines are the
    // first lines of the trace, with trailing blanks trimmed.
    struct Case {
        const char* name;
        Address current;
        std::vector<std::uint8_t> codeAtFault; // placed at 401043 when given
        bool callsNowhere;
        Address outAddress, outEntry;
        std::vector<std::string> firstLines; // blanks that align the columns left out
    } cases[] = {
        {"a fault inside f2",
         0x401043,
         {},
         false,
         0x401043,
         0x401040,
         {"00401043 test.exe crash 30 +1 f2", "00401023 test.exe crash 20 +1 f1"}},
        {"an illegal instruction inside f2",
         0x401043,
         {0x0F, 0x0B, 0x90, 0x90, 0x90}, // ud2
         false,
         0x401043,
         0x401040,
         {"00401043 test.exe crash 30 +1 f2", "00401023 test.exe crash 20 +1 f1"}},
        {"an undefined opcode inside f2, whose analysis then fails",
         0x401043,
         {0xFF, 0x38, 0x90, 0x90, 0x90}, // FF /7
         false,
         0x401043,
         0, // no function with code: the disassembly starts at the fault
         {"00401043 test.exe crash 30 +1 f2", "00401023 test.exe crash 20 +1 f1"}},
        {"f2 calls address 10",
         0x10,
         FakeProcess::Call(0x401043, 0x10),
         true,
         0x401043,
         0x401040,
         {"00000010 ???", "00401043 test.exe crash 30 +1 f2"}},
    };
    for (const Case& c : cases) {
        auto frames = kFrames;
        // Code written here stays for the later cases, so the case without codeAtFault must run
        // first; each later case overwrites the same five bytes.
        if (!c.codeAtFault.empty()) p.Code(0x401043, c.codeAtFault);
        if (c.callsNowhere) {
            frames.erase(0x12FF20);
            // The fault slot at 0x12FF20 goes. The call at 0x401043 pushed its return address,
            // five bytes on at 0x401048, into 0x12FFCC, just below f2's saved frame pointer.
            frames[0x12FFCC] = 0x401048; // pushed by the call; nothing ran at 10
        }
        p.Stack(frames);
        // Fresh caches per case, so analyses of the earlier code at 0x401043 do not carry over.
        caches = {};
        core::TraceInput input;
        input.Current = c.current;
        input.Exception = input.External = true;
        input.FramePointer = 0x12FFD0;
        input.Options.ShowRelativeLine = true;
        input.StackBegin = FakeProcess::kStackBegin;
        input.StackEnd = FakeProcess::kStackEnd;
        core::StackTracer tracer(p, caches, p.memory, input, nullptr);
        const std::string text = tracer.Run();
        EXPECT_EQ(c.outAddress, tracer.OutAddress) << c.name;
        EXPECT_EQ(c.outEntry, tracer.OutEntryPoint) << c.name;
        std::vector<std::string> lines;
        // Reads lines up to the expected count; on the last line find gives npos, which min turns
        // into the end of the text.
        for (std::size_t at = 0; lines.size() < c.firstLines.size() && at < text.size();) {
            const std::size_t end = std::min(text.find("\r\n", at), text.size());
            // Drops the trailing blanks that column alignment leaves.
            lines.push_back(text.substr(at, text.find_last_not_of(' ', end - 1) + 1 - at));
            at = end + 2;
        }
        EXPECT_EQ(c.firstLines, lines) << c.name << ":\n" << text;
    }
}

TEST_F(SyntheticStack, AFailingStepGivesTheInternalErrorText) {
    struct Throwing : core::TraceProgress {
        void SetPosition(int position) override {
            // Throws an int on positions 26 through 649. Run turns it into a text that names the
            // failing step and describes the current address: 0x401043, which this fake writes in
            // decimal as 4198467.
            if (position > 25 && position < 650) throw 1;
        }
    } progress;
    p.Stack(kFrames);
    core::TraceInput input;
    input.Current = 0x401043;
    input.Exception = input.External = true;
    input.StackBegin = FakeProcess::kStackBegin;
    input.StackEnd = FakeProcess::kStackEnd;
    core::StackTracer tracer(p, caches, p.memory, input, &progress);
    EXPECT_EQ(">> internal error in InDeepChecks\r\n>> original exception location: \r\nat 4198467",
              tracer.Run());
}

// Step 3 over items whose return addresses more than one cached function claims: the analyses of wrong
// entries (data decoded as code, a stale export) give such claims. The cache is filled by hand with the
// claims; the items are what step 1 would leave.
class CompetingCallers : public ::testing::Test {
protected:
    // Appends a valid 16-byte function with one code area, from entry to entry + 15, and the given
    // far calls, and returns its cache index.
    int Cached(const char* name, Address entry, bool approved, std::vector<core::TFarCall> calls) {
        core::FunctionCacheEntry function;
        function.Name = name;
        function.Info.IsValid = true;
        function.Info.EntryPoint = function.Info.CodeBegin = entry;
        function.Info.CodeLen = 16;
        function.Info.CodeAreas.push_back({});
        function.Info.CodeAreas.back().AreaBegin = entry;
        function.Info.CodeAreas.back().AreaEnd = entry + 15;
        function.Info.FarCalls = std::move(calls);
        function.Approved = approved;
        caches.Functions.push_back(std::move(function));
        return int(caches.Functions.size() - 1);
    }
    // A call at call whose return address is next; target 0 leaves the call's destination unknown.
    static core::TFarCall CallEndingAt(Address call, Address next, Address target = 0) {
        core::TFarCall far;
        far.IsCall = true;
        far.This = call;
        far.Next = next;
        far.Target = target;
        return far;
    }
    // The returned reference holds only until the next Item, since push_back may move the items.
    StackItem& Item(Address returnAddress, std::vector<StackLink> callers = {}) {
        StackItem item;
        item.ReturnAddress = returnAddress;
        item.Callers.Links = std::move(callers);
        tracer.Items.push_back(std::move(item));
        return tracer.Items.back();
    }
    // Links between the items, as "from>to via function", in item order.
    std::vector<std::string> Links(bool callees) const {
        // Writes each link as "from>to via function", with "-" for no target and "?" for no
        // function.
        std::vector<std::string> links;
        for (std::size_t i = 0; i < tracer.Items.size(); ++i)
            for (const StackLink& l : (callees ? tracer.Items[i].Callees : tracer.Items[i].Callers).Links)
                links.push_back(std::to_string(i) + ">" + (l.Target < 0 ? "-" : std::to_string(l.Target)) +
                                " via " + (l.Function < 0 ? "?" : caches.Functions[l.Function].Name));
        return links;
    }

    FakeProcess p;
    core::TraceCaches caches;
    core::TraceInput input;
    // Constructed after p, caches and input, which it takes by reference, since members are built
    // in declaration order.
    core::StackTracer tracer{p, caches, p.memory, input, nullptr};
};

// The call that an approved function makes before a return address decides: every function that claims
// the same return address at another call is rejected, with every link through it; one that claims it at
// the same call (a part of the function under a name of its own) stays.
TEST_F(CompetingCallers, AnApprovedCallerRejectsTheOthersAtOtherCalls) {
    // The approved outer calls inner at 0x401003 and returns to 0x401008.
    const int outer = Cached("outer", 0x401000, true, {CallEndingAt(0x401003, 0x401008, 0x401020)});
    const int inner = Cached("inner", 0x401020, false, {CallEndingAt(0x401023, 0x401028, 0x401040)});
    // bogus claims return address 0x401028 through a call at 0x401025, not through inner's call at
    // 0x401023.
    const int bogus = Cached("bogus", 0x401700, false, {CallEndingAt(0x401025, 0x401028)});
    // part starts two bytes into inner and claims the same call at 0x401023.
    const int part = Cached("inner.@label", 0x401022, false, {CallEndingAt(0x401023, 0x401028, 0x401040)});
    // Item 0 is anchored and explained by outer; item 1 is claimed both by bogus and by part.
    Item(0x401008, {{-1, 0x401003, true, 0x401020, outer, 0}}).Anchor = true;
    Item(0x401028, {{-1, 0x401025, false, 0, bogus, 0}, {-1, 0x401023, true, 0x401040, part, 0}});
    // This link goes with the rejection of bogus, leaving item 2 without links.
    Item(0x401708, {{-1, 0x401703, false, 0, bogus, 0}}); // elsewhere in the bogus claim
    // Step 3 of the trace, run alone on the hand-made items.
    tracer.InDeepChecks();

    EXPECT_TRUE(caches.Functions[bogus].Rejected);
    EXPECT_FALSE(caches.Functions[inner].Rejected);
    EXPECT_FALSE(caches.Functions[part].Rejected);
    EXPECT_FALSE(caches.Functions[outer].Rejected);
    // Approval spreads from outer to its call's target, 0x401020, which is inner's entry.
    EXPECT_TRUE(caches.Functions[inner].Approved) << "the outer call's target";
    // Afterwards, item 1 also links to item 0 through inner, while the link through bogus is gone.
    EXPECT_EQ((std::vector<std::string>{"0>- via outer", "1>- via inner.@label", "1>0 via inner"}),
              Links(false));
    EXPECT_EQ((std::vector<std::string>{"0>1 via inner"}), Links(true));
}

// A guess (a call decoded before a return address that no approved function explains) links only the
// items that no approved function already explains through another call.
TEST_F(CompetingCallers, AGuessPassesOverItemsAnApprovedCallerExplains) {
    // The call at 0x401103 into guess's entry 0x401300 returns to 0x401108, item 0's return
    // address; no approved function explains it.
    p.Code(0x401103, FakeProcess::Call(0x401103, 0x401300));
    const int approved = Cached("approved", 0x401200, true, {CallEndingAt(0x401203, 0x401208, 0x401400)});
    // guess claims 0x401208, which approved already explains through its call at 0x401203. It also
    // claims 0x401508, which nothing else explains.
    const int guess = Cached("guess", 0x401300, false,
                             {CallEndingAt(0x401205, 0x401208), CallEndingAt(0x401503, 0x401508)});
    Item(0x401108);
    Item(0x401208, {{-1, 0x401203, true, 0x401400, approved, 0}});
    Item(0x401508);
    tracer.InDeepChecks();

    EXPECT_FALSE(caches.Functions[guess].Rejected);
    EXPECT_FALSE(caches.Functions[guess].Approved);
    // Only item 2 is linked through guess, to item 0; item 1 keeps only its approved link.
    EXPECT_EQ((std::vector<std::string>{"1>- via approved", "2>0 via guess"}), Links(false));
    EXPECT_EQ((std::vector<std::string>{"0>2 via guess"}), Links(true));
}

// 20000 functions, each a jump to the next: analysis and approval follow far jumps without recursion.
class JumpChain final : public core::CodeEnvironment, public core::TraceEnvironment {
public:
    static constexpr Address kCode = 0x10000000;
    static constexpr int kCount = 20000;
    JumpChain() {
        // Each function takes eight bytes: E9 with displacement 3, then three padding bytes. The
        // jump at i*8 ends at i*8 + 5 and lands at i*8 + 8, the next function. The last jump lands
        // on the extra final byte, a ret.
        std::vector<std::uint8_t> code(kCount * 8 + 1, 0xC3);
        for (int i = 0; i < kCount; ++i) {
            code[i * 8] = 0xE9;
            const std::uint32_t rel = 3; // over three bytes of padding to the next function
            std::memcpy(&code[i * 8 + 1], &rel, 4);
        }
        memory.Place(kCode, code);
    }
    core::CodeEnvironment& Code() override { return *this; }
    bool Read(Address address, void* destination, std::uint32_t length) override {
        return memory.Read(address, destination, length);
    }
    bool IsCommitted(Address address) override { return memory.Contains(address); }
    bool CodeRange(Address, Address& begin, Address& end) override {
        begin = kCode;
        end = kCode + kCount * 8 + 1;
        return true;
    }
    std::string SystemErrorText(std::uint32_t) override { return {}; }
    bool IsHaltTarget(const core::TInstructionInfo&) override { return false; }
    // Every eighth byte from the start counts as an entry.
    bool IsFunctionEntry(Address address) override { return address >= kCode && (address - kCode) % 8 == 0; }
    bool AllocationBase(Address, Address&) override { return false; }
    bool LoadModule(Address, core::ModuleCacheEntry&) override { return false; }
    std::string DescribeAddress(Address) override { return {}; }
    TestMemory memory;
};

TEST(TraceCaches, LongJumpChainsAreAnalysedAndApprovedWithoutRecursion) {
    JumpChain chain;
    core::TraceCaches caches;
    // The first analysis fills an empty cache, so the chain's first function gets index 0.
    const int first = caches.AnalyseFunction(chain, JumpChain::kCode, nullptr, -1, false, false);
    ASSERT_EQ(0, first);
    // A jump to a jump is followed to its end: every other function is passed over.
    ASSERT_EQ(std::size_t(JumpChain::kCount / 2 + 1), caches.Functions.size());
    // 20000 / 2 + 1 = 10001 entries were cached; approving the first must reach every one of them.
    caches.Approve(first);
    for (const core::FunctionCacheEntry& f : caches.Functions) ASSERT_TRUE(f.Approved);
    // Analysing the same entry again returns the cached index without adding an entry.
    EXPECT_EQ(first, caches.AnalyseFunction(chain, JumpChain::kCode, nullptr, -1, false, true));
}

// gcc -O2 try/catch and clean-up code (the analyser's "landing" vectors), with or without the unwind
// tables that name its landing pads, as one module whose symbols are the vectors' names.
class LandingProcess final : public core::TraceEnvironment {
public:
    // Both processes load the same module; one keeps its unwind tables and one loses them.
    explicit LandingProcess(bool unwindTables) {
        loaded = code.Load("landing");
        // Four zero bytes at the start of .eh_frame form a zero length, which ends the section, so
        // no landing pads can be found from it.
        if (!unwindTables) code.Memory().Place(code.Symbol(".eh_frame"), {0, 0, 0, 0});
        code.CodeRange(0, begin, end);
        symbols = std::make_shared<core::SymbolTable>();
        symbols->valid = true;
        symbols->codeBegin = begin;
        symbols->codeEnd = end;
        symbols->AddSegment(true, begin, end - begin, "landing.cpp", false);
        // Only names inside the code range become public symbols, as offsets from its start.
        for (const auto& [address, name] : code.Names())
            if (address >= begin && address < end) symbols->AddPublic(true, name, address - begin, false);
    }
    core::CodeEnvironment& Code() override { return code; }
    bool AllocationBase(Address address, Address& base) override {
        core::ModuleSpan module;
        if (!code.ModuleOf(address, module)) return false;
        base = module.Base;
        return true;
    }
    // Every base answers the one module.
    bool LoadModule(Address, core::ModuleCacheEntry& module) override {
        module.FileName = "landing.exe";
        module.CodeBegin = begin;
        module.CodeEnd = end;
        module.Symbols = symbols;
        module.IsMain = true;
        return true;
    }
    std::string DescribeAddress(Address) override { return {}; }

    TestCodeEnvironment code;
    std::shared_ptr<core::SymbolTable> symbols;
    Address begin = 0, end = 0;
    bool loaded = false;
};

// The function's name in the trace's confirmation of a slot holding `returnAddress`, empty when the slot
// gave no item.
std::string ConfirmedBy(LandingProcess& process, Address returnAddress) {
    TestMemory stack;
    // Sixteen zero bytes with the return address at offset 8, which is slot 0x12FF08.
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(&bytes[8], &returnAddress, 4);
    stack.Place(0x12FF00, bytes);
    core::TraceCaches caches;
    core::TraceInput input;
    // The current address is the raising function, so the trace starts inside the module.
    input.Current = process.code.Symbol("__Z5Raisei");
    input.StackBegin = 0x12FF00;
    input.StackEnd = 0x12FF10;
    core::StackTracer tracer(process, caches, stack, input);
    tracer.CollectPossibleStackItems();
    // Returns the name of the first caller link that names a function.
    for (const StackItem& item : tracer.Items)
        if (item.ReturnAddress == returnAddress)
            for (const StackLink& link : item.Callers.Links)
                if (link.Function >= 0) return caches.Functions[link.Function].Name;
    return {};
}

TEST(LandingPads, ReturnAddressesInsideCatchAndCleanUpCodeAreConfirmed) {
    LandingProcess tables(true), bare(false);
    ASSERT_TRUE(tables.loaded && bare.loaded);
    int checked = 0;
    for (const char* function : {"__Z9catch_onei", "__Z9catch_alli", "__Z8clean_upi"}) {
        // The same code lies at the same address in both processes.
        const Address entry = tables.code.Symbol(function);
        core::TFunctionInfo withPads, withoutPads;
        core::AnalyseFunction(tables.code, entry, withPads);
        core::AnalyseFunction(bare.code, entry, withoutPads);
        // Calls that only the function's landing pads lead to (in its .cold part, gcc's place for them).
        for (const core::TFarCall& call : withPads.FarCalls) {
            // Skips jumps, and calls that the analysis without unwind tables also finds.
            if (!call.IsCall || std::any_of(withoutPads.FarCalls.begin(), withoutPads.FarCalls.end(),
                                            [&](const core::TFarCall& c) { return c.This == call.This; }))
                continue;
            const std::string by = ConfirmedBy(tables, call.Next);
            // The confirming function's name must begin with the function's own name, so a
            // separate part named after it also counts.
            EXPECT_EQ(0u, by.find(function)) << std::hex << call.This << " confirmed by '" << by << "'";
            ++checked;
        }
    }
    // At least three such calls were checked, so the test cannot pass on nothing.
    EXPECT_GT(checked, 2);
}

TEST(DescribeAddress, NamesOrQuestionMarks) {
    EXPECT_EQ("0040a01b test.exe crash 12 main",
              core::DescribeAddressText(0x40A01B, true, "test.exe", "crash", 12, "main"));
    EXPECT_EQ("0040a01b test.exe crash main",
              core::DescribeAddressText(0x40A01B, true, "test.exe", "crash", 0, "main"));
    EXPECT_EQ("00000010 ???", core::DescribeAddressText(0x10, false, "", "", 0, ""));
}

} // namespace
