#pragma once
// The command line of tiletrio-service: serving and the studio's admin commands.
#include <ostream>
#include <string>
#include <vector>

namespace Service {

// Runs one command line (without the program name); gives the exit status.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Service
