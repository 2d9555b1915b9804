#pragma once
// The few libdwarf calls the function discovery makes, in one place. The installed libdwarf
// (20210528) spells some of them differently from the 0.x releases (no CU DIE from the unit
// header call, another name for releasing range lists), and every call
// needs an error record: without one libdwarf aborts the process on the first error. Each
// wrapper passes a record and gives it back at once, so a damaged file costs no memory that
// piles up until the handle is closed. Results are libdwarf's DW_DLV_* codes.

#include <dwarf.h>
#include <libdwarf.h>

namespace quomp::dwarfcompat {

// Gives back the error record of a failed call. The record is taken by reference: it is read
// only after the call that fills it has run.
inline int settle(Dwarf_Debug dbg, int result, Dwarf_Error& error) {
    if (result == DW_DLV_ERROR && error) dwarf_dealloc(dbg, error, DW_DLA_ERROR);
    error = nullptr;
    return result;
}

// Opens the DWARF of a file through an object-access interface; the caller keeps the interface
// alive until finish.
inline int initFromObject(Dwarf_Obj_Access_Interface* object, Dwarf_Debug* dbg) {
    Dwarf_Error error = nullptr;
    *dbg = nullptr;
    return settle(nullptr, dwarf_object_init_b(object, nullptr, nullptr, DW_GROUPNUMBER_BASE, dbg, &error), error);
}

// dwarf_finish would take the interface for one of libdwarf's own and try to destroy it.
inline void finish(Dwarf_Debug dbg) {
    Dwarf_Error error = nullptr;
    settle(nullptr, dwarf_object_finish(dbg, &error), error);
}

// The next unit of .debug_info and its CU DIE; the DIE is null when the unit gives none.
inline int nextUnit(Dwarf_Debug dbg, Dwarf_Die* unitDie) {
    Dwarf_Error error = nullptr;
    Dwarf_Unsigned length = 0, typeOffset = 0, nextOffset = 0;
    Dwarf_Half version = 0, addressSize = 0, lengthSize = 0, extensionSize = 0, unitType = 0;
    Dwarf_Off abbrevOffset = 0;
    Dwarf_Sig8 signature{};
    *unitDie = nullptr;
    const int result =
        settle(dbg,
               dwarf_next_cu_header_d(dbg, true, &length, &version, &abbrevOffset, &addressSize, &lengthSize,
                                      &extensionSize, &signature, &typeOffset, &nextOffset, &unitType, &error),
               error);
    if (result != DW_DLV_OK) return result;
    if (settle(dbg, dwarf_siblingof_b(dbg, nullptr, true, unitDie, &error), error) != DW_DLV_OK) *unitDie = nullptr;
    return result;
}

inline int sibling(Dwarf_Debug dbg, Dwarf_Die die, Dwarf_Die* next) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_siblingof_b(dbg, die, true, next, &error), error);
}

inline int child(Dwarf_Debug dbg, Dwarf_Die die, Dwarf_Die* first) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_child(die, first, &error), error);
}

// What the DIE's abbreviation says; a flag that cannot be read counts as children.
inline bool hasChildren(Dwarf_Die die) {
    Dwarf_Half flag = 1;
    return dwarf_die_abbrev_children_flag(die, &flag) != DW_DLV_OK || flag != 0;
}

inline int offset(Dwarf_Debug dbg, Dwarf_Die die, Dwarf_Off* out) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_dieoffset(die, out, &error), error);
}

inline int tag(Dwarf_Debug dbg, Dwarf_Die die, Dwarf_Half* out) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_tag(die, out, &error), error);
}

inline int lowPc(Dwarf_Debug dbg, Dwarf_Die die, Dwarf_Addr* out) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_lowpc(die, out, &error), error);
}

inline int highPc(Dwarf_Debug dbg, Dwarf_Die die, Dwarf_Addr* value, Dwarf_Form_Class* formClass) {
    Dwarf_Error error = nullptr;
    Dwarf_Half form = 0;
    return settle(dbg, dwarf_highpc_b(die, value, &form, formClass, &error), error);
}

inline int attribute(Dwarf_Debug dbg, Dwarf_Die die, Dwarf_Half name, Dwarf_Attribute* out) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_attr(die, name, out, &error), error);
}

inline int globalReference(Dwarf_Debug dbg, Dwarf_Attribute attr, Dwarf_Off* out) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_global_formref(attr, out, &error), error);
}

// A DWARF 2 to 4 range list of .debug_ranges.
inline int ranges(Dwarf_Debug dbg, Dwarf_Off at, Dwarf_Die die, Dwarf_Ranges** list, Dwarf_Signed* count) {
    Dwarf_Error error = nullptr;
    Dwarf_Off realOffset = 0;
    Dwarf_Unsigned byteCount = 0;
    return settle(dbg, dwarf_get_ranges_b(dbg, at, die, &realOffset, list, count, &byteCount, &error), error);
}

inline void releaseRanges(Dwarf_Debug dbg, Dwarf_Ranges* list, Dwarf_Signed count) {
    dwarf_ranges_dealloc(dbg, list, count);
}

inline int formString(Dwarf_Debug dbg, Dwarf_Attribute attr, char** out) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_formstring(attr, out, &error), error);
}

inline int dieName(Dwarf_Debug dbg, Dwarf_Die die, char** out) {
    Dwarf_Error error = nullptr;
    return settle(dbg, dwarf_diename(die, out, &error), error);
}

inline void release(Dwarf_Debug dbg, Dwarf_Die die) { dwarf_dealloc(dbg, die, DW_DLA_DIE); }
inline void release(Dwarf_Debug dbg, Dwarf_Attribute attr) { dwarf_dealloc(dbg, attr, DW_DLA_ATTR); }

} // namespace quomp::dwarfcompat
