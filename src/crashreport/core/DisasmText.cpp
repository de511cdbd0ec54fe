/*
 * Turns decoded x86 instructions into listing text: each line holds the address, any prefixes, a
 * mnemonic expanded from its pattern, the operands in the order the opcode flags give, and a
 * comment that names a branch target or quotes text a constant points to. ComposeInstructionText
 * does this for one address. ParseFunction has a function analysed, orders its code areas by start
 * address and lays them out through Listing as labels, instruction lines, case-table data, blank
 * lines and separators, and marks the faulting instruction with '>'. With a line limit, a first
 * Listing only counts lines and locates the fault, and a second keeps just the window CutFor picks
 * from that count.
 */
#include "crashreport/core/DisasmText.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace core {
namespace {

// Columns counted from the line start: 8 address digits and three blanks put the mnemonic at 11,
// operands start at 19, comments at 40, and the note after the entry label or the first case-table
// entry at 31.
constexpr std::size_t kOperandColumn = 19;
constexpr std::size_t kCommentColumn = 40;
constexpr std::size_t kLabelColumn = 31;
// The most bytes scanned as text behind a constant; WithinModule also requires this many bytes of
// the image to lie from the value on.
constexpr std::uint32_t kTextReach = 100;
const char* const kCrLf = "\r\n";
const char* const kSeparator = "; ---------------------------------------------------------";

// Indexed by a 3-bit register field; kSegments is also indexed by a 1-based segment prefix minus
// one, and its last two entries print as "?".
const char* const kReg8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kReg16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kReg32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kSegments[8] = {"es", "cs", "ss", "ds", "fs", "gs", "?", "?"};
// Condition suffixes, picked by Item with the low four bits of the opcode byte.
const char* const kConditions = "o|no|b|nb|z|nz|be|a|s|ns|p|np|l|ge|le|g";

// Lowercase hex with no leading zeros or prefix; the do-while gives "0" for zero, and 0x1A gives
// "1a".
std::string Hex(std::uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value);
    return text;
}

// A 32-bit value never gives more than 8 digits, so the pad count never goes negative.
std::string Hex8(std::uint32_t value) {
    std::string text = Hex(value);
    return std::string(8 - text.size(), '0') + text;
}

// Decimal up to 9, "$" hexadecimal above.
std::string Unsigned(std::uint32_t value) {
    return value <= 9 ? std::to_string(value) : "$" + Hex(value);
}

// The magnitude is negated in unsigned arithmetic, so the most negative value gives "-$80000000"
// without overflow; -16 gives "-$10", and 16 with plus gives "+$10".
std::string Signed(std::int32_t value, bool plus) {
    const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : value;
    return (value < 0 ? "-" : plus ? "+" : "") + Unsigned(magnitude);
}

// A line already at or past the column gets one blank instead, unless atLeastOne is false, so
// fields do not run together.
void PadTo(std::string& line, std::size_t column, bool atLeastOne = true) {
    if (line.size() < column)
        line.append(column - line.size(), ' ');
    else if (atLeastOne)
        line += ' ';
}

// Field `index` of a separated list: Item("o|no|b", '|', 1) is "no"; an index past the last field
// gives an empty view.
std::string_view Item(std::string_view list, char separator, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        const auto at = list.find(separator);
        if (at == std::string_view::npos) return {};
        list.remove_prefix(at + 1);
    }
    return list.substr(0, list.find(separator));
}

// An empty list still counts as one field.
std::size_t ItemCount(std::string_view list, char separator) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), separator)) + 1;
}

bool IsX87(const TDecodedInstruction& d) {
    return d.Info.Opcode >= 0xD8 && d.Info.Opcode <= 0xDF;
}

// Each step works on the previous step's result, so the order matters: a '/' choice is made before
// a '|' group member, and the ':' split and the S/P letters apply to whatever member was picked.
std::string ReadableMnemonic(std::string_view pattern, const TDecodedInstruction& d) {
    std::string text(pattern);
    const std::uint8_t opcodeByte = static_cast<std::uint8_t>(d.Info.Opcode);
    // Opcode byte 0x74 has low bits 4, which picks "z".
    if (auto at = text.find("%cc"); at != std::string::npos)
        text.replace(at, 3, Item(kConditions, '|', opcodeByte & 15));
    // Bits 3 to 5 pick the segment: 0x1E gives 3, "ds".
    if (auto at = text.find("%seg"); at != std::string::npos)
        text.replace(at, 4, kSegments[(opcodeByte >> 3) & 7]);
    if (text.find('/') != std::string::npos) {
        // An operand-size prefix wins over F2, and F2 over F3; a missing or empty choice falls
        // back to the first form.
        const std::size_t pick = d.OpSizePrefix ? 1 : d.Repne ? 2 : d.Rep ? 3 : 0;
        std::string_view chosen = Item(text, '/', pick);
        text = std::string(chosen.empty() ? Item(text, '/', 0) : chosen);
    }
    if (text.find('|') != std::string::npos) {
        // Nine or more members marks an x87 group: register forms use members 8 to 15 by reg, and
        // a member holding '-' is split again by the rm field.
        const bool x87 = ItemCount(text, '|') >= 9;
        std::string member(Item(text, '|', d.Reg + (x87 && !d.IsMemory ? 8 : 0)));
        if (x87 && !d.IsMemory && member.find('-') != std::string::npos)
            member = std::string(Item(member, '-', d.Rm));
        text = member;
    }
    // Memory forms keep the part after ':', register forms the part before it.
    if (auto at = text.find(':'); at != std::string::npos)
        text = d.IsMemory ? text.substr(at + 1) : text.substr(0, at);
    for (char& c : text) {
        if (c == 'S')
            c = d.OpSizePrefix || d.Repne ? 'd' : 's';
        else if (c == 'P')
            c = d.Repne || d.Rep ? 's' : 'p';
    }
    if (IsX87(d) && !text.empty()) text.insert(text.begin(), 'f');
    return text;
}

// The operand kinds after the two-byte map's prefix-selected forms are applied.
struct OperandKinds {
    unsigned reg;
    unsigned modRm;
    bool regToXmm = false; // MMX register printed as XMM
    bool modToXmm = false;
    // True when the ModRM operand is printed before the register operand.
    bool swap;
};

// Under a 66 prefix, MMX register and qword ModRM kinds print as XMM when their flags follow the
// operand size. Only instructions with F2 or F3 and a ModRM byte reach the switch, which overrides
// the kinds for the listed two-byte opcodes.
OperandKinds KindsOf(const TDecodedInstruction& d) {
    const std::uint16_t f = d.OpcodeFlags;
    OperandKinds k{opf::RegKind(f), opf::ModRmKind(f), false, false, (f & opf::kModRmFirst) != 0};
    if (d.OpSizePrefix) {
        k.regToXmm = (f & opf::kRegFollowsOpSize) && k.reg == opf::kRegMmx;
        k.modToXmm = (f & opf::kModRmFollowsOpSize) && k.modRm == opf::kModQword;
    }
    if (!(d.Repne || d.Rep) || !d.HasModRm) return k;
    switch (d.Info.Opcode) {
    case 0x0F2A:
        k.modRm = opf::kModDword;
        break;
    case 0x0F2C:
    case 0x0F2D:
        k.reg = opf::kReg32;
        break;
    case 0x0F6F:
    case 0x0F70:
    case 0x0F7E:
    case 0x0F7F:
        k.regToXmm = k.modToXmm = true;
        if (d.Info.Opcode == 0x0F7E) { // movq xmm, xmm/m64
            k.swap = false;
            k.modRm = opf::kModQword;
        }
        break;
    case 0x0FD6: // F3: movq2dq xmm, mm; F2: movdq2q mm, xmm
        k.regToXmm = d.Rep;
        k.modToXmm = d.Repne;
        k.swap = false;
        break;
    default:
        break;
    }
    return k;
}

// is16 narrows 32-bit registers to their 16-bit names under a 66 prefix when the flags say the
// register follows it. The segment kind also covers 0F20/0F22 as cr<n> and 0F21/0F23 as dr<n>,
// numbered by reg.
std::string RegisterOperand(const TDecodedInstruction& d, const OperandKinds& k) {
    const bool is16 = d.OpSizePrefix && (d.OpcodeFlags & opf::kRegFollowsOpSize);
    switch (k.reg) {
    case opf::kReg8:
        return kReg8[d.Reg];
    case opf::kReg16:
        return kReg16[d.Reg];
    case opf::kRegSeg:
        if (d.Info.Opcode == 0x0F20 || d.Info.Opcode == 0x0F22) return "cr" + std::to_string(d.Reg);
        if (d.Info.Opcode == 0x0F21 || d.Info.Opcode == 0x0F23) return "dr" + std::to_string(d.Reg);
        return kSegments[d.Reg];
    case opf::kReg32:
        return is16 ? kReg16[d.Reg] : kReg32[d.Reg];
    case opf::kRegMmx:
        return (k.regToXmm ? "xmm" : "mm") + std::to_string(d.Reg);
    case opf::kRegSt:
        return "st";
    case opf::kRegXmm:
        return "xmm" + std::to_string(d.Reg);
    default:
        return {};
    }
}

// Bytes of a memory operand by its kind; under 66 with a size-following operand a dword kind reads
// as 2 and a qword as 16. kSizes is indexed by the kind itself.
int MemorySize(const TDecodedInstruction& d, const OperandKinds& k) {
    static constexpr int kSizes[8] = {0, 0, 1, 2, 4, 8, 10, 16};
    if (d.OpSizePrefix && (d.OpcodeFlags & opf::kModRmFollowsOpSize)) {
        if (k.modRm == opf::kModDword) return 2;
        if (k.modRm == opf::kModQword) return 16;
    }
    return k.modToXmm && k.modRm == opf::kModQword ? 8 : kSizes[k.modRm];
}

std::string SizePrefix(int size) {
    switch (size) {
    case 1:
        return "byte ptr ";
    case 2:
        return "word ptr ";
    case 4:
        return "dword ptr ";
    case 8:
        return "qword ptr ";
    case 10:
        return "tbyte ptr ";
    case 16:
        return "oword ptr ";
    default:
        return {};
    }
}

// Segment is 1-based with 0 for none, so 4 gives kSegments[3], "ds:".
std::string SegmentPrefix(const TDecodedInstruction& d) {
    return d.Segment ? std::string(kSegments[d.Segment - 1]) + ":" : std::string();
}

// Base ebp with displacement -8 gives "[ebp-8]"; an index without a base first gives "+esi*4",
// whose leading '+' is dropped. With neither base nor index the unsigned displacement is the
// address, as "[$403000]". A zero signed displacement prints nothing, and the size prefix appears
// only when the opcode flags ask for it.
std::string MemoryOperand(const TDecodedInstruction& d, const OperandKinds& k) {
    const char* const* names = d.AddrSizePrefix ? kReg16 : kReg32;
    std::string inner;
    if (d.Base >= 0) inner = names[d.Base];
    if (d.Index >= 0) {
        inner += std::string("+") + names[d.Index];
        if (d.Scale > 1) inner += "*" + std::to_string(d.Scale);
    }
    if (d.Base < 0 && d.Index < 0)
        inner = Unsigned(d.DispUnsigned);
    else if (d.DispSize && d.DispSigned)
        inner += Signed(d.DispSigned, true);
    if (!inner.empty() && inner.front() == '+') inner.erase(0, 1);
    std::string text = (d.OpcodeFlags & opf::kSizePtr) ? SizePrefix(MemorySize(d, k)) : std::string();
    return text + SegmentPrefix(d) + "[" + inner + "]";
}

// No operand for kinds without one or for a group-only kind; x87 register forms print as st(rm).
std::string ModRmOperand(const TDecodedInstruction& d, const OperandKinds& k) {
    if (!d.HasModRm || k.modRm == opf::kModNone || k.modRm == opf::kModGroup) return {};
    if (d.Info.Opcode == 0x0FAE && !d.IsMemory) // the fences
        return {};
    if (d.IsMemory) return MemoryOperand(d, k);
    if (IsX87(d)) return "st(" + std::to_string(d.Rm) + ")";
    switch (k.modRm) {
    case opf::kModByte:
        return kReg8[d.Rm];
    case opf::kModWord:
        return kReg16[d.Rm];
    case opf::kModDword:
        return d.OpSizePrefix && (d.OpcodeFlags & opf::kModRmFollowsOpSize) ? kReg16[d.Rm] : kReg32[d.Rm];
    case opf::kModQword:
        return (k.modToXmm ? "xmm" : "mm") + std::to_string(d.Rm);
    case opf::kModOword:
        return "xmm" + std::to_string(d.Rm);
    default:
        return "st(" + std::to_string(d.Rm) + ")";
    }
}

// Operands of opcodes without a ModRM byte; may be two (xchg eax, reg; in al, dx).
std::vector<std::string> PlainRegisterOperands(const TDecodedInstruction& d) {
    const bool is16 = d.OpSizePrefix && (d.OpcodeFlags & opf::kRegFollowsOpSize);
    const char* const* full = is16 ? kReg16 : kReg32;
    const int opReg = d.Info.Opcode & 7;
    switch (opf::RegKind(d.OpcodeFlags)) {
    case opf::kOpAl:
        return {"al"};
    case opf::kOpEax:
        return {full[0]};
    case opf::kOpReg8:
        return {kReg8[opReg]};
    case opf::kOpRegV:
        return {full[opReg]};
    case opf::kOpEaxReg:
        return {full[0], full[opReg]};
    case opf::kOpAccDx:
        return {(d.Info.Opcode & 1) ? full[0] : "al", "dx"};
    default:
        return {};
    }
}

// Little-endian; bytes past `size` stay zero, so size 2 yields a 16-bit value. More than 4 bytes,
// or a range that cannot be read, gives 0.
std::uint32_t ReadImmediate(CodeReader& reader, Address at, int size) {
    std::uint8_t b[4] = {};
    if (size > 4 || !reader.Read(at, b, size)) return 0;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

std::string ImmediateOperand(CodeReader& reader, const TDecodedInstruction& d) {
    const std::uint16_t op = d.Info.Opcode;
    // Nothing for opcodes with no immediate, for 0x0F0F, whose immediate picks the mnemonic in
    // ResolveMnemonic, and for 0xD4/0xD5 with 10.
    if (!d.ImmSize || op == 0x0F0F || ((op == 0xD4 || op == 0xD5) && d.Imm == 10)) return {};
    // A relative operand shows the displacement and the computed target, as "+$5 ($401007)".
    if (d.OpcodeFlags & opf::kRelative) return Signed(d.Imm, true) + " ($" + Hex(RelativeTarget(d)) + ")";
    if (op == 0x69 || op == 0x6B || (op >= 0x80 && op <= 0x83)) return Signed(d.Imm, false);
    if (op == 0xC8) {
        const std::uint32_t frame = ReadImmediate(reader, d.ImmPos, 2);
        const std::uint32_t level = ReadImmediate(reader, d.ImmPos + 2, 1);
        // A level of 0 prints the frame size alone.
        return level ? "$" + Hex(frame) + ", $" + Hex(level) : Unsigned(frame);
    }
    if (op == 0x9A || op == 0xEA) {
        const int offsetSize = d.ImmSize - 2;
        const std::uint32_t offset = ReadImmediate(reader, d.ImmPos, offsetSize);
        const std::uint32_t selector = ReadImmediate(reader, d.ImmPos + offsetSize, 2);
        // A zero selector prints the offset alone.
        return selector ? "$" + Hex(selector) + ":$" + Hex(offset) : "$" + Hex(offset);
    }
    // Printed as the full decoded 32-bit value without masking: an immediate of -1 gives
    // "$ffffffff".
    if (op == 0x6A) return Unsigned(static_cast<std::uint32_t>(d.Imm));
    // Masked to the immediate's width: ImmSize 1 with -1 gives "$ff"; sizes of 4 take the full
    // mask and so avoid a 32-bit shift.
    const std::uint32_t mask = d.ImmSize >= 4 ? 0xFFFFFFFFu : (1u << (8 * d.ImmSize)) - 1;
    return Unsigned(static_cast<std::uint32_t>(d.Imm) & mask);
}

// "[address]" of mov al/eax, moffs.
std::string MemoryOffsetOperand(const TDecodedInstruction& d) {
    // An even opcode moves a byte, an odd one 2 or 4 bytes by the operand-size prefix; the
    // immediate holds the address.
    const bool byte = (d.Info.Opcode & 1) == 0;
    const int size = byte ? 1 : d.OpSizePrefix ? 2 : 4;
    return SizePrefix(size) + SegmentPrefix(d) + "[" + Unsigned(static_cast<std::uint32_t>(d.Imm)) + "]";
}

// Opcodes 0xA0 to 0xA3 take their memory-offset operand in place of both the ModRM and the
// immediate operand. Empty pieces are skipped, then shifts get their implied count, "1" or "cl",
// appended last.
std::vector<std::string> Operands(CodeReader& reader, const TDecodedInstruction& d) {
    const std::uint16_t op = d.Info.Opcode;
    const OperandKinds k = KindsOf(d);
    std::vector<std::string> regs =
        d.HasModRm ? std::vector<std::string>{RegisterOperand(d, k)} : PlainRegisterOperands(d);
    std::string modRm = op >= 0xA0 && op <= 0xA3 ? MemoryOffsetOperand(d) : ModRmOperand(d, k);
    std::string imm = op >= 0xA0 && op <= 0xA3 ? std::string() : ImmediateOperand(reader, d);
    std::vector<std::string> list;
    auto add = [&list](const std::string& s) {
        if (!s.empty()) list.push_back(s);
    };
    if (k.swap) add(modRm);
    for (const std::string& r : regs) add(r);
    if (!k.swap) add(modRm);
    add(imm);
    if (op == 0xE6 || op == 0xE7 || op == 0xEE || op == 0xEF) // out: port first
        std::reverse(list.begin(), list.end());
    if (op == 0xD0 || op == 0xD1) list.push_back("1");
    if (op == 0xD2 || op == 0xD3 || op == 0x0FA5 || op == 0x0FAD) list.push_back("cl");
    return list;
}

// Only addresses in a module other than the main one get a note, holding the file name without its
// directory.
std::string ModuleNote(CodeEnvironment& env, Address address) {
    ModuleSpan module;
    if (!env.ModuleOf(address, module) || module.IsMainModule) return {};
    const auto slash = module.FileName.find_last_of("\\/");
    return " (" + (slash == std::string::npos ? module.FileName : module.FileName.substr(slash + 1)) + ")";
}

// Name of a call or jump target, looking through one jump thunk inside the target's module.
std::string TargetName(CodeEnvironment& env, Address target) {
    ModuleSpan module;
    if (!env.ModuleOf(target, module)) return {};
    std::string name = env.NameOfAddress(target);
    // An unnamed target inside its module's image is decoded once; if that instruction branches
    // on, the result comes from its target alone, even when that name is empty.
    if (name.empty() && target >= module.Base && target - module.Base < module.ImageSize) {
        const TInstructionInfo thunk = DecodeInstructionAt(env, target);
        if (thunk.IsValid && thunk.Target) {
            name = env.NameOfAddress(thunk.Target);
            if (!name.empty()) name += ModuleNote(env, thunk.Target);
            return name;
        }
    }
    return name.empty() ? name : name + ModuleNote(env, target);
}

// True when the value lies at least kTextReach bytes before the image end; images of kTextReach
// bytes or less never match. The size test comes first, so the subtraction cannot wrap.
bool WithinModule(const ModuleSpan& m, Address value) {
    return value >= m.Base && m.ImageSize > kTextReach && value - m.Base <= m.ImageSize - kTextReach;
}

// A constant that points to readable text (or, once removed, to a pointer to it).
std::string TextComment(CodeEnvironment& env, Address value, bool followPointer, const ModuleSpan& module) {
    if (!WithinModule(module, value)) return {};
    if (followPointer) {
        Address inner = 0;
        // A pointer that leads outside the module leaves value unchanged.
        if (env.Read(value, &inner, 4) && WithinModule(module, inner)) value = inner;
    }
    // A symbol at the address wins over any text found there.
    if (std::string name = env.NameOfAddress(value); !name.empty()) return name;
    std::string text;
    int letters = 0, punctuation = 0, others = 0, high = 0;
    for (std::uint32_t i = 0; i < kTextReach; ++i) {
        std::uint8_t c = 0;
        if (!env.Read(value + i, &c, 1)) return {};
        // NUL, LF and FF end the text; running to kTextReach bytes without one also ends it.
        if (c == 0x00 || c == 0x0A || c == 0x0C) break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
            ++letters;
        else if (c == ',' || c == '.' || c == ':' || c == '\\')
            ++punctuation;
        else if (c >= 0x21 && c <= 0x5D)
            ++others;
        else if (c >= 0x5E)
            ++high;
        else
            return {};
        text += static_cast<char>(c);
    }
    // "Hello, world" has 11 letters and 1 punctuation mark: 22 > 5, 23 > 0 and 46 > 0, so it is
    // quoted.
    const bool plausible = text.size() >= 4 && 2 * letters > 5 * punctuation &&
                           2 * letters + punctuation > 16 * others &&
                           4 * letters + 2 * punctuation + others > 40 * high;
    return plausible ? "'" + text + "'" : std::string();
}

// Branch targets get their name only. Otherwise the instruction must lie in a module; a 4-byte
// displacement is tried first, following one pointer, then a 4-byte immediate, which follows a
// pointer only when the flags mark a sized memory operand.
std::string Comment(CodeEnvironment& env, const TDecodedInstruction& d) {
    if (d.Info.Target) return TargetName(env, d.Info.Target);
    ModuleSpan module;
    if (!env.ModuleOf(d.Info.This, module)) return {};
    std::string comment;
    if (d.IsMemory && d.DispSize == 4) comment = TextComment(env, d.DispUnsigned, true, module);
    if (comment.empty() && d.ImmSize == 4)
        comment =
            TextComment(env, static_cast<std::uint32_t>(d.Imm), (d.OpcodeFlags & opf::kSizePtr) != 0, module);
    return comment;
}

// One db line per byte from This up to Next, at least one byte even when Next is not past This,
// stopping at the first unreadable byte; byte 5 prints as "db $05".
std::string InvalidLines(CodeEnvironment& env, const TInstructionInfo& info) {
    std::string text;
    const Address end = std::max(info.Next, info.This + 1);
    for (Address at = info.This; at < end; ++at) {
        std::uint8_t b = 0;
        if (!env.Read(at, &b, 1)) break;
        if (!text.empty()) text += kCrLf;
        text += Hex8(at) + "   db $" + (b < 16 ? "0" : "") + Hex(b);
    }
    return text;
}

} // namespace

// Opcode 0x0F0F takes its name from the immediate byte; an unknown one gives an empty mnemonic.
std::string ResolveMnemonic(const TDecodedInstruction& d) {
    if (d.Info.Opcode == 0x0F0F) {
        const char* name = ThreeDNowName(static_cast<std::uint8_t>(d.Imm));
        return name ? name : "";
    }
    return d.Mnemonic ? ReadableMnemonic(d.Mnemonic, d) : std::string();
}

namespace {

// The line of a decoded instruction whose reading started; empty when not one byte of it can be read.
std::string InstructionText(CodeEnvironment& env, const TDecodedInstruction& d) {
    // An invalid instruction is shown as its raw bytes.
    if (!d.Info.IsValid) return InvalidLines(env, d.Info);
    std::string line = Hex8(d.Info.This) + "   ";
    if (d.Lock) line += "lock ";
    // A prefix F2 or F3 before FF repeats nothing.
    if (d.Info.Opcode < 0xFF && d.Repne)
        line += "repne ";
    else if (d.Info.Opcode < 0xFF && d.Rep)
        line += "rep ";
    line += ResolveMnemonic(d);
    const std::vector<std::string> operands = Operands(env, d);
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i == 0)
            PadTo(line, kOperandColumn);
        else
            line += ", ";
        line += operands[i];
    }
    // The comment starts at column 40, or right after longer text, behind "  ; ".
    if (std::string comment = Comment(env, d); !comment.empty()) {
        PadTo(line, kCommentColumn, false);
        line += "  ; " + comment;
    }
    return line;
}

} // namespace

// info receives the decoded info even when no text is returned; an empty string means reading
// never started at address.
std::string ComposeInstructionText(CodeEnvironment& env, Address address, TRegisterState* regs,
                                   TInstructionInfo& info, bool resolveByRegs) {
    const TDecodedInstruction d = DecodeInstruction(env, address, regs, resolveByRegs);
    info = d.Info;
    return d.ReadStarted ? InstructionText(env, d) : std::string();
}

namespace {

// The lines of the listing that are shown: [from, to), with "[...]" before and after when cut.
struct Cut {
    // The default cut shows every line with no markers.
    std::size_t from = 0, to = SIZE_MAX;
    bool head = false, tail = false;
};

// Every line is counted in count_, but only lines whose index lies in the cut are formatted and
// kept. A pass whose cut starts at SIZE_MAX therefore only counts and finds the fault line; a pass
// with the cut from CutFor keeps the window, and its line indexes match because both passes lay
// out the same lines.
class Listing {
public:
    // Composes the text of the lines in the cut only; the others are counted.
    Listing(CodeEnvironment& env, const TFunctionInfo& info, Address fault, bool labels, Cut cut)
        : env_(env), info_(info), fault_(fault), labels_(labels), cut_(cut) {}

    bool Compose() {
        // A named entry becomes "public name" in its label line while jumps to it use the bare
        // name; an unnamed one uses "sub_<hex>" for both.
        name_ = env_.NameOfAddress(info_.EntryPoint);
        entryLabel_ = name_.empty() ? "sub_" + Hex(info_.EntryPoint) : name_;
        if (!name_.empty())
            name_ = "public " + name_;
        else
            name_ = entryLabel_;
        if (env_.HasLineNumbers())
            if (const int line = env_.LineOf(info_.CodeBegin + info_.CodeLen - 1); line > 0)
                lineWidth_ = std::to_string(line).size();
        // Selection by ascending begin: each pick must start after the previous area's end, so
        // overlapping areas or two with the same begin fail. An end at the top of the address
        // range wraps next to zero, which fails while areas remain.
        std::vector<const TCodeArea*> ordered;
        Address next = 0;
        bool first = true;
        while (ordered.size() < info_.CodeAreas.size()) {
            const TCodeArea* lowest = nullptr;
            for (const TCodeArea& a : info_.CodeAreas)
                if ((first || a.AreaBegin >= next) && (!lowest || a.AreaBegin < lowest->AreaBegin))
                    lowest = &a;
            if (!lowest || (!first && lowest->AreaBegin < next)) return false;
            ordered.push_back(lowest);
            next = lowest->AreaEnd + 1;
            first = false;
            if (!next && ordered.size() < info_.CodeAreas.size()) return false;
        }
        for (std::size_t i = 0; i < ordered.size() && !Done(); ++i)
            Area(*ordered[i], i + 1 == ordered.size());
        // Empty lines at the end are dropped; a pass that stopped at the cut's end has none in its cut.
        if (!Done()) {
            count_ -= trailingEmpty_;
            // With the cut starting at 0, 50 lines of which 2 are trailing empties leave count_ 48
            // and at most 48 kept lines.
            kept_.resize(count_ > cut_.from ? std::min(kept_.size(), count_ - cut_.from) : 0);
        }
        return true;
    }

    // Where to cut the listing, from the count of all its lines: the limit's lines before the faulting line,
    // unless few more than those precede it, and the limit's lines after it.
    Cut CutFor(int limit) const {
        Cut cut;
        // A fault beyond every listed instruction has its line past the end: the listing's last lines.
        const std::size_t faultLine = faultLine_ == kNone ? count_ : faultLine_;
        if (faultLine + 1 > static_cast<std::size_t>(limit) * 12 / 10) {
            cut.from = faultLine - limit;
            cut.head = true;
        }
        cut.to = count_;
        if (cut.to > faultLine + 1 + limit) {
            cut.to = faultLine + 1 + limit;
            cut.tail = true;
        }
        return cut;
    }

    std::string Text() const {
        std::string text = cut_.head ? "[...]" : "";
        for (const std::string& line : kept_) {
            if (!text.empty()) text += kCrLf;
            text += line;
        }
        if (cut_.tail) text += std::string(kCrLf) + "[...]";
        return text;
    }

private:
    enum class Kind { None, Label, Instruction, Data, Empty, Separator };
    // faultLine_ holds this until an instruction ends past the fault address.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The next line is in the cut: its text is wanted.
    bool Kept() const { return count_ >= cut_.from && count_ < cut_.to; }
    // Every line of the cut is there.
    bool Done() const { return count_ >= cut_.to; }
    // trailingEmpty_ counts the run of empty lines just pushed, so Compose can drop them.
    void Push(Kind kind, std::string text) {
        if (Kept()) kept_.push_back(std::move(text));
        ++count_;
        last_ = kind;
        trailingEmpty_ = kind == Kind::Empty ? trailingEmpty_ + 1 : 0;
    }
    void Add(Kind kind, Address address, const std::string& text) {
        // An empty line still carries its address; text is built only inside the cut.
        Push(kind, !Kept() ? std::string() : text.empty() ? Hex8(address) : Hex8(address) + " " + text);
    }
    void Empty(Address address) { Add(Kind::Empty, address, ""); }
    bool AfterInstruction() const { return last_ == Kind::Instruction; }

    // Inserts the source line column after the address and its blank of an instruction or data line.
    void Number(std::string& line, Address address) {
        if (!lineWidth_) return;
        const int number = env_.LineOf(address);
        std::string column;
        if (number != lastNumber_ && number > 0) {
            column = std::to_string(number);
            column.insert(0, lineWidth_ > column.size() ? lineWidth_ - column.size() : 0, '0');
            column += ' ';
            lastNumber_ = number;
        } else {
            column.assign(lineWidth_ + 1, ' ');
        }
        // Index 9 follows the 8 address digits and one blank; an empty line outside the cut gets
        // the column at 0.
        line.insert(std::min<std::size_t>(9, line.size()), column);
    }

    std::string LabelOf(Address address) const {
        return address == info_.EntryPoint ? entryLabel_ : "loc_" + Hex(address);
    }

    bool IsAreaBegin(Address address) const {
        return std::any_of(info_.CodeAreas.begin(), info_.CodeAreas.end(),
                           [&](const TCodeArea& a) { return a.AreaBegin == address && !a.IsCaseTable; });
    }

    // Only the entry, or with labels a jump target or landing pad, gets a label, preceded by an
    // empty line when an instruction came before it. Case tables are set apart by separators only
    // when labels are on.
    void Area(const TCodeArea& area, bool last) {
        const bool entry = area.AreaBegin == info_.EntryPoint;
        if (entry || (labels_ && (area.JumpSource || area.IsLandingPad))) {
            if (AfterInstruction()) Empty(area.AreaBegin);
            std::string label = (entry ? name_ : LabelOf(area.AreaBegin)) + ":";
            if (entry) {
                PadTo(label, kLabelColumn, false);
                label += "  ; function entry point";
            }
            Add(Kind::Label, area.AreaBegin, label);
        }
        if (area.IsCaseTable) {
            if (labels_ && AfterInstruction()) {
                Empty(area.AreaBegin);
                Add(Kind::Separator, area.AreaBegin, kSeparator);
                Empty(area.AreaBegin);
            }
            CaseTable(area);
            if (labels_ && !last) {
                Empty(area.AreaEnd);
                Add(Kind::Separator, area.AreaEnd, kSeparator);
                Empty(area.AreaEnd);
            }
            return;
        }
        Code(area, last);
    }

    // Entries are 4 bytes and AreaEnd is inclusive, so 0x1000 to 0x100B yields three entries and a
    // trailing partial entry is skipped. Only lines inside the cut read their entry.
    void CaseTable(const TCodeArea& area) {
        for (Address at = area.AreaBegin; at + 3 <= area.AreaEnd; at += 4) {
            std::string line;
            if (Kept()) {
                Address entry = 0;
                env_.Read(at, &entry, 4);
                std::string text = "  dd loc_" + Hex(entry);
                if (at == area.AreaBegin) {
                    PadTo(text, kLabelColumn, false);
                    text += "  ; case jump table";
                }
                line = Hex8(at) + " " + text;
            }
            Number(line, at);
            Push(Kind::Data, std::move(line));
        }
    }

    void Code(const TCodeArea& area, bool lastArea) {
        TRegisterState regs = area.AreaRegs;
        // The at >= AreaBegin test ends the loop when at wraps past the top of the address range.
        for (Address at = area.AreaBegin; at <= area.AreaEnd && at >= area.AreaBegin && !Done();) {
            const TDecodedInstruction d = DecodeInstruction(env_, at, &regs, true);
            const TInstructionInfo& ins = d.Info;
            if (!d.ReadStarted) break;
            // An invalid instruction ends the area when not one of its bytes can be read: its text tells.
            const bool composed = Kept() || !ins.IsValid;
            std::string line = composed ? InstructionText(env_, d) : std::string();
            // Also stops when the decoder gives no next address or one that does not advance,
            // which would otherwise loop forever.
            if ((composed && line.empty()) || !ins.Next || ins.Next <= at) break;
            if (Kept() && ins.IsValid && ins.Target && IsAreaBegin(ins.Target)) {
                // Keeps the address and mnemonic, which end at the first blank from column 11,
                // then puts the target's label at the operand column in place of operands and
                // comment.
                const std::size_t cut = line.find(' ', 11);
                line.resize(std::min(cut == std::string::npos ? line.size() : cut, line.size()));
                PadTo(line, kOperandColumn);
                line += LabelOf(ins.Target);
            }
            // The first instruction ending past the fault address is the faulting line. '>'
            // replaces the middle blank after the address, and Number inserts its column before
            // it; in a counting pass the empty line gets no mark.
            if (faultLine_ == kNone && fault_ < ins.Next) {
                faultLine_ = count_;
                if (line.size() > 9) line[9] = '>';
            }
            Number(line, at);
            Push(Kind::Instruction, std::move(line));
            // In the last area no spacing follows the instruction that reaches its end.
            const bool more = !lastArea || ins.Next <= area.AreaEnd;
            at = ins.Next;
            if (!labels_ || !more || !ins.IsValid) continue;
            const std::uint16_t op = ins.Opcode;
            const bool ret = op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF;
            const bool unconditional = ins.IsJump && (op == 0xE9 || op == 0xEA || op == 0xEB || op == 0xFF);
            // A call or conditional jump is followed by one empty line, a return or unconditional
            // jump by a separator between two empty lines.
            if (ins.IsCall || (ins.IsJump && !unconditional)) {
                Empty(at);
            } else if (ret || unconditional) {
                Empty(at);
                Add(Kind::Separator, at, kSeparator);
                Empty(at);
            }
        }
    }

    CodeEnvironment& env_;
    const TFunctionInfo& info_;
    Address fault_;
    bool labels_;
    std::string name_, entryLabel_;
    std::size_t lineWidth_ = 0;
    int lastNumber_ = 0;
    Cut cut_;
    std::size_t faultLine_ = kNone;
    std::size_t count_ = 0, trailingEmpty_ = 0;
    Kind last_ = Kind::None;
    std::vector<std::string> kept_;
};

} // namespace

std::string ParseFunction(CodeEnvironment& env, Address codeAddress, Address faultAddress, int lineLimit,
                          bool labels, TFunctionInfo& info) {
    // AnalyseFunction fills info; an invalid analysis gives an empty result.
    AnalyseFunction(env, codeAddress, info);
    if (!info.IsValid) return {};
    // Returned as the listing text when the code areas cannot be ordered.
    const char* const failed =
        "Internal error in ParseFunction while composing the disassembling string...  :-(";
    Cut cut;
    // A limit of 0 or less lists the whole function in one pass.
    if (lineLimit > 0) {
        // A first pass counts the lines, so that the second composes only those shown.
        Listing counting(env, info, faultAddress, labels, Cut{SIZE_MAX, SIZE_MAX});
        if (!counting.Compose()) return failed;
        cut = counting.CutFor(lineLimit);
    }
    Listing listing(env, info, faultAddress, labels, cut);
    if (!listing.Compose()) return failed;
    return listing.Text();
}

} // namespace core
