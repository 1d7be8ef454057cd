// vyra-stick [SCRIPT]: makes the virtual stick and plays the script (standard input without
// one). Each line: X Y Z RZ BUTTONS MS, the axes in -100..100, BUTTONS a bit mask (bit 0 is
// button 1, decimal or 0x hex), then MS milliseconds of waiting; '#' starts a comment. The
// stick goes away at the end of the script.
#include "tools/vyra-stick/UinputStick.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    std::ifstream file;
    if (argc > 1) {
        file.open(argv[1]);
        if (!file) {
            std::fprintf(stderr, "vyra-stick: cannot read %s\n", argv[1]);
            return 2;
        }
    }
    std::istream& in = argc > 1 ? static_cast<std::istream&>(file) : std::cin;
    CUinputStick stick;
    std::string error;
    if (!stick.Create(&error)) {
        std::fprintf(stderr, "vyra-stick: no uinput device (%s)\n", error.c_str());
        return 1;
    }
    std::printf("%s at %s\n", CUinputStick::kName, stick.DevNode().c_str());
    std::fflush(stdout);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        int x, y, z, rz;
        std::string buttons;
        long ms = 0;
        if (!(fields >> x >> y >> z >> rz >> buttons)) {
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                std::fprintf(stderr, "vyra-stick: line %d skipped\n", number);
            continue;
        }
        fields >> ms;
        const unsigned mask = unsigned(std::strtoul(buttons.c_str(), nullptr, 0));
        stick.Send(x, y, z, rz, mask);
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 60000L)));
    }
    return 0;
}
