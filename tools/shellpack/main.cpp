/*
 * Passes the arguments after the program name to shellpack::run and exits with its result.
 */
#include <iostream>

#include "tools/shellpack/Cli.h"

int main(int argc, char** argv) {
    return shellpack::run({argv + 1, argv + argc}, std::cout, std::cerr);
}
