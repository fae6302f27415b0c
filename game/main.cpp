// The program entry of the game. Replaced by the real launch as the engine grows.
int main()
{
    return 0;
}
