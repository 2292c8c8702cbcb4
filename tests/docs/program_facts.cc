// The facts of the program that its documents state, as its source has
// them, for the documents' test to check them against: the largest size of
// a board.

#include <cstdio>

#include "board/board.h"

int main() { std::printf("%d\n", LargestBoardSize); }
