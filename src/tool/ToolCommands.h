#pragma once

namespace folion {

// Exit statuses of folion-tool.
enum TToolExit : int { teSuccess = 0, teFailure = 1, teUsage = 2 };

// Runs one command line of folion-tool and returns its exit status. Failures
// are reported on standard error with the program's own message.
int RunTool(int argc, char** argv);

}  // namespace folion
