#include "app/run.h"

// Arguments are ignored.
int main() {
  ConsoleFlag = true;
  RunProgram();
}
