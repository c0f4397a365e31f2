// The MachineSnapshot at the head of every listing: date and time,
// processor, DOS, country, memory, expanded memory and equipment, then the
// BIOS lines and the mouse lines. Written after the run's first page header.
#pragma once

void WriteMachineSnapshot();
void WriteBiosReport();
void WriteMouseReport();
