/* The Lua interpreter as a guest: opens the libraries that need no operating system and runs
 * the script embedded at build time (lua_script.inc, made from a .lua file by the harness).
 * Errors are printed on standard output, so that they are compared too. */
#include <stdio.h>
#include <string.h>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

/* In a section of its own, which the guest build places apart from everything else; its length
 * is taken at run time, so that no instruction depends on the script. */
static const char kScript[] __attribute__((section(".lua_script"))) = {
#include "lua_script.inc"
};

static const luaL_Reg kLibraries[] = {
    {LUA_GNAME, luaopen_base},          {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
    {LUA_STRLIBNAME, luaopen_string},   {LUA_MATHLIBNAME, luaopen_math},    {LUA_UTF8LIBNAME, luaopen_utf8},
};

static int report(lua_State* L, int status) {
    if (status != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        printf("error: %s\n", message ? message : "(not a string)");
        lua_pop(L, 1);
    }
    return status;
}

static int traceback(lua_State* L) {
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

int main(void) {
    lua_State* L = luaL_newstate();
    if (!L) return 3;
    for (size_t i = 0; i < sizeof kLibraries / sizeof kLibraries[0]; ++i) {
        luaL_requiref(L, kLibraries[i].name, kLibraries[i].func, 1);
        lua_pop(L, 1);
    }
#ifdef SCALE
    /* How much work a benchmark script is to do. */
    lua_pushinteger(L, SCALE);
    lua_setglobal(L, "SCALE");
#endif
    lua_pushcfunction(L, traceback);
    int status = luaL_loadbufferx(L, kScript, strlen(kScript), "=script", "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, 1);
    report(L, status);
    lua_close(L);
    fflush(stdout);
    return status == LUA_OK ? 0 : 1;
}
