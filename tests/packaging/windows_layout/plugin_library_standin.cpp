// Exports one function, under its plain C name, that returns 11.
extern "C" __declspec(dllexport) int pluginLibraryStandin()
{
    return 11;
}
