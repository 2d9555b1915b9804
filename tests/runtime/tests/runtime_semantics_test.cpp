/*
 * Checks the runtime's observable behaviour from the guest's side: register and memory macros,
 * branch dispatch, checkpoints, system calls, handlers, the ELF loader and the top loop. Most
 * tests build a fresh Machine, set guest registers or RAM by hand, run one operation and then
 * inspect registers, memory or collected output. Small hand-written functions with the generated
 * signature take the place of translated code in the function tables. Expected faults are turned
 * into text by faultText, so the tests compare messages as well as the fact of failing.
 */
#include "ps2_runtime_macros.h"
#include "ps2_stubs.h"
#include "ps2_syscalls.h"
#include "test_runtime.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <string>
#include <vector>

using namespace bkw_test_runtime;

namespace {

// The memory macros take only an address and value and find rdram, ctx and runtime by name in the
// calling scope, which is why tests copy these pointers into locals. The objects are declared
// before the pointers because members are initialised in declaration order. ctx and runtime point
// into this same object, so a copied Machine would still refer to the original.
struct Machine {
    GuestRam ram;
    PS2Runtime runtimeObject;
    R5900Context context;
    uint8_t* rdram = ram.data();
    R5900Context* ctx = &context;
    PS2Runtime* runtime = &runtimeObject;
};

// Returns a marker text when nothing is thrown, so a missing fault shows up as a readable
// mismatch. Only GuestFault is caught here; other exceptions go on to the test framework.
std::string faultText(const std::function<void()>& action) {
    try {
        action();
    } catch (const GuestFault& e) {
        return e.what();
    }
    return "no fault";
}

TEST(RegisterMacros, WritesFollowTheirWidthRulesAndNeverReachRegisterZero) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so each row can carry its
        // own macro call.
        void (*write)(R5900Context*, int);
        uint64_t low;
        // 0x5555 is the value seeded below, so expecting it means the write left the upper 64 bits
        // alone. Only the VEC row replaces them.
        uint64_t high;
    };
    const Case cases[] = {
        {"U32 sign-extends", [](R5900Context* ctx, int r) { SET_GPR_U32(ctx, r, 0x80000001u); }, 0xFFFFFFFF80000001ull, 0x5555},
        {"S32 sign-extends", [](R5900Context* ctx, int r) { SET_GPR_S32(ctx, r, (int32_t)-2); }, 0xFFFFFFFFFFFFFFFEull, 0x5555},
        {"U32 positive", [](R5900Context* ctx, int r) { SET_GPR_U32(ctx, r, 0x7FFFFFFFu); }, 0x7FFFFFFFull, 0x5555},
        {"ZE32 zero-extends", [](R5900Context* ctx, int r) { SET_GPR_ZE32(ctx, r, 0x80000001u); }, 0x80000001ull, 0x5555},
        {"U64", [](R5900Context* ctx, int r) { SET_GPR_U64(ctx, r, 0x123456789ABCDEF0ull); }, 0x123456789ABCDEF0ull, 0x5555},
        {"S64", [](R5900Context* ctx, int r) { SET_GPR_S64(ctx, r, (int64_t)-5); }, 0xFFFFFFFFFFFFFFFBull, 0x5555},
        {"VEC", [](R5900Context* ctx, int r) { SET_GPR_VEC(ctx, r, _mm_set_epi64x(7, 9)); }, 9, 7},
    };
    for (const Case& c : cases) {
        R5900Context ctx;
        setGpr(ctx, 5, 0x1111, 0x5555);
        setGpr(ctx, 0, 0, 0);
        c.write(&ctx, 5);
        // The same write aimed at register 0 must have no effect, whatever its width.
        c.write(&ctx, 0);
        EXPECT_EQ(gprLow(ctx, 5), c.low) << c.what;
        EXPECT_EQ(gprHigh(ctx, 5), c.high) << c.what;
        EXPECT_EQ(gprLow(ctx, 0), 0u) << c.what;
        EXPECT_EQ(gprHigh(ctx, 0), 0u) << c.what;
    }
    R5900Context ctx;
    // The low half has its upper 32 bits set, so the 32-bit reads prove that they truncate: the
    // same bits give 0x80000000 unsigned and INT32_MIN signed. The upper half, 0xAB, is visible
    // only through the vector read.
    setGpr(ctx, 7, 0xFFFFFFFF80000000ull, 0xAB);
    EXPECT_EQ(GPR_U32(&ctx, 7), 0x80000000u);
    EXPECT_EQ(GPR_S32(&ctx, 7), INT32_MIN);
    EXPECT_EQ(GPR_S64(&ctx, 7), static_cast<int64_t>(0xFFFFFFFF80000000ull));
    EXPECT_EQ(getRegU32(&ctx, 7), 0x80000000u);
    EXPECT_EQ(static_cast<uint64_t>(_mm_extract_epi64(GPR_VEC(&ctx, 7), 1)), 0xABu);
}

TEST(GuestMemory, RamMirrorsScratchpadAndDevicesAreDistinctStorage) {
    Machine m;
    uint8_t* rdram = m.rdram;
    R5900Context* ctx = m.ctx;
    PS2Runtime* runtime = m.runtime;
    WRITE32(0x00123450u, 0xCAFEF00Du);
    // 0x80123450, 0xA0123450 and 0x20123450 are all windows onto RAM offset 0x123450, so each sees
    // the one store above.
    EXPECT_EQ(READ32(0x80123450u), 0xCAFEF00Du);
    EXPECT_EQ(READ32(0xA0123450u), 0xCAFEF00Du);
    EXPECT_EQ(READ32(0x20123450u), 0xCAFEF00Du);
    // Guest memory is little-endian: 0xCAFEF00D is stored as 0D F0 FE CA, so the halfword at +2 is
    // 0xCAFE and the byte at +0 is 0x0D.
    EXPECT_EQ(READ16(0x00123452u), 0xCAFEu);
    EXPECT_EQ(READ8(0x00123450u), 0x0Du);
    WRITE64(0x00100001u, 0x1122334455667788ull);  // unaligned accesses stay byte-exact
    EXPECT_EQ(READ64(0x00100001u), 0x1122334455667788ull);

    WRITE32(0x70000010u, 0x12345678u);
    EXPECT_EQ(READ32(0x70000010u), 0x12345678u);
    // Relies on fresh guest RAM being zero at offset 0x10.
    EXPECT_EQ(READ32(0x00000010u), 0u) << "the scratchpad is not a window onto RAM";
    // 0xB000E020 and 0x1000E020 name the same device register, so the store must be visible
    // through the other address, by peek and by load.
    WRITE32(0xB000E020u, 0x42u);
    EXPECT_EQ(peekDevice32(*runtime, 0x1000E020u), 0x42u);
    EXPECT_EQ(runtime->Load32(rdram, ctx, 0x1000E020u), 0x42u);

    EXPECT_NE(faultText([&] { (void)READ32(0x14000000u); }).find("unmapped guest address 0x14000000"), std::string::npos);
    EXPECT_NE(faultText([&] { WRITE8(0xC0000000u, 1); }).find("0xc0000000"), std::string::npos);
    // The word starts inside RAM, but its four bytes run to 0x02000001, and RAM ends at
    // 0x01FFFFFF. A check of the first byte alone would let it through.
    EXPECT_NE(faultText([&] { (void)READ32(0x01FFFFFEu); }).find("unmapped"), std::string::npos)
        << "a word straddling the end of RAM";
}

TEST(GuestMemory, FastFormsInsistOnMainRam) {
    Machine m;
    uint8_t* rdram = m.rdram;
    // Main RAM here includes its mirrors: the store through 0x80000100 is read back at 0x00000100.
    FAST_WRITE32(0x80000100u, 0x99u);
    EXPECT_EQ(FAST_READ32(0x00000100u), 0x99u);
    // The scratchpad address that plain READ32 accepts is a fault for the fast form, and the
    // message names the macro used.
    EXPECT_EQ(faultText([&] { (void)FAST_READ32(0x70000000u); }), "FAST_READ32 outside main RAM at 0x70000000");
    EXPECT_EQ(faultText([&] { FAST_WRITE16(0x02000000u, 1); }), "FAST_WRITE16 outside main RAM at 0x2000000");
}

TEST(GuestMemory, QuadwordAccessesIgnoreTheLowFourAddressBits) {
    Machine m;
    uint8_t* rdram = m.rdram;
    R5900Context* ctx = m.ctx;
    PS2Runtime* runtime = m.runtime;
    // 0x00200007 is rounded down to 0x00200000. _mm_set_epi64x takes the high half first, so the
    // second argument lands at the lower address.
    WRITE128(0x00200007u, _mm_set_epi64x(0x0102030405060708ll, 0x1112131415161718ll));
    EXPECT_EQ(READ64(0x00200000u), 0x1112131415161718ull);
    EXPECT_EQ(READ64(0x00200008u), 0x0102030405060708ull);
    EXPECT_EQ(static_cast<uint64_t>(_mm_cvtsi128_si64(READ128(0x0020000Fu))), 0x1112131415161718ull);
    EXPECT_EQ(static_cast<uint64_t>(_mm_cvtsi128_si64(FAST_READ128(0x00200009u))), 0x1112131415161718ull);
    // The scratchpad follows the same rounding: 0x70000105 becomes 0x70000100, with the low half 2
    // there and the high half 1 eight bytes on.
    WRITE128(0x70000105u, _mm_set_epi64x(1, 2));
    EXPECT_EQ(READ32(0x70000100u), 2u);
    EXPECT_EQ(READ32(0x70000108u), 1u);
}

// Stand-ins for generated functions, with the generated signature.
void returnsToCaller(uint8_t*, R5900Context* ctx, PS2Runtime*) { ctx->pc = GPR_U32(ctx, 31); }
// Ends at an address that is not the caller's return address, so the dispatcher must report that
// control did not come back.
void leavesElsewhere(uint8_t*, R5900Context* ctx, PS2Runtime*) { ctx->pc = 0x3000; }
// A global, because table slots hold plain function pointers that cannot carry state. A test that
// uses it resets it first.
int calls = 0;
void counts(uint8_t*, R5900Context* ctx, PS2Runtime*) {
    ++calls;
    ctx->pc = GPR_U32(ctx, 31);
}

TEST(Dispatch, CallsRunNestedAndReportWhetherControlCameBack) {
    using Kind = PS2Runtime::GuestBranchKind;
    Machine m;
    PS2Runtime::RecompiledFunction slots[4] = {returnsToCaller, leavesElsewhere, nullptr, counts};
    // Four slots from 0x1000 cover 0x1000, 0x1004, 0x1008 and 0x100C; the third is null on
    // purpose.
    setFunctionTable(*m.runtime, {0x1000, 4, slots});
    setGpr(m.context, 31, 0x2008);
    // True means the callee ran and left pc at the return address 0x2008, which it took from
    // register 31.
    EXPECT_TRUE(m.runtime->dispatchGuestBranch(m.rdram, m.ctx, 0x1000, 0x2000, 0x2008, Kind::DirectCall, "JAL"));
    EXPECT_EQ(m.ctx->pc, 0x2008u);
    EXPECT_FALSE(m.runtime->dispatchGuestBranch(m.rdram, m.ctx, 0x1004, 0x2000, 0x2008, Kind::IndirectCall, "JALR"));
    EXPECT_EQ(m.ctx->pc, 0x3000u);

    calls = 0;
    // Jumps do not run the target here: they only set pc and return false, so the call counter
    // must stay at 0.
    for (Kind jump : {Kind::DirectJump, Kind::IndirectJump, Kind::Return}) {
        EXPECT_FALSE(m.runtime->dispatchGuestBranch(m.rdram, m.ctx, 0x100C, 0x2000, 0, jump, "J"));
        EXPECT_EQ(m.ctx->pc, 0x100Cu) << "a jump leaves the target for the top loop";
    }
    EXPECT_EQ(calls, 0);

    EXPECT_EQ(faultText([&] { m.runtime->dispatchGuestBranch(m.rdram, m.ctx, 0x1008, 0x2000, 0x2008, Kind::DirectCall, "JAL"); }),
              "JAL at 0x2000 to 0x1008: no generated function there");
    // 0x1010 is one past the last slot, which is a different case from the null slot inside the
    // table.
    EXPECT_NE(faultText([&] { m.runtime->dispatchGuestBranch(m.rdram, m.ctx, 0x1010, 0x2000, 0x2008, Kind::DirectCall, "JAL"); }),
              "no fault");

    // With a limit of 0 even the first call is too deep. It then behaves like a jump: false is
    // returned and pc holds the target for the top loop.
    setMaxCallDepth(*m.runtime, 0);
    EXPECT_FALSE(m.runtime->dispatchGuestBranch(m.rdram, m.ctx, 0x100C, 0x2000, 0x2008, Kind::DirectCall, "JAL"));
    EXPECT_EQ(calls, 0) << "past the depth limit a call unwinds instead of nesting";
    EXPECT_EQ(m.ctx->pc, 0x100Cu);
}

TEST(Checkpoints, NeverAlwaysAndEveryNth) {
    struct Case {
        CheckpointPolicy policy;
        std::vector<bool> answers;
    };
    const Case cases[] = {
        {{CheckpointMode::Never, 1}, {false, false, false, false}},
        {{CheckpointMode::Always, 1}, {true, true, true, true}},
        {{CheckpointMode::EveryNth, 3}, {false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        PS2Runtime runtime;
        setCheckpointPolicy(runtime, c.policy);
        std::vector<bool> seen;
        for (size_t i = 0; i < c.answers.size(); ++i) seen.push_back(runtime.eeCheckpointDue());
        EXPECT_EQ(seen, c.answers);
        // Queries are counted under every policy, including Never, where all answers are false.
        EXPECT_EQ(checkpointQueries(runtime), c.answers.size());
    }
}

TEST(Syscalls, WriteCollectsOutputAndExitEndsTheRun) {
    Machine m;
    std::memcpy(m.rdram + 0x1000, "hello", 5);
    // Both numbers select the write call. Register 2 holds the number, 4 the descriptor, 5 the
    // buffer and 6 the length.
    for (uint32_t writeNumber : {4004u, 6001u}) {
        setGpr(m.context, 2, writeNumber);
        setGpr(m.context, 4, 1);
        // A mirrored address for the text placed at RAM offset 0x1000, so the call has to
        // translate guest pointers.
        setGpr(m.context, 5, 0x80001000u);
        setGpr(m.context, 6, 5);
        // A nonzero seed, so the check for 0 below proves that the call cleared the register.
        setGpr(m.context, 7, 99);
        m.runtime->handleSyscall(m.rdram, m.ctx, 0);
        EXPECT_EQ(gprLow(m.context, 2), 5u);
        EXPECT_EQ(gprLow(m.context, 7), 0u) << "no error flag";
    }
    EXPECT_EQ(guestOutput(*m.runtime), "hellohello");
    for (uint32_t exitNumber : {4001u, 4246u, 6058u, 6205u}) {
        setGpr(m.context, 2, exitNumber);
        // Only the low byte of the status survives: 0x12A becomes 0x2A.
        setGpr(m.context, 4, 0x12A);
        try {
            m.runtime->handleSyscall(m.rdram, m.ctx, 0);
            ADD_FAILURE() << "exit returned";
        } catch (const GuestExit& e) {
            EXPECT_EQ(e.code, 0x2A);
        }
    }
    setGpr(m.context, 2, 4005);
    m.ctx->pc = 0x1234;
    EXPECT_EQ(faultText([&] { m.runtime->handleSyscall(m.rdram, m.ctx, 0); }), "unsupported system call 4005 at pc 0x1234");
}

TEST(Handlers, UnimplementedOnesThrowWithTheirNameAndTheImplementedOnesWork) {
    Machine m;
    m.ctx->pc = 0x500;
    EXPECT_EQ(faultText([&] { ps2_stubs::printf(m.rdram, m.ctx, m.runtime); }), "unimplemented handler ps2_stubs::printf called at pc 0x500");
    EXPECT_EQ(faultText([&] { ps2_syscalls::FlushCache(m.rdram, m.ctx, m.runtime); }),
              "unimplemented handler ps2_syscalls::FlushCache called at pc 0x500");
    EXPECT_EQ(faultText([&] { ps2_stubs::TODO_NAMED("guest_thing", m.rdram, m.ctx, m.runtime); }),
              "guest function guest_thing has no handler (pc 0x500)");

    // Seven bytes, so that the terminating zero is copied too and the strlen below has an end to
    // find.
    std::memcpy(m.rdram + 0x2000, "abcdef", 7);
    // An odd destination shows that the copy needs no alignment.
    setGpr(m.context, 4, 0x3001);
    setGpr(m.context, 5, 0x80002000u);
    setGpr(m.context, 6, 7);
    ps2_stubs::memcpy(m.rdram, m.ctx, m.runtime);
    EXPECT_STREQ(reinterpret_cast<const char*>(m.rdram + 0x3001), "abcdef");
    EXPECT_EQ(gprLow(m.context, 2), 0x3001u);
    // Register 4 still holds 0x3001, since memcpy returns its result in register 2 only.
    ps2_stubs::strlen(m.rdram, m.ctx, m.runtime);
    EXPECT_EQ(gprLow(m.context, 2), 6u);
    // Only the low byte of the fill value counts, so 0x17F writes 0x7F over the first three
    // letters.
    setGpr(m.context, 5, 0x17F);
    setGpr(m.context, 6, 3);
    ps2_stubs::memset(m.rdram, m.ctx, m.runtime);
    // The literal is split because d, e and f are hex digits and would otherwise be read as part
    // of the last escape.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.rdram + 0x3001)), "\x7F\x7F\x7F" "def");
}

// Builds a minimal image: header (52 bytes), one program header (32 bytes), then the segment's
// bytes at offset 84. The entry is vaddr + 4, so a loader that returned the load address instead
// would be noticed. Passing memsz larger than the text asks for a zero-filled tail.
std::vector<uint8_t> elfWithSegment(uint32_t vaddr, const std::string& bytes, uint32_t memsz, uint16_t machine = EM_MIPS) {
    Elf32_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS32;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_type = ET_EXEC;
    header.e_machine = machine;
    header.e_entry = vaddr + 4;
    header.e_phoff = sizeof header;
    header.e_phentsize = sizeof(Elf32_Phdr);
    header.e_phnum = 1;
    Elf32_Phdr segment{};
    segment.p_type = PT_LOAD;
    segment.p_offset = sizeof header + sizeof segment;
    segment.p_vaddr = vaddr;
    segment.p_filesz = static_cast<uint32_t>(bytes.size());
    segment.p_memsz = memsz;
    std::vector<uint8_t> file(sizeof header + sizeof segment + bytes.size());
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(file.data() + sizeof header, &segment, sizeof segment);
    if (!bytes.empty()) std::memcpy(file.data() + sizeof header + sizeof segment, bytes.data(), bytes.size());
    return file;
}

TEST(ElfLoader, CopiesSegmentsZeroFillsTheirTailAndRefusesWhatDoesNotFit) {
    GuestRam ram;
    // Fills more than the segment covers: bytes 4 to 15 must turn to zero, while byte 16 must keep
    // 0xEE.
    std::memset(ram.data() + 0x100000, 0xEE, 32);
    EXPECT_EQ(loadGuestElf(elfWithSegment(0x80100000u, "abcd", 16), ram.data()), 0x80100004u);
    EXPECT_EQ(std::memcmp(ram.data() + 0x100000, "abcd", 4), 0);
    for (int i = 4; i < 16; ++i) EXPECT_EQ(ram.data()[0x100000 + i], 0) << i;
    EXPECT_EQ(ram.data()[0x100010], 0xEE) << "nothing past the segment";

    auto refusal = [&](std::vector<uint8_t> file) { return faultText([&] { loadGuestElf(file, ram.data()); }); };
    EXPECT_EQ(refusal(elfWithSegment(0x100000, "ab", 4, EM_X86_64)), "guest file is not a little-endian 32-bit MIPS ELF file");
    EXPECT_EQ(refusal(elfWithSegment(0x01FFFFF0u, "ab", 0x20)), "segment 0 at 0x1fffff0 does not fit main RAM");
    EXPECT_EQ(refusal(elfWithSegment(0x70000000u, "ab", 4)), "segment 0 at 0x70000000 does not fit main RAM");
    // The header still claims 6 bytes at offset 84, ending at 90, but the shortened file has only
    // 88.
    auto truncated = elfWithSegment(0x100000, "abcdef", 8);
    truncated.resize(truncated.size() - 2);
    EXPECT_EQ(refusal(truncated), "segment 0 lies outside the file");
    // The size is checked before the magic bytes, so ten bytes of junk give the length message.
    EXPECT_EQ(refusal(std::vector<uint8_t>(10, 0x7F)), "guest file is shorter than an ELF header");
}

// The second system call throws GuestExit, so this function never returns and need not set pc.
void writesAndExits(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime) {
    WRITE8(0x4000, 'x');
    SET_GPR_U32(ctx, 2, 4004);
    SET_GPR_U32(ctx, 4, 1);
    SET_GPR_U32(ctx, 5, 0x4000);
    SET_GPR_U32(ctx, 6, 1);
    runtime->handleSyscall(rdram, ctx, 0);
    SET_GPR_U32(ctx, 2, 4001);
    SET_GPR_U32(ctx, 4, 7);
    runtime->handleSyscall(rdram, ctx, 0);
}
void jumpsOn(uint8_t*, R5900Context* ctx, PS2Runtime*) { ctx->pc = 0x1004; }
void jumpsNowhere(uint8_t*, R5900Context* ctx, PS2Runtime*) { ctx->pc = 0x9000; }

TEST(TopLoop, RunsFromPcUntilTheGuestExitsOrFaults) {
    Machine m;
    // The run starts at 0x1000, where jumpsOn sets pc to 0x1004, the slot of writesAndExits.
    PS2Runtime::RecompiledFunction slots[2] = {jumpsOn, writesAndExits};
    setFunctionTable(*m.runtime, {0x1000, 2, slots});
    m.ctx->pc = 0x1000;
    RunResult result = runTopLoop(m.rdram, m.context, *m.runtime);
    EXPECT_FALSE(result.faulted) << result.fault;
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(guestOutput(*m.runtime), "x");

    // The runtime holds a pointer to this array, so the new entry takes effect without setting the
    // table again.
    slots[0] = jumpsNowhere;
    m.ctx->pc = 0x1000;
    result = runTopLoop(m.rdram, m.context, *m.runtime);
    EXPECT_TRUE(result.faulted);
    EXPECT_EQ(result.fault, "no generated function for pc 0x9000");
}

TEST(GifKick, CarriesOutTheFourRegisterWritesInOrder) {
    Machine m;
    // Four distinct values show which argument lands in which register.
    m.runtime->kickGifDmaChainFromMMIO(m.rdram, m.ctx, 0x100, 0x200, 0x300, 0x400);
    EXPECT_EQ(peekDevice32(*m.runtime, 0x1000E020u), 0x100u);
    EXPECT_EQ(peekDevice32(*m.runtime, 0x1000E010u), 0x200u);
    EXPECT_EQ(peekDevice32(*m.runtime, 0x1000A030u), 0x300u);
    EXPECT_EQ(peekDevice32(*m.runtime, 0x1000A000u), 0x400u);
    EXPECT_EQ(gifKickCount(*m.runtime), 1u);
}

} // namespace
