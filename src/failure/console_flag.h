#ifndef MATICE_FAILURE_CONSOLE_FLAG_H
#define MATICE_FAILURE_CONSOLE_FLAG_H

// True once the process has started: failure reports go to the console.
extern bool ConsoleFlag;

#endif
