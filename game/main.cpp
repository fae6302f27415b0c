// The program entry of the game. The process arguments are not used.

#include "game/GameLaunch.h"

#include <cstdio>
#include <cstdlib>

int main()
{
    int status = Corvel::RunGame();
    if (status != 0)
    {
        // After an error the teardown did not run and workers may still be inside
        // tasks: end without running static destructors under their feet.
        std::fflush(nullptr);
        std::quick_exit(status);
    }
    return 0;
}
