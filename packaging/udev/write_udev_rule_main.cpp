// Writes the USB access rule that the program installs through pkexec to the file named by its one
// argument, so that the packages ship the very same text under the very same name and never a copy that
// could drift from it.
#include <fstream>
#include <iostream>

#include "firmware/usb/usb_access.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT-FILE\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << vkt::firmware::rule_text();
    out.close();
    if (!out) {
        std::cerr << argv[0] << ": could not write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
