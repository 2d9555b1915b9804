/*
 * Declares the fixture functions, with forward declarations in place of the runtime headers.
 */
#ifndef PS2_RECOMPILED_FUNCTIONS_H
#define PS2_RECOMPILED_FUNCTIONS_H

#include <cstdint>

struct R5900Context;
class PS2Runtime;

void f_0x100000(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);
void memcpy_0x200000(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);

#endif // PS2_RECOMPILED_FUNCTIONS_H
