// Started by the shell tests: writes its arguments after the first, each on its own line, into
// the file named by the first, or "opened" into opened.txt beside itself when it has none.

#include "path_text.h"

#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = bkw::utf8Arguments(argc, argv);
    if (arguments.size() < 2) {
        std::ofstream(bkw::pathFromUtf8(arguments.at(0)).parent_path() / "opened.txt") << "opened";
        return 0;
    }
    std::ofstream out(bkw::pathFromUtf8(arguments[1]) , std::ios::binary);
    for (size_t i = 2; i < arguments.size(); ++i) {
        out << arguments[i] << '\n';
    }
    return 0;
}
