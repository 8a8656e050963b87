/*
 * Hands the arguments after the program name to RunCommand, whose result becomes the exit status.
 */
#include <iostream>

#include "admin.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Service::RunCommand(args, std::cout, std::cerr);
}
