#include "host_platform.h"

namespace host {

void prepareProcess() {}

void releaseProcess() {}

std::vector<std::string> applicationArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace host
