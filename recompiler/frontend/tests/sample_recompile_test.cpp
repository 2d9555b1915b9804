// The whole quomp run on the bundled sample guest, as scripts/demo does it.
#include "frontend_test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

namespace {

namespace fs = std::filesystem;

using frontendtest::readFile;

using frontendtest::commandOutput;

TEST(SampleRecompile, QuompRecompilesTheSampleGuest) {
    const fs::path dir = fs::path(BKW_TEST_BINARY_DIR) / "sample_recompile_test";
    // Output from an earlier run could satisfy the file checks below, so the folder starts empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path elf = fs::path(BKW_BINARY_DIR) / "samples" / "sample_guest.elf";
    const fs::path output = dir / "recompiled";
    // The temporary stream is flushed and closed at the end of this statement, before quomp reads
    // the file.
    std::ofstream(dir / "sample.toml") << "[general]\ninput = \"" << elf.string() << "\"\noutput = \""
                                       << output.string()
                                       << "\"\nsingle_file_output = true\nstubs = [\"memcpy\", \"strlen\"]\n";

    const fs::path quomp = fs::path(BKW_BINARY_DIR) / "recompiler" / "quomp";
    // The paths are in single quotes so that spaces survive the shell. Standard output and
    // standard error go to separate files because the latter must stay empty.
    const std::string command = "'" + quomp.string() + "' '" + (dir / "sample.toml").string() + "' >'" +
                                (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    const std::string out = readFile(dir / "out.txt");
    // std::system returns a wait status, and WEXITSTATUS means something only if the process
    // exited normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out << readFile(dir / "err.txt");
    EXPECT_EQ(readFile(dir / "err.txt"), "");

    const std::string ending = std::string(38, '=') + "\nRecompilation completed successfully\n";
    // Without this check the subtraction in the next line would wrap around on a short output.
    ASSERT_GE(out.size(), ending.size());
    EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
    // The two stubs are memcpy and strlen from the configuration above.
    EXPECT_NE(out.find("stubs: 2, skipped: 0, decode failures: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find(", errors: 0\n"), std::string::npos) << out;

    // Every function symbol of the guest, as readelf lists it, is found and gets a prototype
    // whose name ends with its address.
    std::istringstream symbols(commandOutput("mipsel-linux-gnu-readelf -s -W '" + elf.string() + "'"));
    std::vector<std::string> functionAddresses;
    for (std::string line; std::getline(symbols, line);) {
        std::istringstream fields(line);
        std::string number, value, size, type;
        // The first four columns of a symbol row are number, value, size and type. Headings and
        // blank lines fail either the extraction or the comparison with FUNC.
        if (fields >> number >> value >> size >> type && type == "FUNC") {
            // Drops the zero padding because the generated names do not have it: "00100024"
            // becomes "100024". For a value of zeros alone find_first_not_of returns npos, and the
            // min keeps the last digit, giving "0".
            functionAddresses.push_back(value.substr(std::min(value.find_first_not_of('0'), value.size() - 1)));
        }
    }
    ASSERT_GT(functionAddresses.size(), 0u) << "readelf did not run";
    const size_t discovered = out.find("Functions discovered: ");
    ASSERT_NE(discovered, std::string::npos);
    // The label is 22 characters long, so the number starts right after it, and stoul stops at the
    // first character that is not a digit.
    EXPECT_GE(std::stoul(out.substr(discovered + 22)), functionAddresses.size());

    for (const char* file : {"ps2_recompiled_functions.h", "ps2_recompiled_functions.cpp", "ps2_recompiled_stubs.h",
                             "register_functions.cpp"}) {
        SCOPED_TRACE(file);
        EXPECT_GT(fs::file_size(output / file), 0u);
    }
    const std::string header = readFile(output / "ps2_recompiled_functions.h");
    for (const std::string& address : functionAddresses) {
        // The "_0x" before the address and the parenthesis after it pin both ends, so 1000 cannot
        // match inside 10002c.
        EXPECT_NE(header.find("_0x" + address + "(uint8_t* rdram"), std::string::npos) << address << "\n" << header;
    }
    const std::string stubs = readFile(output / "ps2_recompiled_stubs.h");
    EXPECT_NE(stubs.find("memcpy"), std::string::npos) << stubs;
    EXPECT_NE(stubs.find("strlen"), std::string::npos) << stubs;
}

} // namespace
