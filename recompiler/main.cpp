// quomp: turns one PlayStation 2 ELF file into C++ source for the game runtime.
#include "frontend/quompiler.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cout << "Quomp - A static recompiler for PlayStation 2 ELF files\n"
                  << "Usage: quomp <config.toml>\n"
                  << "  config.toml: Configuration file for the recompiler\n";
        return 1;
    }
    try {
        quomp::Quompiler quompiler(argv[1]);
        if (!quompiler.initialize()) {
            std::cerr << "Failed to initialize recompiler" << std::endl;
            quompiler.printReport();
            return 1;
        }
        if (!quompiler.recompile()) {
            std::cerr << "Recompilation failed" << std::endl;
            quompiler.printReport();
            return 1;
        }
        // generateOutput prints the report itself before it rethrows a failure.
        quompiler.generateOutput();
        quompiler.printReport();
        std::cout << "Recompilation completed successfully" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
        return 1;
    }
}
