#include "app/run.h"
#include "failure/console_flag.h"

// Arguments are ignored.
int main() {
  ConsoleFlag = true;
  RunProgram();
}
