// The handlers the test runtime implements itself. The guest programs' own memcpy, memset and
// strlen carry handler names, so quomp turns them into stubs that land here; they follow the
// guest calling convention (arguments in $a0..$a2, result in $v0).
#include "ps2_log.h"
#include "ps2_runtime_macros.h"
#include "ps2_stubs.h"
#include "ps2_syscalls.h"
#include "runtime_state.h"

#include <fmt/format.h>

namespace bkw_runtime_detail {
[[noreturn]] void unimplementedHandler(const char* name, R5900Context* ctx) {
    fault(fmt::format("unimplemented handler {} called at pc {}", name, hex(ctx->pc)));
}
} // namespace bkw_runtime_detail

namespace ps2_stubs {

void memcpy(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime) {
    const uint32_t dest = GPR_U32(ctx, 4), src = GPR_U32(ctx, 5), count = GPR_U32(ctx, 6);
    for (uint32_t i = 0; i < count; ++i) WRITE8(dest + i, READ8(src + i));
    SET_GPR_U32(ctx, 2, dest);
}

void memset(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime) {
    const uint32_t dest = GPR_U32(ctx, 4), value = GPR_U32(ctx, 5), count = GPR_U32(ctx, 6);
    for (uint32_t i = 0; i < count; ++i) WRITE8(dest + i, value);
    SET_GPR_U32(ctx, 2, dest);
}

void strlen(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime) {
    const uint32_t text = GPR_U32(ctx, 4);
    uint32_t length = 0;
    while (READ8(text + length) != 0) ++length;
    SET_GPR_U32(ctx, 2, length);
}

void TODO_NAMED(const char* name, uint8_t*, R5900Context* ctx, PS2Runtime*) {
    bkw_runtime_detail::fault(fmt::format("guest function {} has no handler (pc {})", name, bkw_runtime_detail::hex(ctx->pc)));
}

} // namespace ps2_stubs
