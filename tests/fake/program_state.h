#ifndef MATICE_TESTS_FAKE_PROGRAM_STATE_H
#define MATICE_TESTS_FAKE_PROGRAM_STATE_H

namespace fake {

// Puts every piece of the program's own state back to that of a process that
// has just started, so that one test process can run the program again and
// again. A new global of the program must be reset here.
void ResetProgramState();

}  // namespace fake

#endif
