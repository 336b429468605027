// A library with DPAPI's two entry points (both refusing), put beside the test program: a binding
// that searched the program's folder would take it. No Windows header: only the names matter.

extern "C" __declspec(dllexport) int CryptProtectData(void *, const wchar_t *, void *, void *,
                                                      void *, unsigned long, void *)
{
    return 0;
}

extern "C" __declspec(dllexport) int CryptUnprotectData(void *, wchar_t **, void *, void *, void *,
                                                        unsigned long, void *)
{
    return 0;
}
