#ifndef MATICE_APP_RUN_H
#define MATICE_APP_RUN_H

// Prepares the run: the stream code page and the exception route.
void StartUp();

// The run itself: the size dialogue, the board, the final wait and the end.
[[noreturn]] void Run();

// Starts up, runs, and reports a failure that reaches the top of the run.
[[noreturn]] void RunProgram();

#endif
