// The PC front end of the virtual console.
#pragma once

int vost_host_main(int argc, char** argv);
