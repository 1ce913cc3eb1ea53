// The pulse and encoder parts of the driver's boards and units.
#pragma once

/// Installs the parts in the board parts; the module's start-up calls it before the first board is opened.
void InstallTriggerParts();
