/*
 * Holds the flag ReportException tests before writing to standard error.
 */
#include "failure/console_flag.h"

bool ConsoleFlag = false;
