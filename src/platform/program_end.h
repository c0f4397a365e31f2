// The program's end as every platform carries it out: the call DosAtEnd
// asked for, made by DosExit and by an end by a signal before the files are
// closed. Used by the platform implementations only.
#pragma once

// Makes the call, once: a second end (a signal during the first) finds
// nothing more to do.
void RunAtEnd();
