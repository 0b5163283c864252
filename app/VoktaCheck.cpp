// VoktaCheck: restarts the programs of its watch list whose window shows their error text.
#include <windows.h>

#include "app/StartAtLogon.h"
#include "app/Vokta_Main.h"
#include "vcl/Forms.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    vcl::TApplication application;
    application.Initialize();
    try {
        application.CreateForm<app::TForm_Main>(app::HasTraySwitch(GetCommandLineW()));
    } catch (const std::exception& e) {
        application.ShowException(e);
        return 1;
    }
    application.Run();
    return 0;
}
