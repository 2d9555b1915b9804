/*
 * Backs the guest's memory accesses beyond the fast path, its system calls and its exceptional
 * instructions, and lets tests configure and inspect a runtime. Loads and stores of all widths
 * meet in deviceBytes, which turns a guest address into host bytes or null, and null becomes a
 * fault. Faults and guest exits leave as C++ exceptions that unwind through the generated code.
 * Device memory, output and the kick count belong to one runtime, while the traced-write counter
 * and the count register are globals shared by all runtimes in the process.
 */
#include "ps2_log.h"
#include "ps2_runtime_macros.h"
#include "runtime_state.h"

#include <fmt/format.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

using bkw_runtime_detail::fault;
using bkw_runtime_detail::hex;
using bkw_runtime_detail::RuntimeAccess;
using bkw_test_runtime::GuestExit;
using bkw_test_runtime::GuestFault;

namespace bkw_runtime_detail {

// Callers depend on this not returning: loadDevice, for one, uses its pointer directly after the
// null check that leads here.
void fault(const std::string& message) { throw GuestFault(message); }

std::string hex(uint32_t value) { return fmt::format("0x{:x}", value); }

void fastAccessOutsideMainRam(const char* macroName, uint32_t address) {
    fault(fmt::format("{} outside main RAM at {}", macroName, hex(address)));
}

void noteFunctionEntry(const char*) {}

// These forward to the Load methods, so reads arriving this way get the same address mapping,
// 128-bit alignment and faults.
uint8_t deviceLoad8(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address) { return runtime->Load8(rdram, ctx, address); }
uint16_t deviceLoad16(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address) { return runtime->Load16(rdram, ctx, address); }
uint32_t deviceLoad32(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address) { return runtime->Load32(rdram, ctx, address); }
uint64_t deviceLoad64(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address) { return runtime->Load64(rdram, ctx, address); }
__m128i deviceLoad128(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address) { return runtime->Load128(rdram, ctx, address); }

} // namespace bkw_runtime_detail

namespace {

// Shared by the whole process and not reset here, so a test has to compare the values before and
// after the code it watches.
uint64_t tracedWrites = 0;

// The byte storage behind a guest address outside the RAM fast path, or null when nothing is
// modelled there. 128-bit accesses arrive already aligned.
uint8_t* deviceBytes(bkw_runtime_detail::RuntimeState& state, uint8_t* rdram, uint32_t address, uint32_t bytes) {
    uint32_t offset;
    // Main RAM is tried first, so a RAM address that reaches the slow path still works. This is
    // the only use of rdram here.
    if (bkw_runtime_detail::mainRamOffset(address, bytes, offset)) return rdram + offset;
    auto inRange = [&](uint32_t base, std::vector<uint8_t>& storage, uint32_t at) -> uint8_t* {
        // An address below the base wraps to a huge offset and fails the first test: 0x6FFFFFFF
        // against base 0x70000000 gives 0xFFFFFFFF. The second test rejects an access that starts
        // inside but runs over the end, such as 4 bytes at size - 2. Empty storage fails the first
        // test, before size() - bytes could wrap.
        uint32_t relative = at - base;
        if (relative < storage.size() && relative <= storage.size() - bytes) return storage.data() + relative;
        return nullptr;
    };
    // The scratchpad is matched on the unfolded address, so it has no mirrors in the kseg0 and
    // kseg1 ranges.
    if (uint8_t* p = inRange(0x70000000u, state.scratchpad, address)) return p;
    // This has to come before the masking below, which would otherwise fold 0xD0000000 onto the
    // hardware registers at 0x10000000.
    if (address >= 0xC0000000u) return nullptr;
    // Addresses from 0x80000000 to 0xBFFFFFFF lose their segment bits, so 0xB000E020 and
    // 0x1000E020 reach the same register.
    uint32_t physical = address >= 0x80000000u ? (address & 0x1FFFFFFFu) : address;
    if (uint8_t* p = inRange(0x10000000u, state.hardwareRegisters, physical)) return p;
    if (uint8_t* p = inRange(0x11000000u, state.vuMemory, physical)) return p;
    if (uint8_t* p = inRange(0x12000000u, state.gsRegisters, physical)) return p;
    return nullptr;
}

template <typename T> T loadDevice(bkw_runtime_detail::RuntimeState& state, uint8_t* rdram, R5900Context* ctx, uint32_t address) {
    uint8_t* p = deviceBytes(state, rdram, address, sizeof(T));
    if (!p) fault(fmt::format("load of {} bytes from unmapped guest address {} at pc {}", sizeof(T), hex(address), hex(ctx->pc)));
    T value;
    // Copying with memcpy works at any host alignment, which a cast to T* would not guarantee.
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <typename T> void storeDevice(bkw_runtime_detail::RuntimeState& state, uint8_t* rdram, R5900Context* ctx, uint32_t address, T value) {
    uint8_t* p = deviceBytes(state, rdram, address, sizeof(T));
    if (!p) fault(fmt::format("store of {} bytes to unmapped guest address {} at pc {}", sizeof(T), hex(address), hex(ctx->pc)));
    std::memcpy(p, &value, sizeof(T));
}

// Linux system call numbers of the two guest ABIs the guest programs are built for.
constexpr uint32_t kO32Exit = 4001, kO32Write = 4004, kO32ExitGroup = 4246;
constexpr uint32_t kN32Write = 6001, kN32Exit = 6058, kN32ExitGroup = 6205;

} // namespace

PS2Runtime::PS2Runtime() : state(new bkw_runtime_detail::RuntimeState) {}
PS2Runtime::~PS2Runtime() { delete state; }

uint8_t PS2Runtime::Load8(uint8_t* rdram, R5900Context* ctx, uint32_t address) { return loadDevice<uint8_t>(*state, rdram, ctx, address); }
uint16_t PS2Runtime::Load16(uint8_t* rdram, R5900Context* ctx, uint32_t address) { return loadDevice<uint16_t>(*state, rdram, ctx, address); }
uint32_t PS2Runtime::Load32(uint8_t* rdram, R5900Context* ctx, uint32_t address) { return loadDevice<uint32_t>(*state, rdram, ctx, address); }
uint64_t PS2Runtime::Load64(uint8_t* rdram, R5900Context* ctx, uint32_t address) { return loadDevice<uint64_t>(*state, rdram, ctx, address); }
__m128i PS2Runtime::Load128(uint8_t* rdram, R5900Context* ctx, uint32_t address) {
    // Quadword accesses drop the low four address bits instead of faulting, so 0x70000009 reads
    // from 0x70000000. Store128 does the same.
    return loadDevice<__m128i>(*state, rdram, ctx, address & ~15u);
}
void PS2Runtime::Store8(uint8_t* rdram, R5900Context* ctx, uint32_t address, uint8_t value) { storeDevice(*state, rdram, ctx, address, value); }
void PS2Runtime::Store16(uint8_t* rdram, R5900Context* ctx, uint32_t address, uint16_t value) { storeDevice(*state, rdram, ctx, address, value); }
void PS2Runtime::Store32(uint8_t* rdram, R5900Context* ctx, uint32_t address, uint32_t value) { storeDevice(*state, rdram, ctx, address, value); }
void PS2Runtime::Store64(uint8_t* rdram, R5900Context* ctx, uint32_t address, uint64_t value) { storeDevice(*state, rdram, ctx, address, value); }
void PS2Runtime::Store128(uint8_t* rdram, R5900Context* ctx, uint32_t address, __m128i value) {
    storeDevice(*state, rdram, ctx, address & ~15u, value);
}

void PS2Runtime::SignalException(R5900Context* ctx, int exception) {
    fault(fmt::format("guest exception {} at pc {}", exception, hex(ctx->pc)));
}

// Takes the number from $v0 and the arguments from $a0 to $a2. The O32 and N32 numbers can share
// one body because both ABIs pass these three arguments in the same registers.
void PS2Runtime::handleSyscall(uint8_t* rdram, R5900Context* ctx, uint32_t) {
    const uint32_t number = GPR_U32(ctx, 2);
    if (number == kO32Exit || number == kO32ExitGroup || number == kN32Exit || number == kN32ExitGroup) {
        // An exit status keeps only its low 8 bits, as on Linux: 256 becomes 0 and -1 becomes 255.
        throw GuestExit{static_cast<int>(GPR_U32(ctx, 4) & 0xFF)};
    }
    if (number == kO32Write || number == kN32Write) {
        const uint32_t fd = GPR_U32(ctx, 4);
        const uint32_t buffer = GPR_U32(ctx, 5);
        const uint32_t count = GPR_U32(ctx, 6);
        if (fd != 1 && fd != 2) fault(fmt::format("write to descriptor {} at pc {}", fd, hex(ctx->pc)));
        // READ8 is given only an address and takes the rest from names in scope, so a member
        // function has to supply a local called runtime.
        PS2Runtime* runtime = this;
        std::string bytes;
        // All bytes are read before anything is written, so a buffer that runs into unmapped
        // memory faults without leaving partial output.
        for (uint32_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(READ8(buffer + i)));
        // Standard output is collected for guestOutput, while standard error goes straight to the
        // host.
        if (fd == 1) state->output += bytes;
        else std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        // On MIPS Linux, $v0 carries the result and $a3 the error flag; clearing $a3 tells the
        // guest that the whole count was written.
        SET_GPR_U64(ctx, 2, count);
        SET_GPR_U64(ctx, 7, 0);
        return;
    }
    fault(fmt::format("unsupported system call {} at pc {}", number, hex(ctx->pc)));
}

void PS2Runtime::handleBreak(uint8_t*, R5900Context* ctx) { fault(fmt::format("BREAK at pc {}", hex(ctx->pc))); }
void PS2Runtime::handleTrap(uint8_t*, R5900Context* ctx) { fault(fmt::format("trap at pc {}", hex(ctx->pc))); }
// Addresses are mapped by the fixed ranges in deviceBytes, so there is no TLB for these four
// instructions to work on and they end the run.
void PS2Runtime::handleTLBR(uint8_t*, R5900Context* ctx) { fault(fmt::format("TLBR at pc {}", hex(ctx->pc))); }
void PS2Runtime::handleTLBWI(uint8_t*, R5900Context* ctx) { fault(fmt::format("TLBWI at pc {}", hex(ctx->pc))); }
void PS2Runtime::handleTLBWR(uint8_t*, R5900Context* ctx) { fault(fmt::format("TLBWR at pc {}", hex(ctx->pc))); }
void PS2Runtime::handleTLBP(uint8_t*, R5900Context* ctx) { fault(fmt::format("TLBP at pc {}", hex(ctx->pc))); }
void PS2Runtime::clearLLBit(R5900Context* ctx) { ctx->llbit = 0; }

void PS2Runtime::noGeneratedFunction(const char* mnemonic, uint32_t branchPc, uint32_t target) {
    fault(fmt::format("{} at {} to {}: no generated function there", mnemonic, hex(branchPc), hex(target)));
}

void PS2Runtime::executeVU0Microprogram(uint8_t*, R5900Context* ctx, uint32_t address) {
    fault(fmt::format("VU0 micro program at {} (pc {}) is not modelled", hex(address), hex(ctx->pc)));
}
void PS2Runtime::vu0StartMicroProgram(uint8_t*, R5900Context* ctx, uint32_t address) {
    fault(fmt::format("VU0 micro program at {} (pc {}) is not modelled", hex(address), hex(ctx->pc)));
}

// The four register writes the replaced guest stores would have made, in their order.
void PS2Runtime::kickGifDmaChainFromMMIO(uint8_t* rdram, R5900Context* ctx, uint32_t dmaMadr, uint32_t dmaQwc,
                                         uint32_t gifCtrl, uint32_t dmaChcr) {
    // Going through Store32 leaves the values where later loads and peekDevice32 can see them. The
    // kick is counted last, so a store that faults leaves the count unchanged.
    Store32(rdram, ctx, 0x1000E020u, dmaMadr);
    Store32(rdram, ctx, 0x1000E010u, dmaQwc);
    Store32(rdram, ctx, 0x1000A030u, gifCtrl);
    Store32(rdram, ctx, 0x1000A000u, dmaChcr);
    ++state->gifKicks;
}

// The count register advances with every read, which is all a guest timing loop needs here.
namespace {
// One counter serves every runtime in the process and keeps its value from one run to the next.
uint32_t cop0Count = 0;
}
// The step is added before the value is returned: after a write of 100 the next read gives 116.
// The sum wraps at 32 bits.
uint32_t ps2ReadCop0Count(R5900Context*) { return cop0Count += 16; }
void ps2WriteCop0Count(R5900Context*, uint32_t value) { cop0Count = value; }

uint32_t getRegU32(const R5900Context* ctx, int reg) { return GPR_U32(ctx, reg); }

// Only the number of calls is kept; address, size and values are ignored.
void ps2TraceGuestWrite(uint8_t*, uint32_t, uint32_t, uint64_t, uint64_t, const char*, R5900Context*) { ++tracedWrites; }

namespace bkw_test_runtime {

// The length has to match the one given to mmap. unique_ptr does not call its deleter on null, so
// a failed allocation unmaps nothing.
void GuestRam::AlignedFree::operator()(uint8_t* p) const { munmap(p, size); }

// Anonymous pages arrive zeroed and are only touched when the guest uses them.
GuestRam::GuestRam() {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null. On success the address is
    // page-aligned, which covers the 16 bytes that quadword accesses need.
    if (p == MAP_FAILED) throw std::bad_alloc();
    bytes.reset(static_cast<uint8_t*>(p));
}

void setCheckpointPolicy(PS2Runtime& runtime, CheckpointPolicy policy) { RuntimeAccess::setCheckpoints(runtime, policy); }
void setFunctionTable(PS2Runtime& runtime, FunctionTable table) { RuntimeAccess::setTable(runtime, table); }
void setMaxCallDepth(PS2Runtime& runtime, uint32_t depth) { RuntimeAccess::setMaxCallDepth(runtime, depth); }
// The reference points into the runtime's own state, so it must not outlive the runtime, and its
// text grows as the guest writes.
const std::string& guestOutput(const PS2Runtime& runtime) { return RuntimeAccess::state(runtime).output; }
uint64_t checkpointQueries(const PS2Runtime& runtime) { return RuntimeAccess::checkpointQueries(runtime); }
uint64_t gifKickCount(const PS2Runtime& runtime) { return RuntimeAccess::state(runtime).gifKicks; }
uint64_t tracedWriteCount() { return tracedWrites; }

uint32_t peekDevice32(const PS2Runtime& runtime, uint32_t address) {
    auto& state = RuntimeAccess::state(const_cast<PS2Runtime&>(runtime));
    uint32_t ramOffset;
    // RAM addresses are refused first because deviceBytes gets a null rdram below and would answer
    // them with an offset from null. Other addresses are mapped as for guest loads, mirrors
    // included.
    if (bkw_runtime_detail::mainRamOffset(address, 4, ramOffset)) fault("peek of main RAM address " + hex(address));
    uint8_t* p = deviceBytes(state, nullptr, address, 4);
    if (!p) fault("peek of unmapped device address " + hex(address));
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

uint64_t gprLow(const R5900Context& ctx, int reg) { return bkw_runtime_detail::GprAccess::low(&ctx, reg); }
uint64_t gprHigh(const R5900Context& ctx, int reg) {
    return static_cast<uint64_t>(_mm_extract_epi64(bkw_runtime_detail::GprAccess::vec(&ctx, reg), 1));
}
void setGpr(R5900Context& ctx, int reg, uint64_t low, uint64_t high) {
    // _mm_set_epi64x takes the upper half first. Leaving out high passes 0, so the short form of
    // setGpr clears the upper doubleword instead of keeping it.
    bkw_runtime_detail::GprAccess::setVec(&ctx, reg, _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)));
}

} // namespace bkw_test_runtime
