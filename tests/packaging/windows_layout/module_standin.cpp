// Exports moduleStandin(), which calls the imported echoStandin() and returns its result.
extern "C" __declspec(dllimport) int echoStandin();

extern "C" __declspec(dllexport) int moduleStandin()
{
    return echoStandin();
}
