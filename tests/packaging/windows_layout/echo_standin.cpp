// Exports one function, under its plain C name, that returns 7.
extern "C" __declspec(dllexport) int echoStandin()
{
    return 7;
}
