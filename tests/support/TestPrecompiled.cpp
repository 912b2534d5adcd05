// The program that builds the test programs' shared precompiled header (tests/support/CMakeLists.txt).
int main()
{
    return 0;
}
