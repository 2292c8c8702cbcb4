#ifndef MATICE_APP_RUN_H
#define MATICE_APP_RUN_H

// Prepares the run: the stream code page and the exception route.
void StartUp();

// The run itself: the size dialogue, the board, the final wait and the end.
// A failure on the way is reported where it happens and ends the process.
[[noreturn]] void Run();

// Starts up and runs.
[[noreturn]] void RunProgram();

#endif
