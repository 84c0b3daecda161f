// The module's own "BMP Options" dialog, opened the way a host opens it: the options family
// runs with a request for the dialog, then template 16001 opens with the exported BMPProc. The
// host learns the user's choices from the dialog's controls as OK is pressed, and the save
// then passes them to the module as its scripting descriptor. Windows only.
#pragma once

#include <string>

#include "module/ModuleHost.h"
#include "module/SaveChoices.h"

enum DialogOutcome {
    dialogChosen,
    dialogCancelled,
    dialogFailed,       // the options phase or the window system refused
    dialogUnavailable,  // this build has no window system
};

DialogOutcome chooseInOptionsDialog(ModuleHost* module, const HostImage& image, SaveChoices* choices,
                                    std::string* error);
