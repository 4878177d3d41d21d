// A DLL with nothing in it, for tests that load a module from a place of
// their choosing.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
