/*
 * Passes the command line and QuilloApp::main to Start::main, then returns 0.
 */
#include "app/Start.h"
#include "ui/rahmen/QuilloApp.h"

int main(int argc, char** argv)
{
    Start::main(argc, argv, &QuilloApp::main);
    return 0;
}
