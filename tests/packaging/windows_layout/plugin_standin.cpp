// Exports pluginStandin(), which calls the imported pluginLibraryStandin() and returns its result.
extern "C" __declspec(dllimport) int pluginLibraryStandin();

extern "C" __declspec(dllexport) int pluginStandin()
{
    return pluginLibraryStandin();
}
