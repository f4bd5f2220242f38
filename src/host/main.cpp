/*
 * Passes the arguments to the front end and returns its exit code.
 */
#include "host/frontend.h"

int main(int argc, char** argv) { return vost_host_main(argc, argv); }
