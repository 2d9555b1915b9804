#include "config_loader.h"

#include "diagnostics.h"
#include "number_text.h"
#include "toml_nesting.h"
#include "utf8_text.h"

#include <toml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quomp {

namespace {

// Far above any real configuration, far below what toml11's recursion can take.
constexpr size_t kNestingLimit = 64;

// Only the part of the toml11 interface that its 3.x and 4.x releases share is used here.

const toml::value* member(const toml::value& table, const std::string& key) {
    // The table test must come first, because contains and at are only valid on a table. The
    // returned pointer leads into the parsed tree, so it is good only while that tree lives.
    if (!table.is_table() || !table.contains(key)) return nullptr;
    return &table.at(key);
}

std::string requiredString(const toml::value& table, const std::string& key) {
    const toml::value* v = member(table, key);
    if (!v) throw std::runtime_error("[general] lacks the required key '" + key + "'");
    if (!v->is_string()) throw std::runtime_error("'" + key + "' in [general] must be a string");
    return toml::get<std::string>(*v);
}

// A value of the wrong type counts as absent here, whereas requiredString throws for it.
std::string optionalString(const toml::value& table, const std::string& key) {
    const toml::value* v = member(table, key);
    return v && v->is_string() ? toml::get<std::string>(*v) : std::string();
}

bool optionalBool(const toml::value& table, const std::string& key, bool fallback) {
    const toml::value* v = member(table, key);
    return v && v->is_boolean() ? v->as_boolean() : fallback;
}

const toml::value* arrayMember(const toml::value& table, const std::string& key) {
    const toml::value* v = member(table, key);
    return v && v->is_array() ? v : nullptr;
}

// One element that is not a string fails the whole load. A key that holds no array at all never
// gets here, since arrayMember has already turned it into null.
void appendStrings(const toml::value& array, const std::string& key, std::vector<std::string>& out) {
    for (const toml::value& element : array.as_array()) {
        if (!element.is_string()) throw std::runtime_error("every element of '" + key + "' must be a string");
        out.push_back(toml::get<std::string>(element));
    }
}

// The array under `key` in [general], else the one at the root, else nothing.
std::vector<std::string> generalOrRootStrings(const toml::value& root, const toml::value& general,
                                              const std::string& key) {
    std::vector<std::string> list;
    // The choice rests on whether an array is present, not on what it holds: an empty array in
    // [general] still hides the one at the root, while a non-array value there lets the root one
    // through.
    if (const toml::value* array = arrayMember(general, key)) {
        appendStrings(*array, key, list);
    } else if (const toml::value* rootArray = arrayMember(root, key)) {
        appendStrings(*rootArray, key, list);
    }
    return list;
}

uint32_t addressFromText(const std::string& text) {
    std::optional<uint32_t> value = parseUnsigned32Lenient(text);
    if (!value) throw std::runtime_error("'" + text + "' is not a 32-bit number");
    return *value;
}

bool isAddressLike(const toml::value& v) { return v.is_string() || v.is_integer(); }

// An address-like string or an integer (its low 32 bits); call only when isAddressLike holds.
uint32_t addressValue(const toml::value& v) {
    if (v.is_string()) return addressFromText(toml::get<std::string>(v));
    // The cast wraps rather than fails: -1 becomes 0xFFFFFFFF and 0x100000000 becomes 0.
    return static_cast<uint32_t>(v.as_integer());
}

// The fallback covers a missing key and a value of another type. A string that does not parse as a
// number still throws.
uint32_t addressOr(const toml::value& table, const std::string& key, uint32_t fallback) {
    const toml::value* v = member(table, key);
    return v && isAddressLike(*v) ? addressValue(*v) : fallback;
}

uint32_t workerThreads(const toml::value& general, Diagnostics* diagnostics) {
    int64_t requested = 0;
    const toml::value* plural = member(general, "output_worker_threads");
    const toml::value* singular = member(general, "output_worker_thread");
    // The plural key wins when it holds an integer; otherwise the singular one is tried, and with
    // neither the request stays 0.
    if (plural && plural->is_integer()) {
        requested = plural->as_integer();
    } else if (singular && singular->is_integer()) {
        requested = singular->as_integer();
    }
    // Computed in 64 bits so that negative and very large requests compare correctly. With 8
    // hardware threads the limit is 16, so 40 becomes 16 and -1 becomes 0, each with a warning.
    // The library may report 0 hardware threads, and then every request becomes 0.
    const int64_t upper = 2 * static_cast<int64_t>(std::thread::hardware_concurrency());
    const int64_t clamped = std::clamp<int64_t>(requested, 0, upper);
    if (clamped != requested && diagnostics) {
        diagnostics->warning("config", "output_worker_threads value " + std::to_string(requested) +
                                           " is out of range; clamped to " + std::to_string(clamped) + ".");
    }
    return static_cast<uint32_t>(clamped);
}

void readPatches(const toml::value& root, RecompilerConfig& config) {
    const toml::value* patches = member(root, "patches");
    if (!patches || !patches->is_table()) return;
    const toml::value* instructions = arrayMember(*patches, "instructions");
    if (!instructions) return;
    for (const toml::value& element : instructions->as_array()) {
        if (!element.is_table()) throw std::runtime_error("every element of 'patches.instructions' must be a table");
        const toml::value* address = member(element, "address");
        const toml::value* value = member(element, "value");
        // An incomplete element is skipped, whereas one that is not a table stops the load above.
        if (!address || !value || !isAddressLike(*address)) continue;
        const uint32_t at = addressValue(*address);
        if (value->is_string()) {
            // Assignment lets a later element for the same address replace the earlier one.
            config.patches[at] = toml::get<std::string>(*value);
        } else if (value->is_integer()) {
            // Patches are kept as text, so an integer is written out in hexadecimal: 12 becomes
            // "0xc".
            config.patches[at] = toHexString(static_cast<uint32_t>(value->as_integer()));
        }
    }
}

void readMmio(const toml::value& root, RecompilerConfig& config) {
    const toml::value* mmio = member(root, "mmio");
    if (!mmio || !mmio->is_table()) return;
    // Visit the keys in byte order so that two keys naming one address resolve the same way
    // whatever order the parser's table keeps.
    std::vector<std::string> keys;
    for (const auto& entry : mmio->as_table()) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) {
        const toml::value& value = mmio->at(key);
        // A key that is not a number throws, but a value that is neither string nor integer still
        // makes an entry, with address 0. Of two keys for one address, the later in byte order
        // wins.
        config.mmio[addressFromText(key)] = isAddressLike(value) ? addressValue(value) : 0;
    }
}

void readJumpTables(const toml::value& root, RecompilerConfig& config) {
    const toml::value* jumpTables = member(root, "jump_tables");
    if (!jumpTables || !jumpTables->is_table()) return;
    const toml::value* tables = arrayMember(*jumpTables, "table");
    if (!tables) return;
    for (const toml::value& element : tables->as_array()) {
        if (!element.is_table()) continue;
        JumpTable table;
        table.address = addressOr(element, "address", 0);
        table.baseRegister = addressOr(element, "base_register", 0);
        const toml::value* entries = arrayMember(element, "entries");
        // Address 0 doubles as the sign of a missing address, so such a table is dropped.
        if (table.address == 0 || !entries) continue;
        uint32_t position = 0;
        for (const toml::value& entry : entries->as_array()) {
            // The position advances for every array element, even one that is skipped below, so a
            // default index is the element's place in the file. If the second of three entries is
            // not a table, the third still defaults to index 2.
            const uint32_t k = position++;
            if (!entry.is_table()) continue;
            const uint32_t index = addressOr(entry, "index", k);
            const toml::value* target = member(entry, "target");
            // An entry without a usable target is left out, but its position stays used up.
            if (target && isAddressLike(*target)) table.entries.push_back({index, addressValue(*target)});
        }
        if (!table.entries.empty()) config.jumpTables.push_back(std::move(table));
    }
}

toml::value parseFile(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        throw std::runtime_error("cannot open '" + path + "': " + (ec ? ec.message() : "no such file"));
    }
    if (!std::filesystem::is_regular_file(status)) throw std::runtime_error("'" + path + "' is not a regular file");
    // TOML files are UTF-8 text. toml11 3.7 itself reads outside its buffer when it reports bad
    // UTF-8 inside a literal string, and it parses nested values recursively, so the whole file
    // is checked for both before it sees any of it.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open '" + path + "'");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const size_t bad = invalidUtf8Offset(text); bad != std::string::npos)
        throw std::runtime_error("'" + path + "' is not UTF-8 text (byte " + std::to_string(bad) + ")");
    if (const size_t deep = tooDeepNestingOffset(text, kNestingLimit); deep != std::string::npos)
        throw std::runtime_error("'" + path + "' nests arrays and tables deeper than " +
                                 std::to_string(kNestingLimit) + " levels (byte " + std::to_string(deep) + ")");
    // The text screened is the text parsed.
    std::istringstream stream(text);
    return toml::parse(stream, path);
}

RecompilerConfig readConfig(const std::string& path, Diagnostics* diagnostics) {
    RecompilerConfig config;
    const toml::value root = parseFile(path);
    const toml::value* general = member(root, "general");
    if (!general) throw std::runtime_error("the configuration has no [general] table");
    if (!general->is_table()) throw std::runtime_error("'general' must be a table");

    config.inputPath = requiredString(*general, "input");
    config.ghidraOutput = optionalString(*general, "ghidra_output");
    config.outputPath = requiredString(*general, "output");
    config.singleFileOutput = optionalBool(*general, "single_file_output", false);
    config.lowMemoryMode = optionalBool(*general, "low_memory_mode", false);
    config.outputWorkerThreads = workerThreads(*general, diagnostics);
    config.patchSyscalls = optionalBool(*general, "patch_syscalls", false);
    config.patchCop0 = optionalBool(*general, "patch_cop0", true);
    config.patchCache = optionalBool(*general, "patch_cache", true);

    config.stubs = generalOrRootStrings(root, *general, "stubs");
    for (const char* key : {"entry_points", "untracked_stubs"}) {
        // Unlike stubs and skip, entry points are merged from both keys and from both [general]
        // and the root, so the same text can arrive more than once.
        if (const toml::value* array = arrayMember(*general, key)) appendStrings(*array, key, config.entryPoints);
        if (const toml::value* array = arrayMember(root, key)) appendStrings(*array, key, config.entryPoints);
    }
    // Sorting has to come before unique, which removes only neighbouring equals: b, a, b becomes
    // a, b, b and then a, b. The order in the file is lost. Texts are compared, not the addresses
    // they may denote.
    std::sort(config.entryPoints.begin(), config.entryPoints.end());
    config.entryPoints.erase(std::unique(config.entryPoints.begin(), config.entryPoints.end()),
                             config.entryPoints.end());
    config.skip = generalOrRootStrings(root, *general, "skip");

    readPatches(root, config);
    readMmio(root, config);
    readJumpTables(root, config);
    return config;
}

} // namespace

ConfigLoader::ConfigLoader(std::string path) : configPath(std::move(path)) {}

// The pointer is kept, not owned, and may be null. The object must outlive any later loadConfig
// call.
void ConfigLoader::setDiagnostics(Diagnostics* d) { diagnostics = d; }

RecompilerConfig ConfigLoader::loadConfig() {
    if (diagnostics) diagnostics->info("config", "Parsing toml file: " + configPath);
    try {
        return readConfig(configPath, diagnostics);
    } catch (const std::exception& e) {
        if (diagnostics) diagnostics->error("config", std::string("Error parsing configuration file: ") + e.what());
        // A bare throw passes on the original exception with its type, so the caller must still
        // handle it after it has been reported.
        throw;
    }
}

} // namespace quomp
