// The parts that the buffers, the interrupt handler, the stop requests, the camera lists, the serial link, the
// pulses and the encoders give the boards and their units.
#pragma once

/// Gives the boards their default attribute table, interrupt handlers, stop requests, buffers, empty buffer list,
/// camera lists, serial connections, pulses and encoders, and the buffer code the registry's lookup of units. Called
/// once at module start, before the first board is opened.
void InstallBoardParts();
/// Gives back what the parts keep beyond the module's life: the prototypes of the default attribute tables. Called
/// once at module unload, after the last board is gone.
void ReleaseBoardParts();
