// Decoding speed on raw guest code: every word becomes a full Instruction record with its
// disassembly text, as decodeFunction builds it. Prints instructions per second;
// scripts/bench-decoder sets it next to objdump on the same bytes. Times are processor time.
#include "r5900_decoder.h"

#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <raw code file> [minimum seconds]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | uint32_t(bytes[4 * i + 3]) << 24;
    }
    if (words.empty()) {
        std::fprintf(stderr, "no code in %s\n", argv[1]);
        return 1;
    }
    const double minimumSeconds = argc > 2 ? std::atof(argv[2]) : 1.0;
    const quomp::R5900Decoder decoder;
    size_t decoded = 0, textBytes = 0;
    // Processor time, as the script measures objdump's, so other load on the machine counts for neither.
    const std::clock_t start = std::clock();
    double seconds = 0;
    do {
        for (size_t i = 0; i < words.size(); ++i) {
            const quomp::Instruction instruction = decoder.decodeInstruction(0x00100000 + 4 * uint32_t(i), words[i], true);
            textBytes += instruction.disassembly.size();
        }
        decoded += words.size();
        seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    } while (seconds < minimumSeconds);
    std::printf("%zu %.6f %zu\n", decoded, seconds, textBytes);
    return 0;
}
