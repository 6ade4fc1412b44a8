#pragma once
// FrontEnd: the ways the app is run. Each returns the program's exit code:
// the window loop (or, with --screenshot, an offscreen run that writes one
// frame to a PNG), a headless run on a manual clock, and the drive mode.
// SIGINT and SIGTERM only set a flag; the loops see it between frames and
// shut down in order.

#include "app/AppConfig.h"

class FrontEnd {
public:
    static void InstallSignalHandlers();
    static bool StopRequested();
    // Whether a window can be shown: a display server is named in the
    // environment, or SDL was pointed at a video driver explicitly.
    static bool HasDisplay();

    static int RunWindow(AppConfig config);
    static int RunHeadless(AppConfig config);
    static int RunDrive(AppConfig config);
};
