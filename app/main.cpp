// lumaro: the desktop program.

#include "qt/shell/run_application.h"

int main(int argc, char** argv) { return runApplication(argc, argv); }
