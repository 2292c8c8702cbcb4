#include "app/run.h"
#include "failure/checks.h"

// Arguments are ignored.
int main() {
  ConsoleFlag = true;
  RunProgram();
}
