// The window application.
#pragma once

class QuilloApp {
public:
    // Starts the window application and runs its event loop until it ends.
    static int main(int& argc, char** argv);
};
