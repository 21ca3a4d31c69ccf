// main.cpp - the tessaroven executable's entry point.
int main()
{
    return 0;
}
