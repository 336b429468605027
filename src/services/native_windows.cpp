/*
 * Picks the window implementation at compile time, Win32 on Windows and Qt elsewhere, and hands it
 * the main window getter.
 */
#include "services/native_windows.h"

#include "services/qt_native_windows.h"
#include "services/win_native_windows.h"

std::unique_ptr<NativeWindows> createNativeWindows(std::function<QWidget *()> mainWindow)
{
#ifdef Q_OS_WIN
    return std::make_unique<WinNativeWindows>(std::move(mainWindow));
#else
    return std::make_unique<QtNativeWindows>(std::move(mainWindow));
#endif
}
