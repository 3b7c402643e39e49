/*
 * Passes the command line to RunTool and exits with its status.
 */
#include "ToolCommands.h"

int main(int argc, char** argv) { return folion::RunTool(argc, argv); }
