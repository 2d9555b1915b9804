/*
 * Repeats one declaration from the companion header, which C++ permits.
 */
#pragma once

#include <cstdint>
#include "ps2_runtime.h"
#include "ps2_syscalls.h"

void memcpy_0x200000(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime);
